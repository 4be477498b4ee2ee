// The easing curves of moving transitions: the position (or opacity) of a
// quantity that goes from begin to begin + change over a duration.
#pragma once

// TransitionEffect: the easing code of a moving transition.
enum TransitionEffect : int {
  EFFECT_LINEAR = 0,
  EFFECT_QUAD = 1,  // in or out by the ease-in flag
  EFFECT_SINE_IN = 2,
  EFFECT_SINE_OUT = 3,
  EFFECT_SINE_IN_OUT = 4,
  EFFECT_QUINT_IN = 5,
  EFFECT_QUINT_OUT = 6,
  EFFECT_QUINT_IN_OUT = 7,
  EFFECT_BACK = 8,     // in or out, overshoot 1.70158
  EFFECT_ELASTIC = 9,  // in or out, period 0.3 of the duration
  EFFECT_BOUNCE = 10,  // in or out
};

// The value at time t (0 to duration) by the effect code, computed in double
// precision and truncated toward zero (saturated to the int range). `easeIn`
// picks the accelerating form of the quadratic, back, elastic and bounce
// curves, the decelerating one when false. An unknown effect gives 0. t = 0
// gives begin and t = duration gives begin + change exactly; a duration of 0
// gives begin + change (the move takes no time).
int EaseValue(int effect, bool easeIn, int t, int begin, int change, int duration);
