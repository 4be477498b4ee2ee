// A title variable: a named text value with flags, an optional date, time of
// day or elapsed time behind it, and per-frame values for page variables.
// The title document owns every variable in one list.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/text/Random15.h"
#include "platform/text/WString.h"

class CTitleData;
class CBaseObject;
class CBinaryFile;
class TiXmlElement;

// Bits of CVariable::m_dwFlags; the XML names each by an element of the same
// name (see the reader).
enum VariableFlags : uint32_t {
  VARF_READONLY = 0x1,
  VARF_RANDOMINIT = 0x10,
  VARF_GLIMMERLY_QUESTION = 0x20,
  VARF_PROGRESSBAR = 0x40,
  VARF_AICC = 0x100,
  VARF_QUILLMARK = 0x200,
  VARF_AUTOSCORE = 0x10000,
  VARF_AUTONUMBER = 0x20000,
  VARF_PUBLISHDATE = 0x40000,
  VARF_CURRDATETIME = 0x80000,
  VARF_PLATFORM = 0x100000,
  VARF_AUTOTITLE = 0x200000,
  VARF_AUTOMATIC = 0x1000000,
  VARF_PERSIST = 0x2000000,
  VARF_FORM = 0x4000000,
  VARF_QUESTION = 0x8000000,
  VARF_RESERVED = 0x10000000,
};

enum ModifyVariableOp : int32_t {
  MODVAR_SET = 0,
  MODVAR_ADD = 1,
  MODVAR_SUBTRACT = 2,
  MODVAR_MULTIPLY = 3,
  MODVAR_DIVIDE = 4,
  MODVAR_ROUND = 5,
  MODVAR_TRUNCATE = 6,
  MODVAR_CLEAR = 7,
};

// What m_tTime holds.
enum TimeValueKind : int32_t {
  TIMEKIND_NONE = 0,
  TIMEKIND_DATE = 1,
  TIMEKIND_TIMEOFDAY = 2,
  TIMEKIND_ELAPSED = 4,
};

// Bits of CVariable::m_dwState.
enum VariableState : uint32_t {
  VARSTATE_CHANGED = 0x1,
  VARSTATE_HIDDEN = 0x2,
};

class CVariable {
 public:
  // A new variable named "Unknown" with empty texts. Its id comes from the
  // title's id counter, or is 0 without a title or while the title loads.
  explicit CVariable(CTitleData* title = nullptr);
  // Initial value and value are both `value`.
  CVariable(CTitleData* title, const WString& name, const WString& value, uint32_t flags, int32_t referenceId);
  virtual ~CVariable() = default;
  CVariable(const CVariable&) = delete;
  CVariable& operator=(const CVariable&) = delete;

  // Reads a "variable" element; throws CXMLParsingError on malformed values.
  void ReadXml(CTitleData* title, const TiXmlElement* element);
  // Reads a legacy variable record; answers the bytes consumed.
  virtual uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length);

  WString GetValue();
  void SetValue(const WString& value);
  // Back to the initial value, or a new draw of its RAND expression; a
  // read-only variable keeps its value.
  void ApplyRandomInit();
  // CurrentDate, CurrentTime and ElapsedTime take the current time.
  void UpdateCurrentDateTime();
  // A variable that holds a date or time shows it as its value.
  void FormatFromTime();
  // 0 means now.
  void SetLastUpdated(int32_t time);
  // The modify-variable action. `source` (or else `literal`) is the operand;
  // `context` is the page on which the action runs (for per-frame values).
  void Modify(int32_t op, CVariable* source, CBaseObject* context, const WString& literal);
  // Whether the value is kept between runs.
  bool IsSaved(CTitleData* title, bool countScores);

  bool HasFlag(uint32_t flag) const { return (m_dwFlags & flag) != 0; }
  bool IsChanged() const { return (m_dwState & VARSTATE_CHANGED) != 0; }

  int32_t m_nId = 0;
  WString m_strName;
  WString m_strInitialValue;
  WString m_strValue;
  uint32_t m_dwFlags = 0;
  int32_t m_tLastUpdated = 0;
  int32_t m_nReferenceId = 0;
  WString m_strExternalName;
  int32_t m_nReserved1 = 0;
  int32_t m_nReserved2 = 0;
  // Values of a page variable per frame scope (title, frame or assignable
  // unit); m_aFrames[i] holds m_astrFrameValues[i]. Not owned.
  WStringArray m_astrFrameValues;
  std::vector<CBaseObject*> m_aFrames;
  int32_t m_nTimeKind = TIMEKIND_NONE;
  int64_t m_tTime = 0;
  int64_t m_tFirstUse = 0;
  uint32_t m_dwState = 0;
  // The title the variable belongs to; not owned.
  CTitleData* m_pTitle = nullptr;
};

// A reference "VAR(name)" (any case, blanks allowed around the name): the
// title's variable of that name, or none.
CVariable* FindVariableRef(CTitleData* title, const WString& text);
// `held` when it is still one of the title's variables, else the variable
// that `reference` names.
CVariable* FindVariable(CTitleData* title, CVariable* held, const WString& reference);
// False for none and for the markers -1 and -2 of an unresolved variable.
bool IsRealId(const CVariable* variable);

// 0 not a number, 1 integer, 2 decimal.
int GetNumberKind(const WString& text);
// A span of n days (date), minutes (time of day, other kinds) or seconds
// (elapsed time).
int64_t MakeTimeSpan(int32_t kind, int64_t n);
// Date without the weekday and time of day without seconds, in the user's
// locale; elapsed time as hours, minutes and seconds.
WString FormatDateText(int64_t time);
WString FormatTimeText(int64_t time);
WString FormatElapsedTime(int64_t span);
char16_t GetTimeSeparator();
// Every character that is not a letter or digit becomes "_".
void MakeIdentifier(WString& text);

// "RAND(min,max)" expressions.
bool IsRandExpression(WString& text);
bool SplitRandExpression(WString& minimum, WString& maximum, const WString& text);
bool ParseRandRange(int32_t& minimum, int32_t& maximum, const WString& text);
// A number drawn from the range, or "0" for any other text.
WString EvalRandExpression(const WString& text);
// The generator of RAND expressions and random initial values; a title reset
// seeds it.
Random15& VariableRandom();
// minimum + the next draw of the variables' generator modulo the range size.
int32_t DrawInRange(int32_t minimum, int32_t maximum);
