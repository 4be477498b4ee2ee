// Drawing one step of a reveal transition: the part of the new picture that
// is visible at that step is copied onto a device context, over whatever the
// context already shows.
#pragma once
#include "model/Transition.h"
#include "platform/gfx/DC.h"
#include "runtime/TransitionPicture.h"

// Draws step `step` (1 is the first, `steps` the last) of the reveal `type`
// of `picture` placed with its top-left corner at (x, y) of `dc`. Types 1 to
// 23 (reveals), 34 (plain) and 35 (fade) draw; other types draw nothing. The
// last step of a reveal shows the whole picture. Step 1 of the circle, dissolve
// and random-line reveals keeps their run state in `state`, which the later
// steps use, so one transition record serves all steps of one transition; a
// later step whose record holds no matching state sets it up afresh. `old` is
// used by the fade only: the fade blends over a copy of it when given, else
// over the context. `steps` below 1 counts as 1; `step` beyond `steps` counts
// as the last, below 1 draws nothing.
void DrawTransitionFrame(CTransition& state, DC& dc, int x, int y, const ITransitionPicture& picture,
                         const ITransitionPicture* old, int type, int step, int steps);
