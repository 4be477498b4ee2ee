// The title model's messages as the application shows them: message boxes
// of the installed host with the application's title as caption.
#pragma once
#include "model/UserMessages.h"

class CHostUserMessages : public IUserMessages {
 public:
  int ShowMessage(const WString& text, UINT type) override;
};
