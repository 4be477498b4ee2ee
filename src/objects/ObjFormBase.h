// Form fields: entry fields, drop lists, list boxes, check boxes and radio
// buttons share this base. Each is bound to a title variable that its window
// keeps up to date, carries a validation condition list with a message that
// the form checks before it submits, and may carry one selectchange action.
#pragma once
#include <cstdint>

#include "objects/CWObject.h"
#include "objects/ConditionList.h"
#include "platform/text/WString.h"
#include "platform/types/Types.h"

class CVariable;

// FormFieldKind: the sub-kind of a field, a tag stored like the type tags.
constexpr uint32_t FIELD_RADO = MakeObjectTypeTag("RADO");
constexpr uint32_t FIELD_CHKB = MakeObjectTypeTag("CHKB");
constexpr uint32_t FIELD_ENTY = MakeObjectTypeTag("ENTY");
constexpr uint32_t FIELD_COMB = MakeObjectTypeTag("COMB");
constexpr uint32_t FIELD_LIST = MakeObjectTypeTag("LIST");

// FormFieldFlags
constexpr uint32_t FIELDFLAG_TEXTLEFT = 0x1;
constexpr uint32_t FIELDFLAG_CHECKED = 0x2;
constexpr uint32_t FIELDFLAG_MULTILINE = 0x4;
constexpr uint32_t FIELDFLAG_PASSWORD = 0x8;
constexpr uint32_t FIELDFLAG_READONLY = 0x10;
constexpr uint32_t FIELDFLAG_MULTISELECT = 0x20;
constexpr uint32_t FIELDFLAG_PERSIST = 0x40;
constexpr uint32_t FIELDFLAG_NUMONLY = 0x80;

// What the form asks of the objects it validates: fields and radio groups.
class ICondtionFormObj {
 public:
  virtual ~ICondtionFormObj() = default;
  virtual CConditionList* GetConditionList() = 0;
  virtual const WString& GetConditionMessage() const = 0;
};

class CObjFormBase : public CCWObject, public ICondtionFormObj {
 public:
  CObjFormBase(CTitleData* title, CBaseObject* parent, uint32_t subKind, const WString& name = WString());

  // The form-field part of a legacy record (its length word first).
  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override { return 0; }
  // The sub-kind; the stored content kind stays formbase.
  uint32_t GetKind() const override { return m_nSubKind; }
  void DropReferences(const RemovedObjectSet& removed) override;
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;

  CConditionList* GetConditionList() override { return &m_conditions; }
  const WString& GetConditionMessage() const override { return m_strConditionMessage; }

  // The field's font and text colour, else those of the nearest container
  // that sets them, else Arial -13 and black. Either output may be none.
  int GetDefaultFont(LOGFONTW* font, COLORREF* color) const;

  bool HasFlag(uint32_t flag) const { return (m_nFieldFlags & flag) != 0; }

  uint32_t m_nSubKind;
  uint32_t m_nFieldFlags = 0;
  CConditionList m_conditions;
  CVariable* m_pVariable = nullptr;  // not owned
  WString m_strConditionMessage;
  WString m_strVariableName;
  LOGFONTW m_font{};  // height -1: inherited
  COLORREF m_crText = COLORREF(-1);
};

// Whether the object is a form field, by the kind it answers.
bool IsFormFieldKind(uint32_t kind);
// The field of that object, or none.
CObjFormBase* AsFormField(CBaseObject* object);
// The "persist" setting of a form, radio group or form field; false for
// any other object.
bool GetFormPersistSetting(const CBaseObject* object);
// The variable of a "formvar" id: 0 and -1 clear it, another id takes the
// title's variable and its name, an unknown id leaves both as they were.
void SetFormVariableFromId(CTitleData* title, int32_t id, CVariable*& variable, WString& name);
