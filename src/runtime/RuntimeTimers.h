// Timer ids that the runtime's windows use for themselves. Titles give their
// actions and objects ids from one id space starting at 1, and those ids are
// also timer ids of the same windows (delayed actions, repeating timer
// actions as minus the id, delayed hides); the windows' own timers therefore
// live in a range that titles do not use, so a delayed action can never be
// taken for a step tick or a delayed show.
#pragma once
#include "platform/types/Types.h"

constexpr UINT kTimerPageStep = 0x7FFFFF01u;      // page window: show/hide and page transition steps, 10 ms
constexpr UINT kTimerPageMoveSize = 0x7FFFFF02u;  // page window: move and size steps, 10 ms
constexpr UINT kTimerDelayedShow = 0x7FFFFF10u;   // object window: delayed show
constexpr UINT kTimerDelayedHide = 0x7FFFFF11u;   // object window: delayed hide
constexpr UINT kStepMs = 10;

// Whether a title id can be a timer id without meeting the runtime's own.
inline bool IsTitleTimerId(int32_t id) { return id != 0 && (id < 0x7FFFFF00 && id > -0x7FFFFF00); }

constexpr UINT kTimerMenuCloseChild = 0x7FFFFF20u;  // menu window and pop-ups: close the open pop-up
constexpr UINT kTimerMenuClosePopup = 0x7FFFFF21u;  // pop-up: close itself and those above
constexpr UINT kMenuCloseMs = 1000;
constexpr UINT kTimerTestTimerTick = 0x7FFFFF30u;  // test timer: one second
constexpr UINT kTimerProgressStep = 0x7FFFFF31u;   // timer progress bar: half its tick time

// Media windows: the player poll and the Flash-based player's play and mute
// retries.
constexpr UINT kTimerMediaPoll = 0x7FFFFF40u;
constexpr UINT kTimerFlashPlayRetry = 0x7FFFFF41u;
constexpr UINT kTimerFlashMuteRetry = 0x7FFFFF42u;
