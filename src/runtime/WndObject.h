// Base of every run-time object window: one hidden child window per visible
// content object of the shown page. It binds the window to its page window,
// its parent window and its model object, turns mouse, show, hide and timer
// events into the object's actions (posted to the main view as
// action records), and declares the operations through which the
// executor and the page window drive every kind of object window.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "media/Bmp.h"
#include "model/Transition.h"
#include "platform/ui/Window.h"

class CAction;
class CBaseObject;
class CCWObject;
class CPlate;
class CRes;
class CVariable;
class CWndPage;

// Statuses passed with WM_SHOWWINDOW between the object window's own
// operations.
constexpr UINT kShowStatusShown = 6666;
constexpr UINT kShowStatusHidden = 6767;
constexpr UINT kShowStatusHideWithTransition = 6868;

// State bits.
constexpr uint32_t OBJSTATE_SHOWN = 0x1;
constexpr uint32_t OBJSTATE_DRAWABLE = 0x2;

// Model flag word bit of an object that a text window has not yet embedded.
constexpr uint32_t OBJFLAG_NOTEMBEDDED = 0x4000;

// The largest side a window picture is made for.
constexpr int kMaxWindowSide = 16384;
// Whether `rect` has an area and meets (0, 0, width, height).
bool RectMeets(const RECT& rect, int width, int height);

class CWndObject : public ui::Window {
 public:
  CWndObject();
  ~CWndObject() override;

  // ---- Operations driven by the executor and the page window ----
  virtual int Play() { return 0; }
  virtual int Stop() { return 0; }
  virtual int Show();
  virtual int Hide();
  virtual int ShowNow();
  virtual int HideNow();
  virtual int IsPlaying() { return 0; }
  virtual int IsTransparent() { return 0; }
  virtual void GotoFrame(int frame) {}
  virtual void GotoNextFrame() {}
  virtual void GotoPrevFrame() {}
  virtual void GotoLabel(const WString& target, const WString& label) {}
  virtual int Pause() { return 0; }
  virtual void SetVariable(const WString& name, const WString& value) {}
  virtual void GetVariable(const WString& name, WString& out) {}
  // Draws the object's look into `dc` at (x, y); flag 0 for the page picture
  // and painting.
  virtual void Draw(DC* dc, int x, int y, int flag) {}
  virtual int UpdateBackground() { return 0; }
  virtual int Select(bool selected);
  virtual void GetRect(RECT* rect);
  virtual void SetValueText(const WString& text) {}
  virtual void SetValueFromVariable(CVariable* variable) {}
  virtual void SetCharacterPose(CRes* pose, bool keepRect) {}
  virtual void ChangeContents(CRes* resource) {}
  virtual int CopyToClipboard() { return 1; }
  virtual void RefreshList() {}
  virtual void ResizeContents() {}
  virtual void ResetForm() {}
  virtual int AddChildWindow(CWndObject* child, CCWObject* object) { return 0; }
  virtual int RemoveChildWindow(CWndObject* child);
  virtual int ChildResized(CWndObject* child, int width, int height) { return 0; }
  virtual void CallFunction(const WString& name, const WString& argument, WString& result) {}
  virtual int SetMute(bool mute) { return 0; }
  // The page is on screen: media held until then start.
  virtual void StartHeldMedia() {}
  virtual void Moved(int x, int y) {}
  virtual int MoveTo(int x, int y, int flag);

  // ---- Common steps ----
  // The creation step every concrete creation calls after its own
  // preparation. 1 on success; 0 after "Could not create window!".
  // `exStyle` WS_EX_TRANSPARENT: a window that draws nothing of its own.
  int CreateObjectWnd(CWndPage* page, CCWObject* object, DWORD exStyle = 0);
  // Fires the actions of a trigger; `source` none: the model object.
  void FireEvent(int trigger, UINT status = 0, CBaseObject* source = nullptr);
  // Form elements: selectchange for the element, then its group and form.
  void FireSelectChange();
  // The rectangle of an object without usable position or size.
  void PlaceDefaultRect(int width, int height, RECT* out, bool centred, int x, int y);

  CCWObject* GetObject() const { return object_; }
  int GetObjectKind() const;
  int32_t GetObjectId() const;
  ui::Window* GetParentWindow() const { return parentWindow_; }
  CWndPage* GetPageWindow() const { return page_; }
  bool IsNested() const;
  uint32_t GetTriggerMask() const { return triggerMask_; }
  uint32_t GetState() const { return state_; }
  void ClearShownState() { state_ &= ~OBJSTATE_SHOWN; }
  bool GetVisibleFlag() const { return visible_; }
  void SetVisibleFlag(bool visible) { visible_ = visible; }
  bool IsExcludedFromPagePicture() const { return excluded_; }
  void SetExcludedFromPagePicture(bool excluded) { excluded_ = excluded; }
  void SetDrawable(bool drawable) { state_ = drawable ? (state_ | OBJSTATE_DRAWABLE) : (state_ & ~OBJSTATE_DRAWABLE); }
  // ---- Transitions and move and size animations (WndObjectTransitions.cpp) ----
  // The transition type of the object (or its enclosing group) for a side,
  // random types resolved.
  int ChooseTransitionType(bool show);
  void PrepareTransition(bool show);
  // One step (or with `finish` the end); 1 while running, 0 once ended.
  int StepTransition(bool show, bool finish);
  int StartMove(int x, int y, int speed, int effect);
  int StepMove(bool finish);
  int StartResize(int width, int height, int speed, int effect);
  int StepResize(bool finish);
  int GetRunningTransition() const { return runningType_; }
  bool IsShowTransitionActive() const;
  bool IsHideTransitionActive() const;
  bool IsFloating() const { return runningType_ >= 36 && runningType_ <= 39; }
  // The object's rectangle on the current page (the run-time placement after
  // a move).
  RECT ObjectRect() const;

  // ---- Message handlers ----
  // A page was shown in the view (`frame`: its frame in a frame set).
  virtual void OnPageShown(CBaseObject* page, CBaseObject* frame) {}
  // Object windows draw no frame.
  void OnNcPaint() override {}
  void OnPaint() override;
  bool OnEraseBkgnd(DC* dc) override { return true; }
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonDblClk(UINT flags, POINT point) override;
  void OnRButtonDown(UINT flags, POINT point) override;
  void OnMouseMove(UINT flags, POINT point) override;
  bool OnSetCursor(ui::Window* window, UINT hitTest, UINT message) override;
  void OnSetFocus(ui::Window* oldFocus) override;
  void OnCaptureChanged(ui::Window* newCapture) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnSysKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnShowWindow(bool show, UINT status) override;
  void OnTimer(UINT id) override;
  void OnGetMinMaxInfo(MINMAXINFO* info) override;
  void OnDestroy() override;

 protected:
  // A form control's Tab: the focus moves to the page's next (previous)
  // form element.
  void TabFromFormControl(bool backwards);
  // Asks the page window, through the main view, to run the show or hide
  // transition.
  void PostTransitionRequest(bool show);
  // Posts one record for an action (copies of its items).
  void PostAction(CAction* action);
  // The base click rules, also run for a parent on behalf of a child.
  void BaseLButtonDown(UINT flags, POINT point);
  void BaseRButtonDown(UINT flags, POINT point);
  // Draws nothing while the object is not to be drawn (flag 0 rules).
  bool MayDraw(int flag) const;
  // Copies the page picture under `rect` (parent coordinates) into both
  // halves of `picture`; false when there is nothing to copy from.
  bool CaptureBackground(CBmp& picture, const RECT& rect);

  bool excluded_ = false;
  bool visible_ = true;
  bool backgroundStale_ = false;
  CWndPage* page_ = nullptr;
  ui::Window* parentWindow_ = nullptr;
  CCWObject* object_ = nullptr;
  std::vector<CWndObject*> children_;
  bool mouseInside_ = false;
  uint32_t triggerMask_ = 0;
  uint32_t state_ = OBJSTATE_DRAWABLE;
  POINT savedPosition_{-1, -1};
  SIZE savedSize_{-1, -1};
  CBmp background_;

  // Transition and animation state: start, current and target rectangles
  // (page coordinates), the type being run (31 for a move or resize), steps
  // done and to do, speed and easing of a move, the start-to-end distance,
  // the picture a reveal uncovers (or a float composes) and the second
  // picture of a fade.
  RECT transStart_{};
  RECT transCurrent_{};
  RECT transTarget_{};
  int runningType_ = 0;
  int runningSide_ = 0;  // 1 show, 0 hide
  int transStep_ = 0;
  int transSteps_ = 0;
  int moveSpeed_ = 7;
  int moveEffect_ = 0;
  int distX_ = 0;
  int distY_ = 0;
  CBmp transPicture_;
  std::unique_ptr<CBmp> fadePicture_;
  CTransition transState_;

 private:
  // A text block's control is hidden while a show or hide transition runs
  // and shown again once it is over.
  void HoldTextControl(bool held);
  // Ends a show or hide transition: the window shown or hidden, pictures
  // freed, the trigger fired.
  void EndTransition(bool show, const RECT& dirty);
  // The object and its nested children drawn into `dc` at (0, 0).
  void DrawWithChildren(DC* dc);
  // A move or resize starts: its easing, speed and distances.
  void StartAnimation(int speed, int effect, int distX, int distY);
  // The page area a moving step touches (where the window was and is now,
  // inside the page); the first step that touches any takes the window out
  // of the page picture.
  RECT ExcludeForStep(const RECT& was);
  // A transparent window takes its background again at its new place.
  void RefreshTransparentStep();
  // A move or resize ends at its run-time place and the window is back in
  // the page picture.
  void EndAnimation(const RECT& dirty, int x, int y, int width, int height);
};

// Draws a black-framed white rectangle of the object's size at its place
// plus (x, y).
void DrawObjectPlaceholder(DC* dc, CCWObject* object, CPlate* page, int x, int y);
// The frame of an object shown without its content: a white box outlined black.
void DrawObjectFrame(DC* dc, const RECT& r);
