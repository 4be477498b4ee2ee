// The object window of a text block. One rich-text control shows, lays out
// and hit-tests the text; the window places it inside the block's frame
// (margin, border, outline), paints the frame and background itself and has
// the control paint the text over the page picture. It hosts the windows of
// objects nested in the block as embedded windows of the text, gives the
// control the frames to flow around when the block wraps around page
// objects, runs the block's "##Action" and "##Reference" links and answers
// the text messages of an edit control.
#pragma once
#include <vector>

#include "objects/ActionItem.h"
#include "platform/richtext/TerKit.h"
#include "runtime/WndObject.h"

class CObjText;

// Text windows alive; the page window's factory reads it.
extern int g_LiveTextWindows;
// Set by the factory once it has warned about too many text blocks; every
// text window's end clears it.
extern bool g_TextLimitWarned;
// The item that the last link activation prepared.
extern CActionItem g_LinkActionItem;

// Held while an object nested in a text block draws at (x, y): the drawing
// stays inside the part of the block that shows text (the block's frame and
// what lies beyond it stay clear), and the caller's clip comes back at the
// end. Nothing changes for an object outside a text block.
class TextChildClip {
 public:
  // A window: through its text window's DrawChildInText.
  TextChildClip(CWndObject* child, DC* dc, int x, int y);
  // An object drawn without a window: through the block's object.
  TextChildClip(CCWObject* object, DC* dc, int x, int y);
  ~TextChildClip();
  TextChildClip(const TextChildClip&) = delete;
  TextChildClip& operator=(const TextChildClip&) = delete;

 private:
  DC* dc_ = nullptr;
  int saved_ = 0;
};

class CWndText : public CWndObject, public TerListener {
 public:
  CWndText();
  ~CWndText() override;

  // 1, or 0 when the window cannot be made.
  int CreateTextWindow(CWndPage* page, CObjText* object);
  // Draws a block without its window (see RenderTextObject): through
  // `control`, a hidden control (none: the page window's own).
  static void DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y, HWND control = nullptr,
                         const std::vector<CBaseObject*>* pageObjects = nullptr);

  // The transitions call it with 0 when a show or hide starts and 1 when it
  // ends: the control would paint the words over the transition's frames.
  void ShowTextControl(int show);
  int ClearSelectionAfterClick(int trigger);
  int ClearSelection();
  bool HasSelection() const;
  // Runs a caret or edit command (TER_CMD_*) in the control.
  void SendCommand(UINT command);
  // Clips `dc` to the part of `child`'s object inside this block, with the
  // object drawn at (x, y); 1 when the object is cut, else 0 and `dc` is
  // left as it was.
  int DrawChildInText(DC* dc, int x, int y, CWndObject* child);
  // The text area's picture: nested objects take their background from it.
  CBmp* GetRenderBitmap() { return &textPicture_; }
  // Replaces the whole text by plain text in the format of its first
  // character; CR LF pairs become line breaks.
  void ReplaceText(const WString& text, int keepModified);
  HWND GetControl() const { return params_.control; }
  // Frame colours (-1 none); `rebuild` makes the pictures again.
  int SetFrameColours(COLORREF background, COLORREF border, COLORREF outline, int rebuild);
  const WString& GetWideCopy() const { return wideCopy_; }

  // ---- Overrides of the object window ----
  int Show() override;
  int IsTransparent() override { return backgroundBrush_ == kNoColor ? 1 : 0; }
  void Draw(DC* dc, int x, int y, int flag) override;
  int UpdateBackground() override;
  int Select(bool selected) override;
  void SetValueText(const WString& text) override;
  void SetValueFromVariable(CVariable* variable) override;
  int CopyToClipboard() override;
  int AddChildWindow(CWndObject* child, CCWObject* object) override;
  int RemoveChildWindow(CWndObject* child) override { return 0; }
  int ChildResized(CWndObject* child, int width, int height) override;
  void Moved(int x, int y) override;

  // ---- What the control reports ----
  bool OnTerBefore(const TerEventInfo& e) override { return OnControlEvent(e); }
  void OnTerAfter(const TerEventInfo& e) override { FixClipboardLinks(e); }
  void OnTerLink(const TerLinkNotifyRecord& link) override { OnLinkActivated(&link); }
  void OnTerWindowShown(int id, int state) override { OnEmbeddedVisibility(id, state); }
  void OnTerWindowMoved(int id, POINT at) override { OnEmbeddedMoved(id, at); }
  void OnTerHeight(int height) override { OnTextHeight(height); }

  // True: the block took a mouse event and the control leaves it.
  bool OnControlEvent(const TerEventInfo& e);
  // A point the control reported, in this window's coordinates.
  POINT ControlPoint(POINT inControl) const;
  void FixClipboardLinks(const TerEventInfo& e);
  // Without a record: the link at the caret.
  void OnLinkActivated(const TerLinkNotifyRecord* record);
  void OnTextHeight(int height);
  bool OnRemoveLink();
  void OnEmbeddedVisibility(int id, int state);
  void OnEmbeddedMoved(int id, POINT at);
  bool OnCellColour();

  // Runs the link stored by the last activation. Answers 1.
  int OnHyperlink(int create);

  // ---- Messages ----
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonUp(UINT flags, POINT point) override;
  void OnLButtonDblClk(UINT flags, POINT point) override;
  void OnMouseMove(UINT flags, POINT point) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnDestroy() override;

  // The text and selection asked as of an edit control: the block's whole
  // text (empty without a control), its selection, its selection replaced.
  WString OnGetText() override;
  int OnGetTextLength() override;
  void OnSetSel(int start, int end) override;
  void OnReplaceSel(const WString& text) override;
  // After a page load (`rebuild` false) a block that wraps around objects
  // places its wrap frames again at its next paint; `rebuild` makes its
  // frame and pictures again. True when the block wraps.
  bool OnRefreshFields(bool rebuild);

  const WString& GetLinkCode() const { return linkCode_; }

 private:
  CObjText* Text() const;
  int Zoom() const;
  // Outline + border + margin in window pixels.
  int Inset() const { return outline_ + borderWidth_ + margin_; }
  // The text area picture is shown (inside a frame) or read by blocks nested
  // in this one; without a frame the control shows the text itself.
  bool TextAreaUsed() const;
  bool IsDefaultText() const;
  bool Wraps() const;
  void StoreLink(const char* code, const char* text);
  void PlaceWrapFrames();
  void ReplaceSelection(const WString& text);
  // Frees the object picture; the control forgets it as its background.
  void FreeObjectPicture();
  void FreeTextPicture();
  // The only place that makes the next draw paint the text picture again
  // (its ground or its pixels are gone).
  void TextPictureStale() { textStamp_ = 0; }
  void RecomposeOwnRect();
  // A block of no text, colour, frame or children shows what lies under it:
  // it keeps no picture and its control stays hidden until that changes
  // (the control renders anything, or the block gets a look of its own).
  bool StillBlank();

  TerCreateParams params_;
  // 1 only while AddChildWindow has the control take a child in: the block
  // (and with it every inline child, which reaches the page picture only
  // through the block's Draw) draws nothing meanwhile.
  int editing_ = 0;
  CBmp objectPicture_;
  CBmp textPicture_;
  // The control's render stamp and the inset that the text picture holds;
  // 0: the picture must be painted again.
  uint64_t textStamp_ = 0;
  int textInset_ = 0;
  // Colours of the solid brushes (kNoColor: no brush).
  COLORREF backgroundBrush_ = kNoColor;
  COLORREF borderBrush_ = kNoColor;
  COLORREF outlineBrush_ = kNoColor;
  int margin_ = 0;
  int borderWidth_ = 0;
  int outline_ = 0;
  COLORREF borderColour_ = kNoColor;
  COLORREF outlineColour_ = kNoColor;
  WString linkCode_;
  WString linkText_;
  int linkLine_ = -1;
  int linkColumn_ = -1;
  int createHidden_ = 0;
  // 1 while a show or hide transition keeps the control hidden.
  int controlHeld_ = 0;
  // The block's text as wide characters: the stored text, or the last text
  // given to ReplaceText.
  WString wideCopy_;
  // 1 while the block shows nothing of its own (StillBlank), with the
  // control's render stamp it was made at.
  int blank_ = 0;
  uint64_t blankStamp_ = 0;
};
