// The window of one rich-text control: its document, layout, selection,
// frames, embedded windows and scrolling, and the messages it answers. The
// kit functions (TerKit.h) reach it through its handle.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/richtext/RichDocument.h"
#include "platform/richtext/RichLayout.h"
#include "platform/richtext/TerKit.h"
#include "platform/ui/Window.h"

class TerControl : public ui::Window {
 public:
  static constexpr int kBarWidth = 16;
  static constexpr const char16_t* kClassName = u"Ter13Class";

  explicit TerControl(const TerCreateParams& params, const DWORD flags[8]);
  ~TerControl() override;

  // The control of a handle, or nullptr.
  static TerControl* Find(HWND control);
  // Copies UTF-8 text into a fixed buffer of `size` bytes, cut at a
  // character boundary and NUL-terminated.
  static void CopyCut(char* out, size_t size, const std::string& text);
  // The quoted code and the shown text of a hyperlink field into fixed
  // buffers (either may be null), and where its text begins ({-1, -1}: none).
  void LinkTexts(int link, char* code, size_t codeSize, char* text, size_t textSize, TextPos* at) const;

  DWORD flags[8] = {};
  TerCreateParams params;

  RichDocument doc;
  CharFormat insertFormat;   // format of inserted text
  CharFormat defaultFormat;  // of plain text loaded into the control
  std::u16string defaultFace = u"Arial";
  int zoom = 100;
  bool modified = false;
  TextPos anchor, caret;  // selection from anchor to caret

  struct Frame {
    RECT rect;
    bool placed;
  };
  std::map<int, Frame> frames;

  struct Embedded {
    HWND window = nullptr;
    SIZE size{};
    bool resizable = false, proportional = false;
    std::optional<POINT> lastPos;
    int lastState = 0;
  };
  std::map<int, Embedded> embedded;  // by object id

  // ---- Operations of the kit ----
  // False when memory ran out: the control is left without text.
  bool Load(std::string_view bytes);
  void DropForLackOfMemory();
  void Changed(bool notify = true);  // document changed: new layout, repaint
  void Relayout();                   // layout now when stale
  const RichLayout& Layout();
  bool HasSelection() const { return anchor != caret; }
  TextPos SelFrom() const { return std::min(anchor, caret); }
  TextPos SelTo() const { return std::max(anchor, caret); }
  void Select(TextPos a, TextPos c, bool repaint = true);
  void CopyToClipboard(TextPos from, TextPos to);
  // Draws the text (no background) with the visible part of the text at
  // (x, y) of `dc`.
  void RenderText(DC& dc, int x, int y);
  // The text and, when shown, the scroll bar at the client's origin of `dc`:
  // everything the control paints but its background.
  void RenderArea(DC& dc);
  // Lays out when stale; the number then changes whenever RenderText may
  // paint differently from the last time it was asked.
  uint64_t RenderStamp();
  int TextWidth() const;
  bool BarShown() const { return barShown_; }
  // Whether the bar is shown and the text is taller than the window.
  bool Scrolls();
  int ScrollPos() const { return scrollY_; }
  void ScrollTo(int y);
  int FormatId(const CharFormat& f);
  const CharFormat* FormatOf(int id) const;
  int FontIndex(const std::u16string& face);
  // Object index of the window placeholder with that id, or -1.
  int WindowObject(int id) const;
  // Runs a caret or edit command (TER_CMD_*).
  void Command(UINT id);
  // From one character offset to another; (0, -1) selects all, a negative
  // start leaves no selection at the caret.
  void SetSel(int start, int end);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 private:
  ui::Window* Owner() const;      // the window the control was made in
  TerListener* Listener() const;  // that window when it listens, or nullptr
  bool Before(const TerEventInfo& e);
  void After(const TerEventInfo& e);
  void NotifyCaret();
  void Paint();
  // Background, text and scroll bar into a DC at the client's origin.
  void DrawAll(DC& dc);
  RECT Thumb() const;  // the scroll bar's thumb, client coordinates
  bool Mouse(UINT message, WPARAM wParam, LPARAM lParam);
  bool OnBar(POINT p) const;
  void ReportWindows();
  TextPos PosAt(POINT client, bool* onText = nullptr, TextPos* under = nullptr);
  int LinkAtPoint(POINT client, TextPos* pos);

  RichLayout layout_;
  bool stale_ = true;
  uint64_t generation_ = 1;
  uint64_t builds_ = 0;  // layouts built
  struct RenderKey {
    uint64_t builds = 0;
    int scrollY = 0, width = 0, height = 0;
    TextPos from, to;
    bool operator==(const RenderKey&) const = default;
  };
  RenderKey renderKey_;
  uint64_t renderStamp_ = 1;
  bool barShown_ = false;
  int scrollY_ = 0;
  int lastHeight_ = -1;
  bool selecting_ = false;
  int dragBar_ = -1;  // grab offset while the thumb is dragged
  std::vector<CharFormat> formats_;
  HWND hwnd_ = nullptr;
  bool deleting_ = false;
};
