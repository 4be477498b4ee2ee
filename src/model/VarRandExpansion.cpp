// Expansion of "VAR(name)" references and "RAND(min,max)" expressions in the
// texts of actions and conditions.
#include "model/TitleData.h"
#include "model/Variable.h"

WString CTitleData::ExpandVarAndRand(const WString& text) {
  WString t = text;
  // References, in the order of the variable list: a value that holds a
  // reference is expanded only by the variables after it.
  for (CVariable* v : m_variables) {
    if (t.Find(u"VAR(") < 0) break;
    const WString value = v->GetValue();
    t.Replace((u"VAR(" + v->m_strName + u")").view(), value.view());
  }

  // RAND expressions: after each one that is evaluated the scan goes on from
  // the number it left, taking the text up to the next ")" as the next
  // candidate. Equal expressions all get the same number.
  int p = t.Find(u"RAND(");
  if (p < 0) return t;
  while (p < t.GetLength()) {
    const int q = t.Find(u')', p);
    if (q < 0 || q == p) break;
    WString expression = t.Mid(p, q - p + 1);
    expression.Trim();
    int32_t lo = 0, hi = 0;
    if (ParseRandRange(lo, hi, expression)) {
      const WString number = WString::Format(u"%d", DrawInRange(lo, hi));
      t.Replace(expression.view(), number.view());
      p += number.GetLength();
    } else {
      p = q + 1;
    }
  }
  return t;
}
