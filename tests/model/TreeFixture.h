// Builds title trees from small XML snippets for the model tests: each child
// element of the snippet's root goes through the title's object factory, as
// the title loader reads it; an object whose reader throws is dropped.
#pragma once
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

#include "actions/OldQuestion.h"
#include "actions/Test.h"
#include "actions/TestResults.h"
#include "actions/TestResultsQuestionGroup.h"
#include "actions/TestSection.h"
#include "actions/TitleObjectMakers.h"
#include "common/XmlReaders.h"
#include "model/AssignableUnit.h"
#include "model/ObjectFactory.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "objects/Action.h"
#include "objects/QuestionObject.h"

struct TreeLoad {
  // For each object that failed and was dropped, the name its reader's
  // error carried.
  std::vector<std::u16string> errors;
};

// Reads the children of the snippet's root element into `title` through the
// title's object factory (ReadXmlObject), as the loader does; a title
// element replaces the root.
inline TreeLoad LoadTree(CTitleData& title, const char* xml) {
  static const bool registered = (RegisterTitleObjectMakers(), true);
  (void)registered;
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
    const XmlObjectMaker* maker = FindObjectMaker(e->ValueStr());
    // Forms and radio groups have no class yet: plain objects with their
    // tags stand in until their makers are registered.
    static const XmlObjectMaker plainForm{
        [](CTitleData* t) -> CBaseObject* { return new CBaseObject(t, nullptr, TAG_FORM, WString()); },
        [](CBaseObject* o, CTitleData* t, const TiXmlElement* x) { o->ReadXml(t, x); }};
    static const XmlObjectMaker plainRadioGroup{
        [](CTitleData* t) -> CBaseObject* { return new CBaseObject(t, nullptr, TAG_RGRP, WString()); },
        [](CBaseObject* o, CTitleData* t, const TiXmlElement* x) { o->ReadXml(t, x); }};
    if (!maker && e->ValueStr() == "form") maker = &plainForm;
    if (!maker && e->ValueStr() == "radiogroup") maker = &plainRadioGroup;
    if (!maker) continue;
    if (e->ValueStr() == "title") {
      delete title.m_pRoot;
      title.m_pRoot = nullptr;
    }
    try {
      if (title.ReadXmlObject(*maker, e)) continue;
      // Dropped: read a spare object the same way for the name its error
      // carries (an object that only found no parent carries none).
      std::unique_ptr<CBaseObject> spare(maker->create(&title));
      try {
        maker->read(spare.get(), &title, e);
      } catch (const CXMLParsingError& error) {
        result.errors.push_back(error.m_strName.str());
      }
      if (CBaseObject* parent = spare->GetParent()) parent->RemoveChild(spare.get());
    } catch (const CXMLParsingError& error) {
      // Bad data in a title element ends the load.
      result.errors.push_back(error.m_strName.str());
    }
  }
  title.m_bLoading = 0;
  return result;
}

inline std::vector<int32_t> Ids(const std::vector<CBaseObject*>& list) {
  std::vector<int32_t> ids;
  ids.reserve(list.size());
  for (const CBaseObject* o : list) ids.push_back(o ? o->m_nId : 0);
  return ids;
}

template <class T = CPlate>
T* Find(CTitleData& title, int32_t id) {
  return title.m_pRoot ? dynamic_cast<T*>(title.m_pRoot->FindById(id)) : nullptr;
}
