// The title password prompt that the application installs: the title
// password dialog, run modally on the user-interface thread.
#pragma once
#include "model/TitlePasswordPrompt.h"

class CDialogPasswordPrompt : public ITitlePasswordPrompt {
 public:
  int AskTitlePassword(const BYTE* verifier, size_t length, WString& password) override;
};
