/*
 * Computes one integer step of an eased move. EaseValue filters unknown effects and answers both
 * ends itself, Curve evaluates the chosen formula in doubles, and ToInt brings the result back to
 * int. Nothing is kept between calls.
 */
#include "runtime/Easing.h"

#include <climits>
#include <cmath>

namespace {

// The constants of the curves as the program has always used them.
constexpr double kHalfPi = 1.570795;
// Slightly below the true values: sine out at f = 1 with a change of 100 would land just under 100
// and truncate to 99, were the ends not answered before Curve.
constexpr double kPi = 3.14159;
constexpr double kTwoPi = 6.28318;

// Four parabolas that meet at the full change: at g = 1 / 2.75 the first gives 7.5625 * g * g = 1,
// and the second starts there with 0.25 + 0.75 = 1.
double Bounce(double t, double b, double c, double d) {
  double g = t / d;
  if (g < 1 / 2.75) return b + c * 7.5625 * g * g;
  if (g < 2 / 2.75) {
    g -= 1.5 / 2.75;
    return b + c * (7.5625 * g * g + 0.75);
  }
  if (g < 2.5 / 2.75) {
    g -= 2.25 / 2.75;
    return b + c * (7.5625 * g * g + 0.9375);
  }
  g -= 2.625 / 2.75;
  return b + c * (7.5625 * g * g + 0.984375);
}

// Divides by d, so the caller must have handled a zero duration. A quadratic move of 100 from 0 is
// at 25 halfway when easing in, and at 75 when easing out.
double Curve(int effect, bool easeIn, double t, double b, double c, double d) {
  const double f = t / d;
  switch (effect) {
    case EFFECT_LINEAR:
      return b + t * c / d;
    case EFFECT_QUAD:
      return easeIn ? b + c * f * f : b - c * f * (f - 2);
    case EFFECT_SINE_IN:
      return b + c - c * std::cos(f * kHalfPi);
    case EFFECT_SINE_OUT:
      return b + c * std::sin(f * kHalfPi);
    case EFFECT_SINE_IN_OUT:
      return b - (std::cos(kPi * t / d) - 1) * c / 2;
    case EFFECT_QUINT_IN:
      return b + c * std::pow(f, 5);
    case EFFECT_QUINT_OUT:
      return b + c * (std::pow(f - 1, 5) + 1);
    case EFFECT_QUINT_IN_OUT: {
      // g runs from 0 to 2; both halves give b + c / 2 at g = 1.
      double g = t / (d / 2);
      if (g < 1) return b + c / 2 * std::pow(g, 5);
      g -= 2;
      return b + c / 2 * (std::pow(g, 5) + 2);
    }
    case EFFECT_BACK: {
      if (easeIn) return b + c * f * f * (2.70158 * f - 1.70158);
      const double u = f - 1;
      return b + c * (u * u * (2.70158 * u + 1.70158) + 1);
    }
    case EFFECT_ELASTIC: {
      const double p = double(0.3f) * d;
      // q is a quarter of the period, since asin(1) is half of pi; it shifts the sine so that the
      // swing meets the end value.
      const double q = c < 0 ? p / 4 : p / kTwoPi * std::asin(c == 0 ? 0.0 : 1.0);
      if (easeIn) return b - c * std::pow(2, 10 * (f - 1)) * std::sin(((f - 1) * d - q) * kTwoPi / p);
      return b + c + c * std::pow(2, -10 * f) * std::sin((f * d - q) * kTwoPi / p);
    }
    case EFFECT_BOUNCE:
      // Ease-in is the bounce mirrored in time and value: at t = 0, Bounce returns c and the
      // result is b.
      return easeIn ? b + c - Bounce(d - t, 0, c, d) : Bounce(t, b, c, d);
  }
  return 0;
}

// Truncation toward zero, saturated to the int range.
int ToInt(double v) {
  // NaN fails every comparison below, and converting it or an out-of-range double to int is
  // undefined.
  if (std::isnan(v)) return 0;
  if (v >= double(INT_MAX)) return INT_MAX;
  if (v <= double(INT_MIN)) return INT_MIN;
  return int(v);
}

}  // namespace

// t is not clamped: a linear move continues past its end when t exceeds the duration.
int EaseValue(int effect, bool easeIn, int t, int begin, int change, int duration) {
  if (effect < EFFECT_LINEAR || effect > EFFECT_BOUNCE) return 0;
  // The ends are exact whatever the rounding of the curve's constants.
  if (duration == 0 || t == duration) return ToInt(double(begin) + change);
  if (t == 0) return begin;
  return ToInt(Curve(effect, easeIn, t, begin, change, duration));
}
