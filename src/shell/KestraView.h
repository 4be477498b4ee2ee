// The main view: hosts the page window of the title, receives the action
// records that object and page windows post (WM_RUNACTION), fires delayed
// actions from its timers, relays WM_PAGE_SHOWN and paints the area around
// the page.
#pragma once
#include <memory>

#include "platform/ui/ScrollView.h"

class CBaseObject;
class CObjQuestion;
class CPlate;
class CWndObject;
class CWndPage;
class CKestraView;

// Question types whose answer the learner types (short answer, essay, fill
// in the blank, number entry).
bool IsTextEntryQuestion(const CObjQuestion* question);

// Where the action executor plugs into the view: it takes over the record
// of every WM_RUNACTION (wParam the record, lParam the page window). Without
// one the view frees the record.
class IRunActionHandler {
 public:
  virtual ~IRunActionHandler() = default;
  virtual LRESULT OnRunAction(CKestraView* view, WPARAM record, LPARAM pageWindow) = 0;
};
void SetRunActionHandler(IRunActionHandler* handler);
IRunActionHandler* GetRunActionHandler();

class CKestraView : public ui::ScrollView {
 public:
  // The main view registers itself in g_pMainView; other views do not.
  explicit CKestraView(bool registerAsMain = true);
  ~CKestraView() override;

  bool CreateView(ui::Window* frame);

  CWndPage* GoToPage(CPlate* page, int force, int value, int pushHistory);
  BOOL ShowFirstPage();
  void CreatePageWindows(CBaseObject* object);
  CPlate* GetCurrentPage() const;
  CWndPage* GetActivePageWindow() const { return m_pPageWnd.get(); }
  ui::Window* GetContentWindow() const;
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
  int GetZoomPercent() const { return m_nZoom; }
  void SetZoomPercent(int percent) { m_nZoom = percent; }
  // The scroll sizes follow the page shown; `toOrigin` also scrolls back to
  // the page's top left corner (a page was loaded).
  void UpdateScrollSizes(bool toOrigin);

  // Set by the action executor while it carries out one action item.
  int m_bBusy = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnEraseBkgnd(DC* dc) override;
  void OnSetFocus(ui::Window* oldFocus) override;
  void OnTimer(UINT id) override;
  void OnDestroy() override;
  BOOL OnMouseWheel(UINT flags, short delta, POINT point) override;
  void OnScrolled(POINT oldPos, POINT newPos) override;

 private:
  void DeletePageWindow();
  void CenterPage();

  std::unique_ptr<CWndPage> m_pPageWnd;
  int m_nZoom = 100;
  bool m_bMain = false;
};
