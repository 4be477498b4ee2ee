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

#include "actions/PageChange.h"
#include "media/Bmp.h"
#include "model/ActionCodes.h"
#include "model/Transition.h"
#include "platform/text/Random15.h"
#include "platform/ui/Window.h"
#include "runtime/PageBackgroundSound.h"
#include "runtime/PageLoadCycle.h"
#include "runtime/QuestionDrag.h"

class CAction;
class CActionItem;
class CBaseObject;
class CCWObject;
class CObjQuestion;
class CPlate;
class CQuestionChoice;
class CRes;
class CWndObject;
class IPageHost;

constexpr size_t kHistoryLimit = 20;
// A page with more objects than this (its windows and what is nested in
// them) is not shown.
constexpr size_t kMostObjectsPerPage = 50000;

struct PictureWant;

class CWndPage : public ui::Window, private PageLoadSteps {
 public:
  CWndPage();
  ~CWndPage() override;

  // Creates the window as a child of `view` (the main view: receiver of
  // of the action records and the shown notices) and loads `page`. 1, or 0 after "Could
  // not create window!".
  // `pane`: the splitter pane of a frame set that holds the window (none:
  // the view itself).
  int CreatePageWindow(ui::Window* view, CPlate* page, ui::Window* pane = nullptr);
  void SetMainView(ui::Window* view) { view_ = view; }
  // The frame (FRAM) whose pages this window shows in a frame set; none
  // without frames. Passed on with the shown notice.
  void SetFrame(CPlate* frame) { frame_ = frame; }
  CPlate* GetFrame() const { return frame_; }
  ui::Window* GetMainView() const { return view_; }

  // Loads a page (none: shows nothing), as `change` asks.
  void SetPage(CPlate* page, PageChange change = {});
  CPlate* GetPage() const { return page_; }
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
  CPlate* GetPendingPage() const { return cycle_.Target(); }
  // Counts the page loads, so that what belongs to one showing of a page
  // can tell it from the next showing of the same page.
  int GetLoadCount() const { return loads_; }
  const std::vector<CObjQuestion*>& GetRegisteredQuestions() const { return questions_; }
  // The background sound of the page shown, or none.
  CRes* GetSoundResource() const { return sound_.Resource(); }
  // The page picture; one given back at rest is composed again first.
  CBmp* GetPageBitmap();
  // At rest, every page window gives back its picture: the screen shows it,
  // and it is composed again when next needed.
  static void RestPictures();
  bool IsPictureAtRest() const { return pictureAtRest_; }
  bool IsFirstPaintDone() const { return firstPaintDone_; }
  // Whether media of `owner` (a window of a page, or a page window) may
  // start now: its page is on screen, or it belongs to no page.
  static bool MediaMayStart(HWND owner);

  // Recomposes the page picture; `clip` (page coordinates) also makes the
  // windows over it take their backgrounds again.
  void RedrawPage(const RECT* clip);
  // Something was drawn into the page picture out of the order of a full
  // recomposition: a page being built recomposes it whole at its end.
  void PictureDrawnOutOfOrder() { composed_.clear(), composedInOrder_ = false; }
  CWndObject* FindObjectWindow(const CBaseObject* object) const;
  // Pixels (counted at the pictures' own sizes) that the picture files of one
  // page may decode; a picture past them shows as its frame, which the page
  // says once a run when it is shown.
  static constexpr uint64_t kPicturePixelBudget = uint64_t(1) << 28;
  uint64_t* PictureBudget() { return &pictureBudget_; }
  void PictureLeftAsFrame() { picturesFramed_ = true; }
  // The next page that leaves pictures as frames says so again (tests).
  static void ResetPictureBudgetReport();
  CWndObject* FindWindowByObjectId(int32_t id) const;
  CWndObject* FindOverlappingWindow(CWndObject* start, CWndObject* asking, const RECT& rect) const;
  const std::vector<CWndObject*>& GetObjectWindows() const { return windows_; }
  void SetPlacementPoint(int x, int y) { placement_ = POINT{x, y}; }
  POINT GetPlacementPoint() const;
  bool SetRedrawEnabled(bool enabled);
  uint32_t GetTriggerMask() const { return triggerMask_; }
  bool HasExitActions() const { return (triggerMask_ & TriggerBit(TRIGGER_HIDE)) != 0; }
  // A page change waits for the old page's exit work (stored answers'
  // feedback, hide actions) to run first.
  bool IsChangingPage() const { return cycle_.State() == PageLoadState::Leaving; }
  PageLoadState GetLoadState() const { return cycle_.State(); }
  // Posts the end of a waiting page change to the main view.
  void PostPageChange();
  // The entry transition of the page being shown: type (0 none), step and
  // step count.
  int GetTransitionType() const { return cycle_.TransitionType(); }
  int GetTransitionStep() const { return cycle_.TransitionStep(); }
  int GetTransitionSteps() const { return cycle_.TransitionSteps(); }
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
  // The container's VisitState: none, some or all of its pages visited.
  static void GetVisitedState(CBaseObject* container, int32_t& state,
                              std::unordered_map<const CBaseObject*, int32_t>* cache = nullptr);
  void UpdateVisitedIndicators();
  void DeselectAllExcept(CWndObject* window);

  // ---- Object transitions and animations (WndPageTransitions.cpp) ----
  // Runs the show (or hide) transition of an object window: one step per
  // tick of the step timer.
  void StartShowHideTransition(bool show, CWndObject* window);
  // A stepped move or resize of an object's window; 0 when nothing moves.
  int StartMoveObject(CBaseObject* object, int x, int y, int speed, int effect);
  int StartSizeObject(CBaseObject* object, int width, int height, int speed, int effect);
  // The window is stepped no more.
  void ForgetAnimation(CWndObject* window);

  // ---- Questions (WndPageQuestions.cpp) ----
  // Stores the answer of a question of the page: attempts, feedback.
  void StoreQuestionAnswer(CObjQuestion* question);
  // The same, then the answer counts as processed until it changes.
  void StoreQuestionAnswerDone(CObjQuestion* question);
  // Judges a question with immediate feedback after its answer changed.
  void EvaluateQuestion(CObjQuestion* question);
  // A form field of the question changed its answer: it counts as not
  // processed, and a question with immediate feedback is judged.
  void QuestionAnswerChanged(CObjQuestion* question);
  // Hands a feedback item (none: nothing) to the main view.
  void ShowFeedback(const CActionItem* item);
  void EnableQuestionInputs(CObjQuestion* question, bool enable);
  void ResetQuestion(CObjQuestion* question);
  // Shuffles the places of the question's choices on the page.
  void RandomizeChoices(CObjQuestion* question);
  // Mouse input on the window of a question's choice (point in the window's
  // coordinates); 1 when the page took it.
  int ClickQuestionItem(CWndObject* item, POINT point);
  int DragQuestionItem(CWndObject* item, POINT point);
  int DropQuestionItem(CWndObject* item, POINT point);
  int SetQuestionItemCursor(CWndObject* item);
  // Draws matching lines, outlines and chosen marks into the page picture.
  void DrawQuestionMarks(DC* dc);
  // Moves the window of a drag item that lies on a zone onto the zone's
  // centre (zones lie on the question's image).
  void PlaceOnDropZone(CWndObject* item);
  bool IsDraggingItem() const { return drag_.IsDragging(); }
  // The generator of choice shuffling (tests seed it).
  static Random15& ShuffleRandom();

  // Draws a tiled background picture; `stretch` scales the tiles by the zoom.
  void TileBackground(CBmp& picture, DC* dc, int width, int height, bool stretch);

  // ---- Messages ----
  // An object window or the page itself got the focus: in a frame set this
  // pane becomes the active one.
  void OnPaneFocus();
  // The view passes on that a page was shown (see IPageHost::OnPageShown):
  // each object window hears of it.
  void OnPageShown(CBaseObject* page, CBaseObject* frame);
  // The display showed the picture of load number `load`: media held until
  // then start.
  void OnPageOnScreen(int load);
  bool PreTranslateMessage(MSG* msg) override;
  int OnCreate(CREATESTRUCT* cs) override;
  void OnPaint() override;
  bool OnEraseBkgnd(DC* dc) override { return TRUE; }
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonDblClk(UINT flags, POINT point) override;
  void OnRButtonDown(UINT flags, POINT point) override;
  // Tab and Shift+Tab on the page itself (or handed on by an object
  // window) move into the form elements.
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  bool OnSetCursor(ui::Window* window, UINT hitTest, UINT message) override;
  void OnTimer(UINT id) override;
  void OnSetFocus(ui::Window* oldFocus) override;
  Brush* OnCtlColor(DC* dc, ui::Window* control, UINT ctlColorMessage) override;
  void OnDestroy() override;

 private:
  // The pictures the page's image windows will load, to decode them ahead.
  std::vector<PictureWant> PicturesShown(const std::vector<CBaseObject*>& objects) const;
  CWndObject* CreateObjectWindow(CCWObject* object);
  // RedrawPage draws `w` into the page picture.
  bool DrawsIntoPicture(CWndObject* w) const;
  // The page picture built with the windows already holds what RedrawPage
  // would draw.
  bool PictureComposed();
  void CreateObjectWindows(CBaseObject* object, int pass, int depth);
  // More than kMostObjectsPerPage objects would get windows on the page.
  bool HasTooManyObjects(CPlate* page) const;
  void CollectPageActions(CBaseObject* container, int depth);
  bool CollectExitActions(CBaseObject* object, int depth);
  // `showAgain` false: the page window goes too and stays hidden.
  void DeleteObjectWindows(bool showAgain = true);
  void PostRecord(CAction* action);
  void ComposeBackground(DC* dc);
  void ArmTimer(UINT id, UINT ms);
  std::vector<UINT> timerIds_;
  // Sets the view's scroll sizes and centres the window for a page of
  // width_ x height_ (in a frame the splitter places it).
  void PlaceInView();
  // The phases of a page change, which the load cycle runs in their order
  // (PageLoadSteps). Those that ask only answer.
  bool IsShowing(const CPlate* page) const override;
  bool IsCrowded(CPlate* page) const override;
  bool MustSubmitTestFirst(CPlate* page) const override;
  bool MissesRequiredAnswers(CPlate* page) const override;
  // The view (outside frame sets) goes back to the top left.
  void ScrollViewToTop() override;
  void RefuseCrowdedPage() override;
  // The executor submits the test and navigates on.
  void PostTestSubmit() override;
  void ShowMissingAnswersMessage() override;
  void CancelDrag() override;
  // Stores the answers of the page shown (`storeAnswers`), runs its hide
  // actions and out transitions; waits when that work (or the answers'
  // feedback) takes time.
  bool LeavePage(CPlate* page, bool storeAnswers) override;
  bool StartPageTransition(CPlate* page) override;
  // The transition's timer and snapshot go.
  void EndPageTransition() override;
  void LoadPage(CPlate* page) override;
  // The change waits for the old page's exit work, then goes to `page`.
  void WaitToLeave(CPlate* page);
  void BuildPage(CPlate* page);
  // While load number `load` waits on a dialog before its windows are made,
  // a page change ran in the dialog's loop: another load, or a transition.
  bool ChangedMeanwhile(int load) const { return loads_ != load || cycle_.State() != PageLoadState::NoPage; }
  void ResetForPage(CPlate* page);
  void ShowNoPage();
  bool MakePageBackground(CPlate* page, bool composeLater);
  bool BuildObjectWindows(CPlate* page, const std::vector<CBaseObject*>& objects);
  void StartPage(CPlate* page);
  // Nothing is composed into the page picture now.
  bool RedrawHeld() const { return !redrawEnabled_ || cycle_.State() == PageLoadState::Building; }
  // The test of `page` asks for the learner's name before it shows.
  bool AsksForName(CPlate* page) const;
  // Asks for the learner's name; cancelled, the test's cancel item is posted
  // and false comes back (the load stops).
  bool AskLearnerName(CPlate* page);
  // Makes the page picture at the page's size, or keeps the one there when
  // it has that size already (its DC put back as it was when made).
  bool MakePagePicture();
  void RegisterQuestions(CBaseObject* object, int depth);
  // Exit work of the page shown: the out transitions of its objects (and of
  // the containers' inherited objects), now or after their delays; 1 when
  // any started or waits.
  int StartPageExitTransitions(CBaseObject* container, int depth);
  int StartExitTransitions(CBaseObject* object, int depth);
  int StartObjectExit(CCWObject* object);
  // The end of one piece of exit work: the waiting page change goes on once
  // nothing is left.
  void ExitWorkDone();
  void StepShowHide(bool show);
  void StepMoves();
  void StepSizes();
  // The 10 ms step tick: object transitions, then the page transition.
  void OnStepTimer();
  // Per-visit question state once the windows exist.
  void PrepareQuestions();
  // The matching selection's timer; true when `id` was a question's.
  bool OnQuestionTimer(UINT id);
  // The question whose choice shows `object` (its parent question, else a
  // registered one), or none.
  CObjQuestion* QuestionOfObject(const CBaseObject* object) const;
  // The registered question and choice of an item window; side 1 for the
  // right column of a matching pair.
  bool FindQuestionItem(CWndObject* item, CObjQuestion** question, CQuestionChoice** choice, int* side) const;
  void SelectChoice(CObjQuestion* question, CQuestionChoice* choice);
  void ClickMatchingItem(CObjQuestion* question, CQuestionChoice* choice, int side);
  // The window that shows a choice's drag item, or none.
  CWndObject* DragItemWindow(CQuestionChoice* choice) const;
  // The rectangle of a choice's column on the page (its windows, else its
  // objects).
  RECT ChoiceRect(CQuestionChoice* choice, int side) const;
  void SetHostScroll(int cx, int cy, bool toOrigin);

  ui::Window* view_ = nullptr;
  CPlate* frame_ = nullptr;
  std::vector<CWndObject*> windows_;
  CPlate* page_ = nullptr;
  CPlate* previous_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int offsetX_ = 0;
  int offsetY_ = 0;
  PageLoadCycle cycle_;
  bool firstPaintDone_ = false;
  uint64_t pictureBudget_ = kPicturePixelBudget;
  bool picturesFramed_ = false;
  CBmp picture_;
  std::unique_ptr<CBmp> background_;
  std::vector<CAction*> actions_;
  uint32_t triggerMask_ = 0;
  POINT placement_{-1, -1};
  bool redrawEnabled_ = true;
  // While a page is built: the windows drawn into the page picture, in
  // order and at their places, over its background; still true when nothing
  // else drew into it.
  std::vector<std::pair<CWndObject*, POINT>> composed_;
  bool composedInOrder_ = false;
  std::vector<CPlate*> history_;
  // Hidden rich-text control that draws text blocks into the page picture.
  HWND textControl_ = nullptr;
  // The entry transition's picture of the new page and drawing state.
  CBmp snapshot_;
  CTransition transState_;
  Random15 random_{1};
  std::vector<CObjQuestion*> questions_;
  QuestionDrag drag_;
  std::vector<CWndObject*> showing_, hiding_, moving_, sizing_;
  int feedbackPosted_ = 0;  // feedback records posted so far
  int loads_ = 0;
  // The display shows the page (its first paint has been presented): its
  // media may play. Media opened before wait for it.
  bool onScreen_ = false;
  int pendingExitTimers_ = 0;  // delayed hide actions and out transitions still to fire
  bool testSubmitted_ = false;
  PageBackgroundSound sound_{*this};
  bool backgroundPrescaled_ = false;
  int pictureState_ = 0;        // saved state of a fresh page picture's DC
  bool pictureAtRest_ = false;  // the picture was given back at rest, or is not made yet
  void RestPicture();
  void WakePicture();

 public:
  HWND GetTextControl();
  // The background sound's players (none while the page has no sound).
  CAudioForWindows* GetSoundPlayer() const { return sound_.Player(); }
  CFlashMediaPlayer* GetSoundMovie() const { return sound_.Movie(); }
};
