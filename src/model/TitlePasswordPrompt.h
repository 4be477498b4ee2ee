// How a title loader asks the learner for the password of a protected
// title: the application installs the title password dialog here at
// start-up; tests install their own. Without one no password is accepted.
#pragma once
#include <cstddef>

#include "platform/text/WString.h"
#include "platform/types/Types.h"

class ITitlePasswordPrompt {
 public:
  virtual ~ITitlePasswordPrompt() = default;
  // Runs the dialog for the enciphered verifier block. IDOK: `password`
  // holds a password that deciphers the verifier to the verifier word. Any
  // other answer: no password was accepted and `password` is unchanged.
  virtual int AskTitlePassword(const BYTE* verifier, size_t length, WString& password) = 0;
};

// Installs the prompt (not owned); nullptr removes it.
void SetTitlePasswordPrompt(ITitlePasswordPrompt* prompt);
ITitlePasswordPrompt* GetTitlePasswordPrompt();
// The installed prompt's answer. Without one a debug build stops; a release
// build answers IDCANCEL.
int AskTitlePassword(const BYTE* verifier, size_t length, WString& password);
