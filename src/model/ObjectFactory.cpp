#include "model/ObjectFactory.h"

#include <tinyxml.h>

#include <memory>
#include <string>

#include "actions/Action.h"
#include "actions/OldQuestion.h"
#include "actions/Test.h"
#include "actions/TestResults.h"
#include "actions/TestResultsQuestionGroup.h"
#include "actions/TestSection.h"
#include "common/XmlReaders.h"
#include "model/AssignableUnit.h"
#include "model/Plate.h"
#include "model/TitleData.h"

namespace {

template <ObjectTypeTag Tag>
CBaseObject* MakePlate(CTitleData* title) {
  return new CPlate(title, nullptr, Tag, WString());
}

template <class T>
CBaseObject* Make(CTitleData* title) {
  return new T(title);
}

CBaseObject* MakeUnit(CTitleData* title) { return new CAssignableUnit(title, nullptr); }

CBaseObject* MakeAction(CTitleData* title) { return new CAction(title, nullptr, WString()); }

CBaseObject* MakeSurvey(CTitleData* title) {
  auto* test = new CTest(title);
  test->m_nTestFlags |= TESTFLAG_SURVEY;
  return test;
}

void Read(CBaseObject* object, CTitleData* title, const TiXmlElement* element) { object->ReadXml(title, element); }

struct BuiltIn {
  const char* element;
  XmlObjectMaker maker;
};

const BuiltIn kBuiltIns[] = {
    {"title", {MakePlate<TAG_TITL>, Read}},
    {"chapter", {MakePlate<TAG_CHAP>, Read}},
    {"section", {MakePlate<TAG_SECT>, Read}},
    {"page", {MakePlate<TAG_PAGE>, Read}},
    {"frame", {MakePlate<TAG_FRAM>, Read}},
    {"assignableunit", {MakeUnit, Read}},
    {"action", {MakeAction, Read}},
    {"test", {Make<CTest>, Read}},
    {"survey", {MakeSurvey, Read}},
    {"question", {Make<COldQuestion>, Read}},
    {"testsection", {Make<CTestSection>, Read}},
    {"testresults", {Make<CTestResults>, Read}},
    {"trquestiongroup", {Make<CTestResultsQuestionGroup>, Read}},
};

// Takes a failed object out of the tree again and deletes it.
void Discard(std::unique_ptr<CBaseObject>& object) {
  if (CBaseObject* parent = object->GetParent()) parent->RemoveChild(object.get());
  object.reset();
}

}  // namespace

const XmlObjectMaker* FindObjectMaker(std::string_view element) {
  for (const BuiltIn& b : kBuiltIns)
    if (element == b.element) return &b.maker;
  return FindXmlObjectMaker(element);
}

bool CTitleData::ReadXmlObject(const XmlObjectMaker& maker, const TiXmlElement* element) {
  std::unique_ptr<CBaseObject> object(maker.create(this));
  if (!object) return false;
  if (element->ValueStr() == "title") {
    // A second title element would replace the root that the objects read
    // so far hang from.
    if (m_pRoot) return false;
    // Bad data here ends the load; the object is deleted on the way out.
    maker.read(object.get(), this, element);
    m_pRoot = static_cast<CPlate*>(object.release());
    return true;
  }
  try {
    maker.read(object.get(), this, element);
  } catch (const CXMLParsingError&) {
    Discard(object);
    return false;
  } catch (...) {
    Discard(object);
    throw;
  }
  // Without a parent nothing would own the object.
  if (!object->GetParent()) return false;
  object.release();
  return true;
}

bool CTitleData::CreateObjectsFromXml(const TiXmlElement* element, int recurse) {
  bool failed = false;
  for (const TiXmlNode* node = element->FirstChild(); node; node = node->NextSibling()) {
    // Text, comments and the like lie between the elements; the elements
    // after them are read all the same.
    const TiXmlElement* child = node->ToElement();
    if (!child) continue;
    if (m_bCancelRequest) return false;
    if (const XmlObjectMaker* maker = FindObjectMaker(child->ValueStr()))
      if (!ReadXmlObject(*maker, child)) failed = true;
    if (recurse & 1) CreateObjectsFromXml(child, recurse);
  }
  return !failed;
}
