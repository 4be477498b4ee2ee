// "RAND(min,max)" expressions: recognising, splitting and drawing a number.
#include <utility>

#include "model/Variable.h"
#include "platform/text/Numbers.h"

bool IsRandExpression(WString& text) {
  text.Trim();
  if (text.Find(u"RAND(") != 0) return false;
  if (text.Find(u',') < 0) return false;
  return text.Find(u')') == text.GetLength() - 1;
}

bool SplitRandExpression(WString& minimum, WString& maximum, const WString& text) {
  WString t = text;
  if (!IsRandExpression(t)) return false;
  const int comma = t.Find(u',');
  const int close = t.Find(u')');
  minimum = t.Mid(5, comma - 5);
  maximum = t.Mid(comma + 1, close - comma - 1);
  minimum.Trim();
  maximum.Trim();
  return true;
}

bool ParseRandRange(int32_t& minimum, int32_t& maximum, const WString& text) {
  WString lo, hi;
  if (!SplitRandExpression(lo, hi, text)) return false;
  minimum = ParseInt32(lo);
  maximum = ParseInt32(hi);
  return true;
}

// A range whose maximum lies below its minimum is taken the other way round,
// so every range draws from the numbers between its two ends.
int32_t DrawInRange(int32_t minimum, int32_t maximum) {
  if (maximum < minimum) std::swap(minimum, maximum);
  const int64_t size = int64_t(maximum) - int64_t(minimum) + 1;
  return int32_t(int64_t(minimum) + int64_t(VariableRandom().Next()) % size);
}

WString EvalRandExpression(const WString& text) {
  int32_t lo = 0, hi = 0;
  if (!ParseRandRange(lo, hi, text)) return WString(u"0");
  return WString::Format(u"%d", DrawInRange(lo, hi));
}

Random15& VariableRandom() {
  static Random15 generator;
  return generator;
}
