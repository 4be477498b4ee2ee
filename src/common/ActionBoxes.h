// The boxes in which actions and the launchers they start speak to the
// learner.
#pragma once
#include "platform/text/WString.h"
#include "platform/ui/Handles.h"

// The caption of error boxes: the application title, set by the application
// object when it starts (none before).
void SetActionBoxCaption(const WString& caption);

// An error box (topmost, error icon, the application title as caption) or
// an information box.
void ShowActionError(HWND owner, const WString& text);
void ShowActionInfo(HWND owner, const WString& text);
