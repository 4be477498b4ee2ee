/*
 * Keeps one global pointer to the installed prompt and forwards password questions to it. The
 * prompt must outlive its installation, and without one `password` is left untouched.
 */
#include "model/TitlePasswordPrompt.h"

#include "platform/sys/Registration.h"

namespace {
ITitlePasswordPrompt* g_prompt = nullptr;
}

void SetTitlePasswordPrompt(ITitlePasswordPrompt* prompt) { g_prompt = prompt; }

ITitlePasswordPrompt* GetTitlePasswordPrompt() { return g_prompt; }

int AskTitlePassword(const BYTE* verifier, size_t length, WString& password) {
  ITitlePasswordPrompt* prompt = sys::Registered(g_prompt, "SetTitlePasswordPrompt");
  return prompt ? prompt->AskTitlePassword(verifier, length, password) : IDCANCEL;
}
