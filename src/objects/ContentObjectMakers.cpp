/*
 * Fills the loaders' tables that map an XML element name, a legacy content kind or a legacy record
 * tag to a function creating the matching object. An XML entry pairs its maker with a reader,
 * while a legacy entry has a maker alone. RegisterContentObjectMakers is the entry point: it
 * registers its own kinds, then those of the static helper and of the question objects. Kinds that
 * share a class differ by a flag or sub-kind that the maker sets before it hands the object back.
 */
#include "objects/ContentObjectMakers.h"

#include "model/ObjectMakers.h"
#include "objects/Action.h"
#include "objects/ObjAnimImage.h"
#include "objects/ObjButton.h"
#include "objects/ObjDocument.h"
#include "objects/ObjEquation.h"
#include "objects/ObjForm.h"
#include "objects/ObjFormFields.h"
#include "objects/ObjFormRadioGroup.h"
#include "objects/ObjGroup.h"
#include "objects/ObjImage.h"
#include "objects/ObjMedia.h"
#include "objects/ObjMenu.h"
#include "objects/ObjOther.h"
#include "objects/ObjProgressBar.h"
#include "objects/ObjReferenceList.h"
#include "objects/ObjTOC.h"
#include "objects/ObjTestTimer.h"
#include "objects/ObjText.h"
#include "objects/QuestionObject.h"

namespace {

// One instance per class gives a plain function with the signature the tables take; T needs a
// constructor from the title alone. The caller receives a raw pointer to a new object.
template <class T>
CBaseObject* Make(CTitleData* title) {
  return new T(title);
}

// The action starts without a parent and with an empty name.
CBaseObject* MakeAction(CTitleData* title) { return new CAction(title, nullptr, WString()); }

// A status indicator is a button with one more flag; ORing it in keeps the flags the constructor
// set.
CBaseObject* MakeStatusIndicator(CTitleData* title) {
  auto* button = new CObjButton(title);
  button->m_nFlags |= OBJFLAG_STATUSINDICATOR;
  return button;
}

// Lists are constructed as list boxes and radio buttons as radio buttons;
// the element or record then gives the field its sub-kind.
template <class T, uint32_t SubKind>
CBaseObject* MakeField(CTitleData* title) {
  // The sub-kind is a template argument because a registered maker receives only the title, so
  // each sub-kind needs a function of its own.
  auto* field = new T(title);
  field->m_nSubKind = SubKind;
  return field;
}

// Calls through the base class, so one reader serves each class that overrides ReadXml.
void ReadXml(CBaseObject* object, CTitleData* title, const TiXmlElement* element) { object->ReadXml(title, element); }

// The cast holds only for an object made as CObjText, so this reader has to stay paired with the
// maker of that class.
void ReadText(CBaseObject* object, CTitleData* title, const TiXmlElement* element) {
  static_cast<CObjText*>(object)->ReadXmlText(title, element);
}

}  // namespace

static void RegisterFormAndNavigationMakers() {
  RegisterXmlObjectMaker("toc", {Make<CObjTOC>, ReadXml});
  RegisterXmlObjectMaker("referencelist", {Make<CObjReferenceList>, ReadXml});
  RegisterXmlObjectMaker("progressbar", {Make<CObjProgressBar>, ReadXml});
  RegisterXmlObjectMaker("testtimer", {Make<CObjTestTimer>, ReadXml});
  RegisterXmlObjectMaker("menu", {Make<CObjMenu>, ReadXml});
  RegisterXmlObjectMaker("form", {Make<CObjForm>, ReadXml});
  RegisterXmlObjectMaker("radiogroup", {Make<CObjFormRadioGroup>, ReadXml});
  // Radio buttons and check boxes share CObjFormRadio, and the sub-kind tells them apart.
  RegisterXmlObjectMaker("radio", {MakeField<CObjFormRadio, FIELD_RADO>, ReadXml});
  RegisterXmlObjectMaker("checkbox", {MakeField<CObjFormRadio, FIELD_CHKB>, ReadXml});
  RegisterXmlObjectMaker("entryfield", {Make<CObjFormEntry>, ReadXml});
  RegisterXmlObjectMaker("droplist", {MakeField<CObjFormList, FIELD_COMB>, ReadXml});
  RegisterXmlObjectMaker("listbox", {MakeField<CObjFormList, FIELD_LIST>, ReadXml});

  RegisterLegacyContentMaker(CONTENT_TOC, Make<CObjTOC>);
  RegisterLegacyContentMaker(CONTENT_REFERENCELIST, Make<CObjReferenceList>);
  RegisterLegacyContentMaker(CONTENT_TESTTIMER, Make<CObjTestTimer>);
  RegisterLegacyContentMaker(CONTENT_PROGRESSBAR, Make<CObjProgressBar>);
  RegisterLegacyContentMaker(CONTENT_MENU, Make<CObjMenu>);
  // Field tags serve as content kinds here, and each gets the same maker as its XML element.
  RegisterLegacyContentMaker(FIELD_RADO, MakeField<CObjFormRadio, FIELD_RADO>);
  RegisterLegacyContentMaker(FIELD_CHKB, MakeField<CObjFormRadio, FIELD_CHKB>);
  RegisterLegacyContentMaker(FIELD_ENTY, Make<CObjFormEntry>);
  RegisterLegacyContentMaker(FIELD_COMB, MakeField<CObjFormList, FIELD_COMB>);
  RegisterLegacyContentMaker(FIELD_LIST, MakeField<CObjFormList, FIELD_LIST>);
  // Forms and radio groups are registered by record tag, not by content kind.
  RegisterLegacyTagMaker(TAG_FORM, Make<CObjForm>);
  RegisterLegacyTagMaker(TAG_RGRP, Make<CObjFormRadioGroup>);
}

void RegisterContentObjectMakers() {
  RegisterXmlObjectMaker("action", {MakeAction, ReadXml});
  RegisterLegacyTagMaker(TAG_ACTN, MakeAction);
  RegisterXmlObjectMaker("text", {Make<CObjText>, ReadText});
  RegisterXmlObjectMaker("image", {Make<CObjImage>, ReadXml});
  RegisterXmlObjectMaker("button", {Make<CObjButton>, ReadXml});
  RegisterXmlObjectMaker("statusindicator", {MakeStatusIndicator, ReadXml});
  RegisterXmlObjectMaker("document", {Make<CObjDocument>, ReadXml});
  RegisterXmlObjectMaker("equation", {Make<CObjEquation>, ReadXml});
  RegisterXmlObjectMaker("objgroup", {Make<CObjGroup>, ReadXml});
  RegisterXmlObjectMaker("other", {Make<CObjOther>, ReadXml});
  RegisterXmlObjectMaker("audio", {Make<CObjAudio>, ReadXml});
  RegisterXmlObjectMaker("animimage", {Make<CObjAnimImage>, ReadXml});
  RegisterXmlObjectMaker("video", {Make<CObjVideo>, ReadXml});

  RegisterLegacyContentMaker(CONTENT_TEXT, Make<CObjText>);
  RegisterLegacyContentMaker(CONTENT_IMAGE, Make<CObjImage>);
  RegisterLegacyContentMaker(CONTENT_BUTTON, Make<CObjButton>);
  RegisterLegacyContentMaker(CONTENT_DOCUMENT, Make<CObjDocument>);
  RegisterLegacyContentMaker(CONTENT_EQUATION, Make<CObjEquation>);
  RegisterLegacyContentMaker(CONTENT_OTHER, Make<CObjOther>);
  RegisterLegacyContentMaker(CONTENT_AUDIO, Make<CObjAudio>);
  RegisterLegacyContentMaker(CONTENT_ANIMIMAGE, Make<CObjAnimImage>);
  RegisterLegacyContentMaker(CONTENT_VIDEO, Make<CObjVideo>);
  RegisterLegacyTagMaker(TAG_OGRP, Make<CObjGroup>);
  RegisterFormAndNavigationMakers();
  RegisterQuestionObjectMakers();
}
