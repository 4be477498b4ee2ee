#include "model/TitlePasswordPrompt.h"

namespace {
ITitlePasswordPrompt* g_prompt = nullptr;
}

void SetTitlePasswordPrompt(ITitlePasswordPrompt* prompt) { g_prompt = prompt; }

ITitlePasswordPrompt* GetTitlePasswordPrompt() { return g_prompt; }

int AskTitlePassword(const BYTE* verifier, size_t length, WString& password) {
  return g_prompt ? g_prompt->AskTitlePassword(verifier, length, password) : IDCANCEL;
}
