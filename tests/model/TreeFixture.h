// Builds title trees from small XML snippets for the model tests: each child
// element of the snippet's root is made into an object by its element name
// and reads itself, as the title loader does; an object whose reader throws
// is removed and deleted.
#pragma once
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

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

inline CBaseObject* MakeTestObject(CTitleData* t, const std::string& name) {
  if (name == "title") return new CPlate(t, nullptr, TAG_TITL, WString());
  if (name == "chapter") return new CPlate(t, nullptr, TAG_CHAP, WString());
  if (name == "section") return new CPlate(t, nullptr, TAG_SECT, WString());
  if (name == "page") return new CPlate(t, nullptr, TAG_PAGE, WString());
  if (name == "frame") return new CPlate(t, nullptr, TAG_FRAM, WString());
  if (name == "assignableunit") return new CAssignableUnit(t, nullptr);
  if (name == "test" || name == "survey") {
    auto* test = new CTest(t);
    if (name == "survey") test->m_nTestFlags |= TESTFLAG_SURVEY;
    return test;
  }
  if (name == "testsection") return new CTestSection(t);
  if (name == "testresults") return new CTestResults(t);
  if (name == "question") return new COldQuestion(t);
  if (name == "trquestiongroup") return new CTestResultsQuestionGroup(t);
  if (name == "action") return new CAction(t, nullptr, WString());
  // Objects of other subsystems: plain objects with their tags.
  if (name == "text" || name == "image" || name == "button") return new CBaseObject(t, nullptr, TAG_CWOB, WString());
  if (name == "form") return new CBaseObject(t, nullptr, TAG_FORM, WString());
  if (name == "objgroup") return new CBaseObject(t, nullptr, TAG_OGRP, WString());
  if (name == "radiogroup") return new CBaseObject(t, nullptr, TAG_RGRP, WString());
  if (name == "objquestion") return new CBaseObject(t, nullptr, TAG_OQST, WString());
  return nullptr;
}

struct TreeLoad {
  std::vector<std::u16string> errors;  // names carried by the readers' errors
};

// Reads the children of the snippet's root element into `title`.
inline TreeLoad LoadTree(CTitleData& title, const char* xml) {
  TiXmlBase::SetCondenseWhiteSpace(false);
  TiXmlDocument doc;
  doc.Parse(xml);
  TreeLoad result;
  if (doc.Error() || !doc.RootElement()) {
    result.errors.push_back(u"<parse>");
    return result;
  }
  title.m_bLoading = 1;
  for (const TiXmlElement* e = doc.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
    CBaseObject* object = MakeTestObject(&title, e->Value());
    if (!object) continue;
    if (object->m_nType == TAG_TITL) {
      delete title.m_pRoot;
      title.m_pRoot = static_cast<CPlate*>(object);
    }
    try {
      object->ReadXml(&title, e);
      // An object that found no place in the tree is dropped.
      if (object != title.m_pRoot && !object->m_pParent) delete object;
    } catch (const CXMLParsingError& error) {
      result.errors.push_back(error.m_strName.str());
      if (object == title.m_pRoot) title.m_pRoot = nullptr;
      if (object->m_pParent) object->m_pParent->RemoveChild(object);
      delete object;
    }
  }
  title.m_bLoading = 0;
  return result;
}

inline std::vector<int32_t> Ids(const std::vector<CBaseObject*>& list) {
  std::vector<int32_t> ids;
  for (const CBaseObject* o : list) ids.push_back(o ? o->m_nId : 0);
  return ids;
}

template <class T = CPlate>
T* Find(CTitleData& title, int32_t id) {
  return title.m_pRoot ? dynamic_cast<T*>(title.m_pRoot->FindById(id)) : nullptr;
}
