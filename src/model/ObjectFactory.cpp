#include "model/ObjectFactory.h"

#include <tinyxml.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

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

// Makers by element name for one walk; most names (those of the values
// inside the objects) make nothing and come back many times.
using MakerCache = std::unordered_map<std::string_view, const XmlObjectMaker*>;

bool WalkObjectElements(CTitleData& title, const TiXmlElement* element, int recurse, MakerCache& makers) {
  bool failed = false;
  for (const TiXmlNode* node = element->FirstChild(); node; node = node->NextSibling()) {
    // Text, comments and the like lie between the elements; the elements
    // after them are read all the same.
    const TiXmlElement* child = node->ToElement();
    if (!child) continue;
    if (title.m_bCancelRequest) return false;
    const std::string& name = child->ValueStr();
    auto found = makers.find(name);
    if (found == makers.end()) found = makers.emplace(name, FindObjectMaker(name)).first;
    if (found->second && !title.ReadXmlObject(*found->second, child)) failed = true;
    if (recurse & 1) WalkObjectElements(title, child, recurse, makers);
  }
  return !failed;
}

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
    IndexLoadedObject(m_pRoot);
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
  IndexLoadedObject(object.release());
  return true;
}

void CTitleData::IndexLoadedObject(CBaseObject* object) {
  if (m_loadIndex.empty()) m_loadIndex.reserve(16384);
  auto [it, added] = m_loadIndex.emplace(object->GetId(), object);
  if (!added && it->second != object) it->second = nullptr;
}

CBaseObject* CTitleData::FindObjectById(int32_t id) {
  if (!m_pRoot) return nullptr;
  if (m_bLoading) {
    auto it = m_loadIndex.find(id);
    if (it != m_loadIndex.end() && it->second) return it->second;
  }
  return m_pRoot->FindById(id);
}

bool CTitleData::CreateObjectsFromXml(const TiXmlElement* element, int recurse) {
  MakerCache makers;
  return WalkObjectElements(*this, element, recurse, makers);
}
