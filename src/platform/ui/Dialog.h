// Dialogs laid out in dialog units from a template, run modally (DoModal,
// EndDialog with a result code) or modeless, with keyboard navigation: Tab
// and Shift+Tab move between tab stops, Enter presses the focused push button
// or else the default button, Escape cancels.
//
// Dialog units: a horizontal unit is a quarter of the dialog font's average
// character width, a vertical unit an eighth of its height. The template
// font "MS Sans Serif" 8 has the fixed base units 6 x 13 of that face, so
// layouts keep their designed pixel sizes whatever face stands in for it.
#pragma once
#include <memory>
#include <vector>

#include "platform/gfx/Font.h"
#include "platform/ui/Window.h"

namespace ui {

struct DialogItem {
  WString className;  // kStaticClass, kButtonClass, kEditClass ...
  WString text;
  UINT id = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  DWORD style = 0;                   // WS_CHILD | WS_VISIBLE are added
  DWORD exStyle = 0;
};

struct DialogTemplate {
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units; x, y from the owner's client corner
  WString caption;
  WString fontFace = u"MS Sans Serif";
  int fontPoints = 8;
  std::vector<DialogItem> items;
};

// A standard control object for a class name (Static, Button, Edit); a plain
// window for other names.
std::unique_ptr<Window> CreateStandardControl(const WString& className);

class Dialog : public Window {
 public:
  explicit Dialog(const DialogTemplate& dialogTemplate, Window* parent = nullptr);
  ~Dialog() override;

  // Creates the dialog, disables its owner, runs until EndDialog and answers
  // the result (-1 when the dialog could not be created).
  virtual int DoModal();
  // Creates the dialog as a modeless window.
  BOOL CreateModeless(Window* parent = nullptr);
  // Ends a modal run with `result`; a modeless dialog is hidden.
  void EndDialog(int result);

  // Messages the dialog answers itself.
  virtual bool OnInitDialog();
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }

  // Tab, Enter and Escape for this dialog's controls; TRUE when handled.
  BOOL IsDialogMessage(MSG* msg);
  // Gives the focus to a control (selecting an edit's whole text).
  void GotoDlgCtrl(Window* control);
  void NextDlgCtrl(bool previous = false);
  void SetDefID(UINT id);

  void SetDlgItemText(UINT id, const WString& text);
  WString GetDlgItemText(UINT id) const;
  // Dialog units to pixels (with this dialog's font).
  void MapDialogRect(RECT* rect) const;
  // The icon resource shown for the dialog (big or small); kept for hosts.
  void SetIcon(int resourceId, BOOL big);

  // Computes the base units of a font: fixed for "MS Sans Serif" 8, measured
  // for others.
  static SIZE BaseUnitsFor(const WString& face, int points, const Font& font);

 protected:
  // Makes the object for one template item; the default makes the standard
  // control of its class.
  virtual std::unique_ptr<Window> CreateControl(const DialogItem& item);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool PreTranslateMessage(MSG* msg) override;
  bool OnCommand(UINT id, UINT code, Window* control) override;
  void OnClose() override { OnCancel(); }
  void OnSysCommand(UINT id, UINT key) override;
  bool OnEraseBkgnd(DC* dc) override;
  void OnActivate(UINT state, Window* other, bool minimized) override;
  void OnSetFocus(Window* oldFocus) override;

 private:
  BOOL CreateFromTemplate(Window* owner);
  std::vector<Window*> TabStops() const;
  void UpdateDefaultLook(Window* focus);

  DialogTemplate template_;
  Window* parentArg_;
  std::shared_ptr<Font> font_;
  SIZE baseUnits_{6, 13};
  std::vector<std::unique_ptr<Window>> controls_;
  UINT defId_ = IDOK;
  HWND lastFocus_ = nullptr;
  bool modal_ = false;
  bool ended_ = false;
  int result_ = 0;
  int bigIcon_ = 0;
  int smallIcon_ = 0;
};

}  // namespace ui
