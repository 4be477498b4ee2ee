// The frame window around a view (the main frame, a new-window frame): what
// page windows, actions and the document ask of it, as direct calls.
#pragma once
#include <cstdint>

#include "platform/text/WString.h"
#include "platform/ui/Window.h"

class CRes;

class IPageFrame {
 public:
  // A page was loaded into the view: the frame fits itself to it (the
  // whole page with `fitWholePage`, else it only grows), centred on the
  // work area with `centre`.
  virtual void OnPageLoaded(bool fitWholePage, bool centre) = 0;
  // A title was opened: its bookmarks and the frame's title follow.
  virtual void OnTitleOpened() {}
  // Writes a packaged resource's bytes (`bytes`, its uncompressed length)
  // to a new file of the private folder and points the resource at it;
  // false, with the resource unchanged, when not written.
  virtual bool WriteEmbeddedData(const uint8_t* bytes, CRes* res) { return false; }
  // The folder the files of a title packaged in the program were extracted
  // to; false for a title file.
  virtual bool GetMediaFolder(WString* folder) { return false; }

 protected:
  ~IPageFrame() = default;
};

// The frame that `window` is, when it is a live one.
inline IPageFrame* PageFrameOf(ui::Window* window) {
  return window && window->IsWindow() ? dynamic_cast<IPageFrame*>(window) : nullptr;
}
