// What the title loader tests need around a load: the loader's messages
// recorded, the password prompt answered from a list of typed passwords as
// the password dialog would (a wrong one is refused, the dialog stays open
// for the next; when the list runs out the learner cancels), the page
// runtime's media checks recorded, the content and question objects
// registered, and a main view that has nothing to reset when a title closes.
#pragma once
#include <string>
#include <vector>

#include "actions/TitleObjectMakers.h"
#include "common/Crypto.h"
#include "model/AppCommon.h"
#include "model/PageRuntimeServices.h"
#include "model/TitleData.h"
#include "model/TitlePasswordPrompt.h"
#include "model/UserMessages.h"
#include "objects/QuestionObject.h"
#include "platform/types/Types.h"

inline std::string TitleFixture(const std::string& name) { return std::string(VENDULE_FIXTURES) + "/titles/" + name; }

class LoaderHarness : public IUserMessages, public ITitlePasswordPrompt, public IPageRuntimeServices {
 public:
  LoaderHarness() {
    static const bool registered = (RegisterTitleObjectMakers(), true);
    (void)registered;
    SetUserMessages(this);
    SetTitlePasswordPrompt(this);
    SetPageRuntimeServices(this);
    SetMainViewCloseHook([] {});
  }
  ~LoaderHarness() override {
    SetUserMessages(nullptr);
    SetTitlePasswordPrompt(nullptr);
    SetPageRuntimeServices(nullptr);
    SetMainViewCloseHook(nullptr);
  }

  int ShowMessage(const WString& text, UINT type) override {
    messages.push_back(text.ToUtf8());
    return IDOK;
  }

  int AskTitlePassword(const BYTE* verifier, size_t length, WString& password) override {
    ++prompts;
    while (nextTyped < typed.size()) {
      const WString candidate = WString::FromUtf8(typed[nextTyped++]);
      CCrypto crypto;
      crypto.SetKey(candidate);
      std::vector<BYTE> plain;
      if (crypto.Decrypt(verifier, length, plain) && CCrypto::IsVerifier(plain.data(), plain.size())) {
        password = candidate;
        return IDOK;
      }
    }
    return IDCANCEL;
  }

  bool CheckTitleMediaSupport(CTitleData* title) override {
    mediaChecks.push_back(title->m_nMediaFlags);
    return true;
  }
  bool CheckFlashAvailable(CTitleData* title) override {
    ++flashChecks;
    return true;
  }
  void GetVisitedState(CBaseObject*, int32_t& state, int32_t) override { state = 0; }

  std::vector<std::string> messages;
  std::vector<std::string> typed;
  size_t nextTyped = 0;
  int prompts = 0;
  std::vector<uint32_t> mediaChecks;  // the media flags of each check
  int flashChecks = 0;
};
