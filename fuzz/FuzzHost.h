// A headless stand-in for the learner: every message box and password dialog
// is answered with "cancel", the page runtime's checks find nothing.
#pragma once
#include <optional>

#include "model/PageRuntimeServices.h"
#include "model/TitlePasswordPrompt.h"
#include "model/UserMessages.h"
#include "platform/types/Types.h"

namespace fuzz {

class CancellingHost : public IUserMessages, public ITitlePasswordPrompt, public IPageRuntimeServices {
 public:
  CancellingHost() {
    SetUserMessages(this);
    SetTitlePasswordPrompt(this);
    SetPageRuntimeServices(this);
  }
  ~CancellingHost() override {
    SetUserMessages(nullptr);
    SetTitlePasswordPrompt(nullptr);
    SetPageRuntimeServices(nullptr);
  }
  int ShowMessage(const WString&, UINT) override { return IDCANCEL; }
  int AskTitlePassword(const BYTE*, size_t, WString&) override { return IDCANCEL; }
  bool CheckTitleMediaSupport(CTitleData*) override { return false; }
  bool CheckFlashAvailable(CTitleData*) override { return false; }
  void GetVisitedState(CBaseObject*, int32_t& state, int32_t) override { state = 0; }
};

// Answers the title password prompt with kPassword, so that the harnesses
// reach the deciphered body of protected titles.
inline constexpr char16_t kPassword[] = u"Open Sesame";

class PasswordHost : public CancellingHost {
 public:
  int AskTitlePassword(const BYTE*, size_t, WString& password) override {
    password = WString(kPassword);
    return IDOK;
  }
};

}  // namespace fuzz
