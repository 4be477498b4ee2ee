#include "objects/ContentObjectMakers.h"

#include "model/ObjectMakers.h"
#include "objects/ObjButton.h"
#include "objects/ObjDocument.h"
#include "objects/ObjEquation.h"
#include "objects/ObjGroup.h"
#include "objects/ObjImage.h"
#include "objects/ObjText.h"
#include "objects/QuestionObject.h"

namespace {

template <class T>
CBaseObject* Make(CTitleData* title) {
  return new T(title);
}

CBaseObject* MakeStatusIndicator(CTitleData* title) {
  auto* button = new CObjButton(title);
  button->m_nFlags |= OBJFLAG_STATUSINDICATOR;
  return button;
}

void ReadXml(CBaseObject* object, CTitleData* title, const TiXmlElement* element) { object->ReadXml(title, element); }

void ReadText(CBaseObject* object, CTitleData* title, const TiXmlElement* element) {
  static_cast<CObjText*>(object)->ReadXmlText(title, element);
}

}  // namespace

void RegisterContentObjectMakers() {
  RegisterXmlObjectMaker("text", {Make<CObjText>, ReadText});
  RegisterXmlObjectMaker("image", {Make<CObjImage>, ReadXml});
  RegisterXmlObjectMaker("button", {Make<CObjButton>, ReadXml});
  RegisterXmlObjectMaker("statusindicator", {MakeStatusIndicator, ReadXml});
  RegisterXmlObjectMaker("document", {Make<CObjDocument>, ReadXml});
  RegisterXmlObjectMaker("equation", {Make<CObjEquation>, ReadXml});
  RegisterXmlObjectMaker("objgroup", {Make<CObjGroup>, ReadXml});

  RegisterLegacyContentMaker(CONTENT_TEXT, Make<CObjText>);
  RegisterLegacyContentMaker(CONTENT_IMAGE, Make<CObjImage>);
  RegisterLegacyContentMaker(CONTENT_BUTTON, Make<CObjButton>);
  RegisterLegacyContentMaker(CONTENT_DOCUMENT, Make<CObjDocument>);
  RegisterLegacyContentMaker(CONTENT_EQUATION, Make<CObjEquation>);
  RegisterLegacyTagMaker(TAG_OGRP, Make<CObjGroup>);
  RegisterQuestionObjectMakers();
}
