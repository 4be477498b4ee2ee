// The browser launcher: opens web addresses, mail links and documents with
// the desktop's opener (xdg-open), started by absolute path with one argv
// element, never through a shell, and never waited for: the opener is
// reaped by a watcher thread, and its end is reported to the launcher's
// hidden window on the UI thread, which tells the learner when it failed.
//
// Use: `new CBrowser(owner)`, `Create`, then one `OpenUrl`, `OpenMailTo` or
// `OpenDocument`. The launcher deletes itself when its work is done (or
// with its owner window); callers do not keep it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/text/WString.h"
#include "platform/ui/Window.h"

class CBrowser : public ui::Window {
 public:
  explicit CBrowser(HWND owner);
  ~CBrowser() override;

  // Makes the hidden window that hears when the opener ends. On failure
  // shows "Error creating dialog" and answers false; an open then still
  // starts, and only a failure to start is reported.
  bool Create();

  // An http or https address (blanks around it dropped, blanks inside
  // percent-encoded as a browser does; no other control characters), or a
  // mail link (rebuilt as OpenMailTo does). True when the opener started;
  // whatever is refused or fails is shown to the learner, also a failure the
  // opener reports when it ends. `newWindow` is the caller's wish; the
  // desktop decides.
  bool OpenUrl(const WString& address, bool newWindow = false);
  // "mailto:" and the address (a leading "mailto:" of it kept once), with
  // the subject when one is given, taken apart and built again from its to,
  // cc, bcc, subject and body fields, each percent-encoded; refused with a
  // message unless every recipient is a plain mail address.
  bool OpenMailTo(const WString& address, const WString& subject = WString());
  // Opens the document at `path` (a title path, mapped to the file system)
  // when, once links and ".." are resolved, it is a file inside one of
  // `folders` and no program: files with an execute bit, desktop entries,
  // scripts, shared libraries and Windows programs are refused. `name` is
  // what the messages show.
  bool OpenDocument(const WString& path, const std::vector<WString>& folders, const WString& name);

 protected:
  void PostNcDestroy() override;

 private:
  // The opener has ended (on the UI thread): a failure is shown, and the
  // launcher goes.
  void OnOpenerEnded(bool failed);
  // Starts the opener with `argument`; false (shown) when it did not start.
  bool Start(const std::string& argument);
  void Report(const WString& text);
  // Ends the launcher: its window goes (deleting it), or it is deleted.
  void Finish();

  HWND m_hOwner = nullptr;
  WString m_strName;  // what the messages name
  struct Opener;
  std::unique_ptr<Opener> m_pOpener;
};

// Replaces the opener (tests record what would be opened); none restores
// xdg-open. The argument is the one argv element; true when it was started.
using BrowserOpener = std::function<bool(const std::string& argument)>;
void SetBrowserOpener(BrowserOpener opener);
