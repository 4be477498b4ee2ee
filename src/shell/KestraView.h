// The main view: hosts the page window of the title, receives the action
// records that object and page windows post (PostRunAction), fires delayed
// actions from its timers, relays the page-shown notice and paints the area around
// the page.
#pragma once
#include <memory>
#include <vector>

#include "actions/PageChange.h"
#include "actions/RunActionRecord.h"
#include "platform/ui/ScrollView.h"
#include "runtime/PageHost.h"

class CBaseObject;
class CObjQuestion;
class CPlate;
class CWndObject;
class CWndPage;
class CWndTitle;
class CKestraView;

// Question types whose answer the learner types (short answer, essay, fill
// in the blank, number entry).
bool IsTextEntryQuestion(const CObjQuestion* question);

// Where the action executor plugs into the view: it takes over every record
// posted to the view (PostRunAction) with the page window it came from.
// Without one the view frees the record.
class IRunActionHandler {
 public:
  virtual ~IRunActionHandler() = default;
  virtual void OnRunAction(CKestraView* view, std::unique_ptr<RunActionRecord> record,
                           const ui::Window* pageWindow) = 0;
};
void SetRunActionHandler(IRunActionHandler* handler);
IRunActionHandler* GetRunActionHandler();

// As the page window's host it gives the zoom and scrolls the page: the page
// window sets the scroll sizes and places itself in the view.
class CKestraView : public ui::ScrollView, public IPageHost, public RunActionReceiver {
 public:
  // The main view registers itself in g_pMainView; other views do not.
  explicit CKestraView(bool registerAsMain = true);
  ~CKestraView() override;

  bool CreateView(ui::Window* frame);

  CWndPage* GoToPage(CPlate* page, PageChange change);
  bool ShowFirstPage();
  void CreatePageWindows(CBaseObject* object);
  CPlate* GetCurrentPage() const;
  // The page window, or the active pane's of a frame set.
  CWndPage* GetActivePageWindow() const;
  // What the view shows: its frame set when it has one, else its page
  // window (printing reads it).
  ui::Window* GetContentWindow() const;
  CWndTitle* GetFrameSet() const { return m_pFrameSet.get(); }
  // The page window or pane's that `window` is; null when none (gone).
  CWndPage* FindPageWindow(const ui::Window* window) const;
  bool IsFrameSet() const override { return m_pFrameSet != nullptr; }
  // The object's window on the page window, else on `pageWindow` (when
  // given); the page window that has it is stored there.
  CWndObject* FindObjectWindow(const CBaseObject* object, CWndPage** pageWindow = nullptr) const;
  void DeselectAllExcept(CWndObject* window);
  // Media of a content object, or of every child of a form or group:
  // toggle, play, pause, else stop.
  void PlayObject(CBaseObject* object, int toggle, int play, int pause);
  // Visibility of a content object (with its transitions), or of every
  // child of a form, group or question; a matching question's lines are
  // redrawn.
  void ShowObject(CBaseObject* object, int toggle, int show);
  int GetPageWidth() const;
  int GetPageHeight() const;
  int GetZoomPercent() const override { return m_nZoom; }
  void SetZoomPercent(int percent) { m_nZoom = percent; }
  using ui::ScrollView::SetScrollSizes;
  void SetScrollSizes(int cx, int cy) override { ui::ScrollView::SetScrollSizes(ui::MM_TEXT, SIZE{cx, cy}); }
  POINT GetScrollPosition() const override { return ui::ScrollView::GetScrollPosition(); }
  void ScrollToPosition(POINT position) override { ui::ScrollView::ScrollToPosition(position); }
  // There is no learner-name dialog yet: nothing can be cancelled, so a test
  // that asks for the name goes on without one (answering "cancelled" would
  // end every such test before its first page).
  bool AskLearnerName(ui::Window* page) override;
  // The scroll sizes follow the page shown; `toOrigin` also scrolls back to
  // the page's top left corner (a page was loaded).
  void UpdateScrollSizes(bool toOrigin);

  // Set by the action executor while it carries out one action item.
  int m_bBusy = 0;

 protected:
  void ReceiveRunAction(std::unique_ptr<RunActionRecord> record, const ui::Window* pageWindow) override;
  void OnPageShown(CBaseObject* page, CBaseObject* frame) override;
  void OnSize(UINT type, int cx, int cy) override;
  bool OnEraseBkgnd(DC* dc) override;
  void OnSetFocus(ui::Window* oldFocus) override;
  void OnTimer(UINT id) override;
  void OnDestroy() override;
  bool OnMouseWheel(UINT flags, short delta, POINT point) override;
  void OnScrolled(POINT oldPos, POINT newPos) override;

 private:
  void DeletePageWindow();
  void CenterPage();

  // Every page window shown: the single one, or each pane's in order.
  std::vector<CWndPage*> PageWindows() const;

  std::unique_ptr<CWndPage> m_pPageWnd;
  std::unique_ptr<CWndTitle> m_pFrameSet;
  int m_nZoom = 100;
  bool m_bMain = false;
};
