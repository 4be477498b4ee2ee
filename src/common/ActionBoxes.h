// The boxes in which actions and the launchers they start speak to the
// learner.
#pragma once
#include "platform/text/WString.h"
#include "platform/ui/Handles.h"

// An error box (topmost, error icon, the application title as caption) or
// an information box.
void ShowActionError(HWND owner, const WString& text);
void ShowActionInfo(HWND owner, const WString& text);
