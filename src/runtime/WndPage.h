// The window that shows one page of the title: an off-screen picture of the
// page (background colour, tiled background picture, the static look of
// every object), one child window per visible content object made by a
// factory keyed by the object's kind, the page-level actions (show, click,
// key, timer, hide) posted to the main view, and a history of the last 20
// pages.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "media/Bmp.h"
#include "model/Transition.h"
#include "platform/text/Random15.h"
#include "platform/ui/Window.h"

class CAction;
class CAudioForWindows;
class CBaseObject;
class CFlashMediaPlayer;
class CCWObject;
class CObjQuestion;
class CPlate;
class CRes;
class CWndObject;
class IPageHost;

// The tag PAGE answered to WM_QUERY_KIND.
constexpr LRESULT kPageKindTag = 0x45474150;
constexpr size_t kHistoryLimit = 20;

class CWndPage : public ui::Window {
 public:
  CWndPage();
  ~CWndPage() override;

  // Creates the window as a child of `view` (the main view: receiver of
  // WM_RUNACTION and WM_PAGE_SHOWN) and loads `page`. 1, or 0 after "Could
  // not create window!".
  int CreatePageWindow(ui::Window* view, CPlate* page);
  void SetMainView(ui::Window* view) { view_ = view; }
  ui::Window* GetMainView() const { return view_; }

  // Loads a page (none: shows nothing).
  void SetPage(CPlate* page, bool force = false, bool skipChecks = false);
  CPlate* GetPage() const { return page_; }
  CPlate* GetPreviousPage() const { return previous_; }
  void ComputePageSize();
  int GetPageWidth() const { return width_; }
  int GetPageHeight() const { return height_; }
  // The view's zoom (100 without a view that has one).
  int GetZoomPercent() const;
  // The view that holds the page window, when it offers scrolling and zoom.
  IPageHost* GetHost() const;
  // Called on the view's resize: centres the page in the client area.
  void CenterInView(int clientWidth, int clientHeight);
  // Shows the page that holds `object` and focuses it (see the page load).
  void GoToObject(CBaseObject* object, bool scroll, CBaseObject* scrollTo, bool nested);
  // Scrolls the view so that the object's window is in view; 1 when it did.
  int ScrollToObject(CBaseObject* object);
  // Focus to the next (or previous) form element after `current`; none:
  // the first one.
  void TabToNextFormElement(CCWObject* current, bool backwards);
  CPlate* GetPendingPage() const { return pendingTarget_; }
  const std::vector<CObjQuestion*>& GetRegisteredQuestions() const { return questions_; }
  // The background sound of the page shown, or none.
  CRes* GetSoundResource() const { return soundRes_; }
  CBmp* GetPageBitmap() { return &picture_; }
  bool IsFirstPaintDone() const { return firstPaintDone_ != 0; }

  // Recomposes the page picture; `clip` (page coordinates) also makes the
  // windows over it take their backgrounds again.
  void RedrawPage(const RECT* clip);
  CWndObject* FindObjectWindow(const CBaseObject* object) const;
  CWndObject* FindWindowByObjectId(int32_t id) const;
  CWndObject* FindOverlappingWindow(CWndObject* start, CWndObject* asking, const RECT& rect) const;
  const std::vector<CWndObject*>& GetObjectWindows() const { return windows_; }
  void SetPlacementPoint(int x, int y) { placement_ = POINT{x, y}; }
  POINT GetPlacementPoint() const;
  int SetRedrawEnabled(int enabled);
  uint32_t GetTriggerMask() const { return triggerMask_; }
  int HasExitActions() const { return (triggerMask_ & 0x100) ? 1 : 0; }
  int IsChangingPage() const { return 0; }
  // The entry transition of the page being shown: type (0 none), step and
  // step count.
  int GetTransitionType() const { return transType_; }
  int GetTransitionStep() const { return transStep_; }
  int GetTransitionSteps() const { return transSteps_; }
  // One step of a running page transition (the step timer's tick).
  void StepPageTransition();

  void PushHistory();
  CPlate* PopHistory();
  void ClearHistory() { history_.clear(); }
  size_t HistorySize() const { return history_.size(); }

  // Runs the page actions of a trigger: posts them, arms timers for delayed
  // ones. Non-zero when any matched.
  int RunPageActions(int trigger, int key = 0, uint32_t modifiers = 0);
  void ArmTimerActions();
  // 0 none, 1 some, 2 all pages of the container visited.
  static void GetVisitedState(CBaseObject* container, int32_t& state,
                              std::unordered_map<const CBaseObject*, int32_t>* cache = nullptr);
  void UpdateVisitedIndicators();
  void DeselectAllExcept(CWndObject* window);

  // Draws a tiled background picture; `stretch` scales the tiles by the zoom.
  void TileBackground(CBmp& picture, DC* dc, int width, int height, bool stretch);

  // ---- Messages ----
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  int OnCreate(CREATESTRUCT* cs) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(DC* dc) override { return TRUE; }
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonDblClk(UINT flags, POINT point) override;
  void OnRButtonDown(UINT flags, POINT point) override;
  BOOL OnSetCursor(ui::Window* window, UINT hitTest, UINT message) override;
  void OnTimer(UINT id) override;
  void OnSetFocus(ui::Window* oldFocus) override;
  Brush* OnCtlColor(DC* dc, ui::Window* control, UINT ctlColorMessage) override;
  void OnDestroy() override;

 private:
  CWndObject* CreateObjectWindow(CCWObject* object);
  void CreateObjectWindows(CBaseObject* object, int pass, int depth);
  void CollectPageActions(CBaseObject* container, int depth);
  bool CollectExitActions(CBaseObject* object, int depth);
  void DeleteObjectWindows();
  void PostRecord(CAction* action);
  void ComposeBackground(DC* dc);
  void ArmTimer(UINT id, UINT ms);
  std::vector<UINT> timerIds_;
  // Starts the entry transition of `page`; false when the page loads at once.
  bool StartPageTransition(CPlate* page);
  // Checks before a page change; true when the change stops here.
  bool StopsAtLeavingTest(CPlate* page);
  bool StopsAtMissingAnswers(CPlate* page);
  bool StopsAtNamePrompt(CPlate* page);
  // The test of `page` asks for the learner's name before it shows.
  bool AsksForName(CPlate* page);
  // Makes the page picture at the page's size, or keeps the one there when
  // it has that size already (its DC put back as it was when made).
  bool MakePagePicture();
  void RegisterQuestions(CBaseObject* object, int depth);
  void PlayBackgroundSound(CPlate* page);
  void CreateBackgroundSoundPlayer(const WString& path);
  void StopBackgroundSound();
  void OnSoundNotify(WPARAM token);
  void SetHostScroll(int cx, int cy, bool toOrigin);

  ui::Window* view_ = nullptr;
  std::vector<CWndObject*> windows_;
  CPlate* page_ = nullptr;
  CPlate* previous_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int offsetX_ = 0;
  int offsetY_ = 0;
  int firstPaintDone_ = 0;
  CBmp picture_;
  std::unique_ptr<CBmp> background_;
  std::vector<CAction*> actions_;
  uint32_t triggerMask_ = 0;
  POINT placement_{-1, -1};
  int redrawEnabled_ = 1;
  std::vector<CPlate*> history_;
  // Hidden rich-text control that draws text blocks into the page picture.
  HWND textControl_ = nullptr;
  // Page entry transition.
  CPlate* pendingTarget_ = nullptr;
  int transType_ = 0;
  int transStep_ = 0;
  int transSteps_ = 0;
  CBmp snapshot_;
  CTransition transState_;
  Random15 random_{1};
  bool finishingTransition_ = false;
  std::vector<CObjQuestion*> questions_;
  int testSubmitted_ = 0;
  CRes* soundRes_ = nullptr;
  std::unique_ptr<CAudioForWindows> soundPlayer_;
  std::unique_ptr<CFlashMediaPlayer> soundMovie_;
  int backgroundPrescaled_ = 0;
  int pictureState_ = 0;  // saved state of a fresh page picture's DC

 public:
  HWND GetTextControl();
  // The background sound's players (none while the page has no sound).
  CAudioForWindows* GetSoundPlayer() const { return soundPlayer_.get(); }
  CFlashMediaPlayer* GetSoundMovie() const { return soundMovie_.get(); }
};
