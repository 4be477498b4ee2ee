// The object windows that show a title's text as a read-only, scrolling
// view: a document the title carries (RTF shown formatted, anything else as
// plain text in the page font) and a list of the title's references.
#pragma once
#include <string>

#include "runtime/WndObject.h"

class CObjReferenceList;

// Base of both: one read-only rich-text control at the window's client
// size, kept sized with the window and drawn into the page picture.
class CWndTextView : public CWndObject {
 public:
  ~CWndTextView() override;

  void Draw(DC* dc, int x, int y, int flag) override;
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  HWND GetControl() const { return control_; }
  // Draws a document or reference-list object without a window: through
  // the page window's window for it when there is one, else through a
  // hidden stand-in filled for `plate`.
  static void DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y);

 protected:
  // Fills a fresh control with what the object shows on `plate`.
  virtual bool Fill(CPlate* plate) = 0;
  // Prints the control, frame and bar included, at (x, y), w x h.
  void PrintControl(DC* dc, int x, int y, int w, int h);
  // Makes the control (none before) and fills it: RTF bytes, or plain text
  // in the given font and colours.
  bool MakeControl(const std::string* rtf, const WString* plain, const std::string& face, int points, COLORREF text,
                   COLORREF background);
  void DestroyControl();

  HWND control_ = nullptr;
};

class CWndDocument : public CWndTextView {
 public:
  ~CWndDocument() override;
  // 1 on success, 0 when the window cannot be made.
  int CreateForObject(CWndPage* page, CCWObject* object);
  int Show() override;
  void ChangeContents(CRes* resource) override;
  // Loads a document resource into a fresh control, in the font of
  // `plate` (none: the page shown).
  bool Load(CRes* resource, CPlate* plate = nullptr);

 protected:
  bool Fill(CPlate* plate) override;
};

class CWndReferenceList : public CWndTextView {
 public:
  ~CWndReferenceList() override;
  int CreateForObject(CWndPage* page, CCWObject* object);
  void RefreshList() override;

 protected:
  bool Fill(CPlate* plate) override;
};

// Whether the resource names an RTF document (by its path's extension).
bool IsRtfDocument(const CRes* resource);
// "\fs<n>" control words with their numbers scaled by `zoom` percent.
std::string ScaleRtfFontSizes(const std::string& rtf, int zoom);
// The bytes of a document resource (packaged or its file), at most 64 MiB;
// false when there are none.
bool ReadDocumentBytes(CRes* resource, std::string& bytes);
// Plain document bytes as text: UTF-16LE after an FF FE mark, else UTF-8.
WString DocumentText(const std::string& bytes);
