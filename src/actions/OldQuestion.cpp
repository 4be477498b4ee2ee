/*
 * Fills a question page from an XML element or from a binary record, both into the same lists of
 * choices, pictures, points, matching texts and feedback. Each reader empties the lists, lets
 * CPlate read its own part and then appends what it finds, so entries belong together by their
 * position. Picture ids become pointers during reading, while the action item's targets wait for
 * ResolveReferences, which needs the title's root. The learner's answer is kept apart from the
 * lists and is set up by ResetAnswer.
 */
#include "actions/OldQuestion.h"

#include <tinyxml.h>

#include <algorithm>

#include "common/BinaryFile.h"
#include "common/NameTable.h"
#include "common/StringIds.h"
#include "common/XmlReaders.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"
#include "platform/sys/StringTable.h"
#include "platform/text/Clock.h"

namespace {

// The order is the numbering of OldQuestionType, because the index found is stored as the type:
// "matching" is entry 6, OLDQUESTION_MATCHING. A name put in the middle would shift the ones after
// it.
constexpr const char* kOldQuestionTypeNames[] = {"invalid",   "truefalse", "multchoice", "shortanswer", "essay",
                                                 "fillblank", "matching",  "dragdrop",   "instructions"};
// In the order of ImageAlign: "left" is entry 2, IMAGEALIGN_LEFT.
constexpr const char* kImageAlignNames[] = {"above", "below", "left", "right"};

// A resource id as a list entry: 0 and -1 as they are, a known id as its
// resource; false for an id that names no resource.
bool ResourceEntry(CTitleData* title, int32_t id, CRes** out) {
  *out = nullptr;
  return SetFieldFromId(title, id, *out);
}

// x goes to the low half and y to the high half, so (3, 5) becomes 0x00050003. Each keeps its low
// 16 bits; -1 is held as 0xFFFF.
uint32_t PackPoint(int32_t x, int32_t y) { return uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16); }

// Appends for the attributes that are present: an element with neither leaves both lists as they
// were, and an id that names no resource adds no picture.
void ReadImageAttributes(CTitleData* title, const TiXmlElement* element, std::vector<CRes*>& images,
                         std::vector<uint32_t>& aligns) {
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "image")) {
      CRes* res = nullptr;
      if (ResourceEntry(title, XmlGetInt(a), &res)) images.push_back(res);
    } else if (XmlNameIs(a, "imagealign")) {
      aligns.push_back(uint32_t(RequireNameIndex(a, kImageAlignNames)));
    }
  }
}

}  // namespace

COldQuestion::COldQuestion(CTitleData* title, CBaseObject* parent, const WString& name)
    : CPlate(title, parent, TAG_QUST, name) {
  m_nInherit = INHERIT_NONE;
  // With the default type (true/false) and the default values 1 and 0, a new page is a true/false
  // question whose correct choice is "True".
  m_choiceTexts = {LoadResString(IDS_TRUE), LoadResString(IDS_FALSE)};
  ResetAnswer();
}

void COldQuestion::ResetAnswer() {
  m_strAnswer.Empty();
  m_answerValues.clear();
  // Other types keep the list empty. The count comes from the title's data, so it is capped before
  // memory is taken for it: 5000 choices give 1024 values.
  if (m_nQuestionType == OLDQUESTION_MATCHING || m_nQuestionType == OLDQUESTION_DRAGDROP)
    m_answerValues.assign(std::min<uint32_t>(m_nNumChoices, kMaxAnswerValues), uint32_t(-1));
  m_nAnswerState1 = 0;
  m_nAnswerState2 = 0;
  m_startTime = GetClock().Now();
}

// Also drops the defaults a new page starts with, which would otherwise stay in front of the
// entries read. Single fields and the learner's answer are not touched.
void COldQuestion::ClearLists() {
  m_feedbackMarks.clear();
  m_feedbackTexts.clear();
  m_choiceValues.clear();
  m_choiceTexts.clear();
  m_choiceImages.clear();
  m_choiceImageAligns.clear();
  m_choicePoints.clear();
  m_rightTexts.clear();
  m_rightImages.clear();
  m_rightImageAligns.clear();
}

void COldQuestion::CompleteTrueFalseTexts() {
  // Two or more texts are left alone. A single text "Yes" is kept as the first and gets "False" as
  // the second.
  if (m_nQuestionType != OLDQUESTION_TRUEFALSE || m_choiceTexts.size() >= 2) return;
  if (m_choiceTexts.empty()) m_choiceTexts.push_back(LoadResString(IDS_TRUE));
  m_choiceTexts.push_back(LoadResString(IDS_FALSE));
}

void COldQuestion::ReadXml(CTitleData* title, const TiXmlElement* element) {
  ClearLists();
  CPlate::ReadXml(title, element);

  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "questiontype")) {
      m_nQuestionType = RequireNameIndex(a, kOldQuestionTypeNames);
    } else if (XmlNameIs(a, "image")) {
      // The flag follows the presence of the attribute, even when its id names no resource and
      // m_pImage stays as it was.
      m_bHasImage = 1;
      CRes* res = nullptr;
      if (ResourceEntry(title, XmlGetInt(a), &res)) m_pImage = res;
    } else if (XmlNameIs(a, "imagealign")) {
      m_nImageAlign = RequireNameIndex(a, kImageAlignNames);
    } else if (XmlNameIs(a, "allowmultiple")) {
      m_bAllowMultiple = XmlGetBool(a);
    } else if (XmlNameIs(a, "gradeindividually")) {
      m_bGradeIndividually = XmlGetBool(a);
    }
  }

  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "actionitem")) {
      m_actionItem.ReadXml(title, c);
    } else if (XmlNameIs(c, "questiontext")) {
      m_strQuestionText = XmlGetText(c);
    } else if (XmlNameIs(c, "numchoices")) {
      m_nNumChoices = uint32_t(XmlGetInt(c));
    } else if (XmlNameIs(c, "maxlength")) {
      m_nMaxLength = uint32_t(XmlGetInt(c));
    } else if (XmlNameIs(c, "choice")) {
      ReadChoiceXml(title, c);
    } else if (XmlNameIs(c, "matchingpair")) {
      // The left column shares the lists of ordinary choices and the right column has its own, so
      // a pair is found again by its index in both.
      for (const TiXmlElement* side = c->FirstChildElement(); side; side = side->NextSiblingElement()) {
        if (XmlNameIs(side, "leftcolumn")) {
          ReadImageAttributes(title, side, m_choiceImages, m_choiceImageAligns);
          for (const TiXmlElement* d = side->FirstChildElement(); d; d = d->NextSiblingElement()) {
            if (XmlNameIs(d, "choicetext")) m_choiceTexts.push_back(XmlGetText(d));
            else if (XmlNameIs(d, "answer")) m_choiceValues.push_back(uint32_t(XmlGetInt(d)));
          }
        } else if (XmlNameIs(side, "rightcolumn")) {
          ReadImageAttributes(title, side, m_rightImages, m_rightImageAligns);
          for (const TiXmlElement* d = side->FirstChildElement(); d; d = d->NextSiblingElement())
            if (XmlNameIs(d, "choicetext")) m_rightTexts.push_back(XmlGetText(d));
        }
      }
    } else if (XmlNameIs(c, "feedbacktext")) {
      m_feedbackMarks.push_back(1);
      m_feedbackTexts.push_back(XmlGetText(c));
    } else if (XmlNameIs(c, "feedbackcorrect")) {
      // Correct feedback belongs in text 0 and incorrect feedback in text 1, whichever element
      // comes first. With the incorrect one first, text 0 is filled with an empty string that a
      // later correct one replaces. The two together add at most one mark.
      if (m_feedbackMarks.empty()) m_feedbackMarks.push_back(1);
      const WString text = XmlGetText(c);
      if (m_feedbackTexts.empty()) m_feedbackTexts.push_back(text);
      else m_feedbackTexts[0] = text;
    } else if (XmlNameIs(c, "feedbackincorrect")) {
      if (m_feedbackMarks.empty()) m_feedbackMarks.push_back(1);
      const WString text = XmlGetText(c);
      while (m_feedbackTexts.size() < 2) m_feedbackTexts.push_back(WString());
      m_feedbackTexts[1] = text;
    } else if (XmlNameIs(c, "answer")) {
      m_choiceTexts.push_back(XmlGetText(c));
    }
  }
  // Has to come after the children, since it counts the texts they added.
  CompleteTrueFalseTexts();
}

void COldQuestion::ReadChoiceXml(CTitleData* title, const TiXmlElement* element) {
  bool hasValue = false;
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "correctanswer")) {
      m_choiceValues.push_back(XmlGetBool(a) ? 1 : 0);
      hasValue = true;
    }
  }
  ReadImageAttributes(title, element, m_choiceImages, m_choiceImageAligns);
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "feedbacktext")) {
      // A choice's feedback goes into the same lists as the question's own, in document order.
      m_feedbackMarks.push_back(1);
      m_feedbackTexts.push_back(XmlGetText(c));
    } else if (XmlNameIs(c, "choicetext")) {
      m_choiceTexts.push_back(XmlGetText(c));
    } else if (XmlNameIs(c, "point")) {
      POINT pt{};
      XmlGetPoint(c, &pt);
      m_choicePoints.push_back(PackPoint(pt.x, pt.y));
    }
  }
  // The values stay in step with the choices.
  if (!hasValue) m_choiceValues.push_back(0);
}

// The order of the reads is the layout of the record: moving, adding or leaving out one shifts the
// fields behind it. The result is the number of bytes used.
uint32_t COldQuestion::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  ClearLists();
  CRecordReader r(file, length);
  r.Part([&](uint32_t part) { return CPlate::ReadBinary(title, file, part); });

  // A count, then that many values. HasMore also ends the loop with the record, so a count larger
  // than the data left does not run on.
  auto words = [&](std::vector<uint32_t>& list) {
    uint32_t count = 0;
    if (!r.U32(count)) return;
    for (uint32_t i = 0; i < count && r.HasMore(); ++i) {
      uint32_t value = 0;
      r.U32(value);
      list.push_back(value);
    }
  };
  // Returns false when there is no count to read, which is how the end of a short record is
  // noticed below.
  auto texts = [&](WStringArray& list) {
    uint32_t count = 0;
    if (!r.U32(count)) return false;
    for (uint32_t i = 0; i < count && r.HasMore(); ++i) {
      WString text;
      r.String(text);
      list.push_back(text);
    }
    return true;
  };
  auto resources = [&](std::vector<CRes*>& list) {
    uint32_t count = 0;
    if (!r.U32(count)) return;
    for (uint32_t i = 0; i < count && r.HasMore(); ++i) {
      int32_t id = 0;
      r.I32(id);
      CRes* res = nullptr;
      // An id that names no resource is skipped, so the list can end up shorter than its count.
      if (ResourceEntry(title, id, &res)) list.push_back(res);
    }
  };

  r.I32(m_nStoredValue);
  // The item reads from the file itself and not through the reader, so the length it returns has
  // to be added to the reader's count.
  if (r.HasMore()) r.Add(m_actionItem.ReadBinary(title, file));
  r.I32(m_nQuestionType);
  r.String(m_strQuestionText);
  r.I32(m_bHasImage);
  int32_t id = 0;
  if (r.I32(id)) {
    CRes* res = nullptr;
    if (ResourceEntry(title, id, &res)) m_pImage = res;
  }
  r.I32(m_nImageAlign);
  r.U32(m_nNumChoices);
  r.U32(m_nMaxLength);
  r.I32(m_bAllowMultiple);
  words(m_feedbackMarks);
  texts(m_feedbackTexts);
  words(m_choiceValues);
  // The record ended before the choice texts: the fields read so far stand and the lists after
  // this point stay empty.
  if (!texts(m_choiceTexts)) return r.Consumed();
  // A pair of texts that both say "true" counts as no texts. Once cleared, they are filled with
  // the proper "True" and "False"; left in place, they would pass as a complete pair.
  if (m_nQuestionType == OLDQUESTION_TRUEFALSE && m_choiceTexts.size() == 2 && m_choiceTexts[0] == u"true" &&
      m_choiceTexts[1] == u"true")
    m_choiceTexts.clear();
  CompleteTrueFalseTexts();
  // Needs the question type and the number of choices, both read above.
  ResetAnswer();
  resources(m_choiceImages);
  words(m_choiceImageAligns);
  uint32_t count = 0;
  if (r.U32(count)) {
    for (uint32_t i = 0; i < count && r.HasMore(); ++i) {
      POINT pt{};
      r.Point(pt);
      m_choicePoints.push_back(PackPoint(pt.x, pt.y));
    }
  }
  texts(m_rightTexts);
  resources(m_rightImages);
  words(m_rightImageAligns);
  r.I32(m_bGradeIndividually);
  return r.Consumed();
}

// The page's pictures need no step here, as they became pointers while being read.
void COldQuestion::ResolveReferences(CTitleData* title) {
  CBaseObject* root = title ? title->m_pRoot : nullptr;
  m_actionItem.ResolveTargetObject(root);
  m_actionItem.ResolveSubTarget(root);
}

// The page does not own the pictures it points to, so each pointer to a removed one must be
// cleared here. A new pointer field needs its own line.
void COldQuestion::DropReferences(const RemovedObjectSet& removed) {
  m_actionItem.DropReferences(removed);
  DropIfRemoved(m_pImage, removed);
  // Choice pictures keep their places: a removed one becomes none.
  for (CRes*& image : m_choiceImages) DropIfRemoved(image, removed);
  for (CRes*& image : m_rightImages) DropIfRemoved(image, removed);
  CPlate::DropReferences(removed);
}
