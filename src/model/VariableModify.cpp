// The modify-variable arithmetic: numbers, dates and times, and texts.
// Numbers are read and written in the C locale.
#include <cmath>
#include <cstdint>

#include "common/StringIds.h"
#include "model/BaseObject.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "model/VariableServices.h"
#include "platform/sys/StringTable.h"
#include "platform/text/Numbers.h"

namespace {

constexpr double kExponentAbove = 10000000.0;

// The decimal reading of a number text; "D" and "d" are exponent letters too.
double ReadDecimal(const WString& text) {
  WString t = text;
  t.Replace(u'D', u'e');
  t.Replace(u'd', u'e');
  return ParseDouble(t.view());
}

WString StripTrailingZeros(const WString& s) {
  int n = s.GetLength();
  while (n > 0 && s[n - 1] == u'0') --n;
  return s.Left(n);
}

// "%e" above ten million, else `format` with trailing zeros removed (a
// trailing point stays).
WString FormatDecimal(double v, const char16_t* format) {
  if (v > kExponentAbove) return WString::Format(u"%e", v);
  return StripTrailingZeros(WString::Format(format, v));
}

// The value cut toward zero when it fits 32 bits.
bool IntegralPart32(double v, int32_t* out) {
  if (!(v >= -2147483648.0 && v < 2147483648.0)) return false;
  *out = int32_t(v);
  return true;
}

// A product or quotient: the integer when it has no fraction, else a decimal.
WString FormatResult(double v, const char16_t* format) {
  int32_t i = 0;
  if (IntegralPart32(v, &i) && double(i) == v) return WString::Format(u"%ld", i);
  return FormatDecimal(v, format);
}

// Whole-number text of a rounded or truncated value; a value beyond 32 bits
// keeps all its digits.
bool FormatWhole(double v, WString* out) {
  int32_t i = 0;
  if (IntegralPart32(v, &i)) {
    *out = WString::Format(u"%d", i);
    return true;
  }
  if (!std::isfinite(v)) return false;
  *out = WString::Format(u"%.0f", v);
  return true;
}

struct Number {
  int kind = 0;
  int32_t integer = 0;
  double decimal = 0;
};

Number ReadNumber(const WString& text) {
  Number n;
  if (text.IsEmpty()) {
    n.kind = 1;
    return n;
  }
  n.kind = GetNumberKind(text);
  n.integer = ParseInt32(text.view());
  n.decimal = ReadDecimal(text);
  return n;
}

// The nearest title, frame or assignable unit at or above the object.
CBaseObject* FrameScopeOf(CBaseObject* object) {
  for (CBaseObject* o = object; o; o = o->GetParent()) {
    const ObjectTypeTag t = o->GetType();
    if (t == TAG_TITL || t == TAG_FRAM || t == TAG_ASSU) return o;
  }
  return nullptr;
}

bool TitleHasFrames(const CTitleData* title) {
  return title && title->m_pRoot && title->m_pRoot->m_nFrameStyle != FRAMESTYLE_NONE;
}

}  // namespace

void CVariable::Modify(int32_t op, CVariable* source, CBaseObject* context, const WString& literal) {
  m_dwState |= VARSTATE_CHANGED;

  WString operand;
  int32_t opTimeKind = TIMEKIND_NONE;
  int64_t opTime = 0;
  if (source) {
    if (source->HasFlag(VARF_CURRDATETIME)) source->UpdateCurrentDateTime();
    operand = source->m_strValue;
    opTimeKind = source->m_nTimeKind;
    opTime = source->m_tTime;
    if (!source->m_aFrames.empty() && TitleHasFrames(m_pTitle)) {
      if (CBaseObject* scope = FrameScopeOf(context)) {
        for (size_t i = 0; i < source->m_aFrames.size() && i < source->m_astrFrameValues.size(); ++i) {
          if (source->m_aFrames[i] == scope) {
            operand = source->m_astrFrameValues[i];
            break;
          }
        }
      }
    }
  } else {
    operand = literal;
  }

  auto clearTime = [this] {
    m_nTimeKind = TIMEKIND_NONE;
    m_tTime = 0;
  };

  switch (op) {
    case MODVAR_CLEAR:
      m_strValue.Empty();
      m_nTimeKind = opTimeKind;
      m_tTime = opTime;
      break;
    case MODVAR_SET:
      m_strValue = operand;
      m_nTimeKind = opTimeKind;
      m_tTime = opTime;
      break;
    case MODVAR_ROUND:
      if (!m_strValue.IsEmpty() && GetNumberKind(m_strValue) == 2) {
        // Halves round up (toward positive infinity): 2.5 gives 3 and -2.5
        // gives -2, as stored titles expect, and every other negative value
        // goes to its nearest whole number (-2.7 gives -3, not -2).
        WString text;
        if (FormatWhole(std::floor(ReadDecimal(m_strValue) + 0.5), &text)) m_strValue = text;
      }
      break;
    case MODVAR_TRUNCATE:
      if (!m_strValue.IsEmpty() && GetNumberKind(m_strValue) == 2) {
        WString text;
        if (FormatWhole(std::trunc(ReadDecimal(m_strValue)), &text)) m_strValue = text;
      }
      break;
    case MODVAR_ADD:
    case MODVAR_SUBTRACT: {
      if (operand.IsEmpty()) break;
      const Number v = ReadNumber(m_strValue);
      const Number o = ReadNumber(operand);
      const bool add = op == MODVAR_ADD;
      if (v.kind != 0 && o.kind != 0) {
        if (v.kind == 1 && o.kind == 1) {
          const int64_t r = add ? int64_t(v.integer) + o.integer : int64_t(v.integer) - o.integer;
          m_strValue = WString::Format(u"%ld", int32_t(r));
        } else {
          m_strValue = FormatDecimal(add ? v.decimal + o.decimal : v.decimal - o.decimal, u"%f");
        }
        break;
      }
      const int64_t sign = add ? 1 : -1;
      if (m_nTimeKind != TIMEKIND_NONE) {
        if (opTimeKind != TIMEKIND_NONE) {
          m_tTime += sign * opTime;
          if (opTimeKind == TIMEKIND_DATE) m_nTimeKind = TIMEKIND_DATE;
        } else if (o.kind == 1) {
          m_tTime += sign * MakeTimeSpan(m_nTimeKind, o.integer);
        } else {
          if (add) m_strValue += operand;
          else m_strValue.Replace(operand.view(), u"");
          clearTime();
        }
      } else if (opTimeKind != TIMEKIND_NONE && v.kind == 1) {
        m_tTime = opTime + sign * MakeTimeSpan(opTimeKind, v.integer);
        m_nTimeKind = opTimeKind;
      } else if (add) {
        m_strValue += operand;
      } else {
        m_strValue.Replace(operand.view(), u"");
        if (opTimeKind != TIMEKIND_NONE) clearTime();
      }
      break;
    }
    case MODVAR_MULTIPLY:
    case MODVAR_DIVIDE: {
      if (operand.IsEmpty()) break;
      clearTime();
      const Number v = ReadNumber(m_strValue);
      const Number o = ReadNumber(operand);
      if (v.kind == 0 || o.kind == 0) {
        m_strValue = LoadResString(IDS_INVALID);
        break;
      }
      if (op == MODVAR_MULTIPLY) m_strValue = FormatResult(v.decimal * o.decimal, u"%f");
      else if (o.decimal == 0) m_strValue = LoadResString(IDS_INVALID);
      else m_strValue = FormatResult(v.decimal / o.decimal, u"%.2f");
      break;
    }
    default:
      break;
  }

  FormatFromTime();

  // A changed answer of a question is processed again.
  if (m_nReferenceId != 0 && m_pTitle && m_pTitle->m_pRoot && GetVariableServices()) {
    CBaseObject* owner = m_pTitle->m_pRoot->FindById(m_nReferenceId);
    if (owner && owner->GetType() == TAG_OQST) GetVariableServices()->ClearAnswerProcessed(owner);
  }
}
