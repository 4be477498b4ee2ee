/*
 * Reads one condition, checks it and evaluates it against the loaded title. Evaluate calls IsValid
 * first and then branches on m_nType: variable conditions compare values or ask a question or
 * test, while object, page, section and chapter conditions look at a visited state. IsValid is
 * more than a check, since it can fill in m_pObject from the stored id, and the private evaluators
 * use the pointers it has approved without testing them again. Keep that order when adding a
 * caller.
 */
#include "objects/ConditionItem.h"

#include <tinyxml.h>

#include "common/BinaryFile.h"
#include "common/XmlReaders.h"
#include "model/AppCommon.h"
#include "model/LegacyValues.h"
#include "model/PageRuntimeServices.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/TitleNodes.h"
#include "model/Variable.h"
#include "objects/QuestionObject.h"
#include "platform/text/Numbers.h"
#include "platform/ui/Host.h"

// The position is the operator code, which the binary reader stores directly and the XML reader
// finds by searching, so entries must not be reordered.
const char16_t* const kConditionOperatorNames[19] = {u" ",
                                                     u"equal",
                                                     u"notequal",
                                                     u"lessthan",
                                                     u"lessthanorequal",
                                                     u"greaterthan",
                                                     u"greaterthanorequal",
                                                     u"contains",
                                                     u"doesnotcontain",
                                                     u"iscorrect",
                                                     u"isnotcorrect",
                                                     u"isempty",
                                                     u"isnotempty",
                                                     u"ispassed",
                                                     u"isnotpassed",
                                                     u"isnotstarted",
                                                     u"isinprogress",
                                                     u"iscompleted",
                                                     u""};

namespace {

// Numbers first (as wcstod reads them: leading blanks skipped, the longest
// number prefix, 0 without one); equal numbers compare as texts.
int CompareValues(const WString& value, const WString& comparand) {
  // "10" against "9" answers 1, though as texts "10" would sort first. "5" and "5.0" tie as
  // numbers and are then told apart as texts, so they are not equal. Two texts without a number
  // both read as 0 and are likewise settled by the text comparison.
  const double a = ParseDouble(value.view());
  const double b = ParseDouble(comparand.view());
  if (a < b) return -1;
  if (a > b) return 1;
  return value.Compare(comparand.view());
}

CBaseObject* FindInTree(CTitleData* title, int32_t id) {
  return title && title->m_pRoot ? title->m_pRoot->FindById(id) : nullptr;
}

}  // namespace

CTitleData* CConditionItem::LoadedTitle() {
  CAppCommon* app = CAppCommon::Instance();
  return app ? &app->g_TitleData : nullptr;
}

void CConditionItem::ReadXml(CTitleData* title, const TiXmlElement* element) {
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "varcondition")) {
      SetFieldFromId(title, XmlGetInt(a), m_pVariable);
    } else if (XmlNameIs(a, "varcomparison")) {
      SetFieldFromId(title, XmlGetInt(a), m_pCompareVariable);
    } else if (XmlNameIs(a, "comparecondition")) {
      const WString text = XmlGetText(a);
      int32_t op = -1;
      // The bound of 18 leaves out the closing empty entry, so an empty attribute is an error and
      // not operator 18.
      for (int32_t i = 0; i < 18 && op < 0; ++i)
        if (text == kConditionOperatorNames[i]) op = i;
      if (op < 0) throw CXMLParsingError(XMLERROR_INVALIDDATA, u"comparecondition");
      m_nOperator = op;
    } else if (XmlNameIs(a, "conditiontype")) {
      static const char16_t* const kTypes[] = {u"object",   u"thispage",  u"thissect",
                                               u"thischap", u"thistsect", u"thistest"};
      const WString text = XmlGetText(a);
      // The names start at code 1, hence the offset: "thispage" at index 1 gives
      // CONDTYPE_THISPAGE, 2. Variable conditions have no name here, and an unknown name leaves
      // the type unchanged without an error.
      for (int32_t i = 0; i < 6; ++i)
        if (text == kTypes[i]) m_nType = i + 1;
    } else if (XmlNameIs(a, "objcomparison")) {
      m_nObjectId = XmlGetInt(a);
      // A nonzero id makes this an object condition even without a "conditiontype". Only the id is
      // kept here; the object itself is looked up later.
      if (m_nObjectId != 0) m_nType = CONDTYPE_OBJECT;
    }
  }
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement())
    if (XmlNameIs(c, "stringcomparison")) m_strLiteral = XmlGetText(c);
}

uint32_t CConditionItem::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t limit) {
  // The first field is read whatever the limit is; after that, reading stops as soon as the limit
  // is reached, and the remaining members keep their values. With a literal that takes 10 bytes, a
  // limit of 18 ends the read after the literal, while a larger limit that leaves room for both
  // last fields gives 16 + 10 = 26. The object id is not part of this record.
  SetFieldFromId(title, int32_t(ReadUInt32(file)), m_pVariable);
  if (limit <= 4) return 4;
  m_nType = int32_t(ReadUInt32(file));
  if (limit <= 8) return 8;
  const uint32_t s = ReadString(file, m_strLiteral);
  if (8 + s >= limit) return 8 + s;
  SetFieldFromId(title, int32_t(ReadUInt32(file)), m_pCompareVariable);
  if (12 + s >= limit) return 12 + s;
  m_nOperator = int32_t(ReadUInt32(file));
  return 16 + s;
}

void CConditionItem::DropReferences(const RemovedObjectSet& removed) {
  if (m_pCompareVariable && removed.count(m_pCompareVariable)) m_pCompareVariable = nullptr;
  if (m_pVariable && removed.count(m_pVariable)) m_pVariable = nullptr;
  // m_nObjectId stays, so the next IsValid searches the tree for the object again.
  if (m_pObject && removed.count(m_pObject)) m_pObject = nullptr;
}

bool CConditionItem::IsValid(CTitleData* title) {
  if (!title) title = LoadedTitle();
  switch (m_nType) {
    case CONDTYPE_OBJECT:
      // A list that nothing resolved after loading finds its object now.
      if (!m_pObject && m_nObjectId != 0 && m_nObjectId != -1) m_pObject = FindInTree(title, m_nObjectId);
      // EvaluateStatus reads the object's type through this pointer, so an id that was not found
      // has to fail here.
      return IsRealPointer(m_pObject);
    case CONDTYPE_THISPAGE:
    case CONDTYPE_THISSECT:
    case CONDTYPE_THISCHAP:
    case CONDTYPE_THISTSECT:
    case CONDTYPE_THISTEST:
      return true;
    case CONDTYPE_VARIABLE:
      // A missing title fails as well, because EvaluateVariable uses the title without testing it.
      return title && title->IsKnownVariable(m_pVariable, true);
    default:
      return true;
  }
}

bool CConditionItem::Evaluate(CPlate* page) {
  CTitleData* title = LoadedTitle();
  // An invalid condition counts as not met and gives a warning beep, unlike the cases further down
  // where an operator does not apply and the condition counts as met.
  if (!IsValid(title)) {
    host::MessageBeep(MB_ICONWARNING);
    return false;
  }
  switch (m_nType) {
    case CONDTYPE_VARIABLE:
      return EvaluateVariable(title);
    case CONDTYPE_OBJECT:
    case CONDTYPE_THISPAGE:
    case CONDTYPE_THISSECT:
    case CONDTYPE_THISCHAP:
      return EvaluateStatus(page);
    // Conditions of type "thistsect" and "thistest" end here too and are met without looking at
    // any state.
    default:
      return true;
  }
}

bool CConditionItem::EvaluateVariable(CTitleData* title) {
  CVariable* variable = m_pVariable;
  const WString& value = variable->m_strValue;
  switch (m_nOperator) {
    case CONDOP_ISCORRECT:
    case CONDOP_ISNOTCORRECT: {
      // If the variable belongs to no question, both "iscorrect" and "isnotcorrect" are met; the
      // negation applies only once a question has been found.
      if (!variable->HasFlag(VARF_QUESTION)) return true;
      CBaseObject* owner = FindInTree(title, variable->m_nReferenceId);
      auto* question = owner && owner->GetType() == TAG_OQST ? dynamic_cast<CObjQuestion*>(owner) : nullptr;
      if (!question) return true;
      const bool correct = question->IsAnswerCorrect(-1);
      return m_nOperator == CONDOP_ISCORRECT ? correct : !correct;
    }
    case CONDOP_ISPASSED:
    case CONDOP_ISNOTPASSED: {
      // The same rule holds for tests: without a scored test behind the variable, both operators
      // are met.
      if (!variable->HasFlag(VARF_AUTOSCORE)) return true;
      CBaseObject* owner = FindInTree(title, variable->m_nReferenceId);
      const ITestNode* test = owner && owner->GetType() == TAG_TEST ? AsTestNode(owner) : nullptr;
      if (!test) return true;
      const bool passed = test->IsPassed();
      return m_nOperator == CONDOP_ISPASSED ? passed : !passed;
    }
    // These operators need no comparand, so they leave before the literal is expanded.
    case CONDOP_NONE:
    case CONDOP_ISNOTSTARTED:
    case CONDOP_ISINPROGRESS:
    case CONDOP_ISCOMPLETED:
      return true;
    default:
      break;
  }

  // A compare variable known to the title takes precedence over the literal. The literal is
  // expanded anew at each evaluation, so its result may change between calls.
  const WString comparand = title->IsKnownVariable(m_pCompareVariable, true) ? m_pCompareVariable->m_strValue
                                                                             : title->ExpandVarAndRand(m_strLiteral);
  switch (m_nOperator) {
    case CONDOP_EQUAL:
    // "isempty" is the same comparison as "equal" and so depends on the comparand being empty. A
    // value of "0" then ties with it as a number, but the text comparison still tells them apart.
    case CONDOP_ISEMPTY:
      return CompareValues(value, comparand) == 0;
    case CONDOP_NOTEQUAL:
    case CONDOP_ISNOTEMPTY:
      return CompareValues(value, comparand) != 0;
    case CONDOP_LESSTHAN:
      return CompareValues(value, comparand) < 0;
    case CONDOP_LESSTHANOREQUAL:
      return CompareValues(value, comparand) <= 0;
    case CONDOP_GREATERTHAN:
      return CompareValues(value, comparand) > 0;
    case CONDOP_GREATERTHANOREQUAL:
      return CompareValues(value, comparand) >= 0;
    case CONDOP_CONTAINS:
      // Containment works on the text alone, with no numeric step: "105" contains "05", found at
      // index 1.
      return value.Find(comparand.view()) >= 0;
    case CONDOP_DOESNOTCONTAIN:
      return value.Find(comparand.view()) < 0;
    default:
      return true;
  }
}

bool CConditionItem::EvaluateStatus(CPlate* page) {
  CPlate* plate = nullptr;
  switch (m_nType) {
    case CONDTYPE_OBJECT:
      // The tag is tested before the cast; an object that is not a container leaves `plate` null.
      plate = IsContainerTag(m_pObject->GetType()) ? static_cast<CPlate*>(m_pObject) : nullptr;
      break;
    case CONDTYPE_THISPAGE:
      plate = page;
      break;
    case CONDTYPE_THISSECT:
      plate = CPlate::FindAncestorOfKind(page, TAG_SECT);
      break;
    case CONDTYPE_THISCHAP:
      plate = CPlate::FindAncestorOfKind(page, TAG_CHAP);
      break;
  }
  // With no container to ask about, such as a page outside any chapter, the condition is met
  // whatever the operator.
  if (!plate) return true;
  // Without runtime services the state stays 0, so "isnotstarted" is met and the other two are
  // not.
  int32_t state = 0;
  if (IPageRuntimeServices* runtime = GetPageRuntimeServices()) runtime->GetVisitedState(plate, state, 0);
  switch (m_nOperator) {
    case CONDOP_ISNOTSTARTED:
      return state == 0;
    case CONDOP_ISINPROGRESS:
      return state == 1;
    case CONDOP_ISCOMPLETED:
      return state == 2;
    // Operators that do not ask for a state are not met here, whereas EvaluateVariable lets those
    // it does not handle pass.
    default:
      return false;
  }
}

// The resolved pointer is compared along with the id, so two items with the same id differ while
// only one of them has been resolved.
bool CConditionItem::operator==(const CConditionItem& other) const {
  return m_nType == other.m_nType && m_pVariable == other.m_pVariable && m_nObjectId == other.m_nObjectId &&
         m_pObject == other.m_pObject && m_nOperator == other.m_nOperator &&
         m_pCompareVariable == other.m_pCompareVariable && m_strLiteral == other.m_strLiteral;
}
