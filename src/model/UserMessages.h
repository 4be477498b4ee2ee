// How the title model tells the user something: a message box of the host,
// installed by the application at start-up. Without one the message is
// dropped and the answer is IDOK. Tests install a recorder.
#pragma once
#include "platform/text/WString.h"
#include "platform/types/Types.h"

class IUserMessages {
 public:
  virtual ~IUserMessages() = default;
  // Shows `text` with the MB_* flags in `type`; answers the button (IDOK...).
  virtual int ShowMessage(const WString& text, UINT type) = 0;
};

// Installs the sink (not owned); nullptr removes it.
void SetUserMessages(IUserMessages* sink);
IUserMessages* GetUserMessages();
int ShowUserMessage(const WString& text, UINT type = MB_OK);
