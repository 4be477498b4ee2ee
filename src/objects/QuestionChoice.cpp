/*
 * Loads the choices of a question and ties them to page objects and drop zones. A read method
 * stores object ids and, for older drag-and-drop data, adds a zone to the question while the
 * choice keeps only the zone's index. ResolveReferences must follow, because it turns the ids into
 * pointers and gives such zones their final size from the dragged object. ResetState and
 * GetBoundingRect work from those pointers, so they come after it.
 */
#include "objects/QuestionChoice.h"

#include <tinyxml.h>

#include <algorithm>
#include <memory>

#include "common/BinaryFile.h"
#include "common/XmlReaders.h"
#include "model/Plate.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/ActionItemReading.h"
#include "objects/CWObject.h"
#include "objects/ObjText.h"
#include "objects/QuestionObject.h"
#include "platform/gfx/GfxDefs.h"

// ReadEnum returns the position in these tables as the stored code, so their order must match
// ChoiceType and NumberRelation.
const char16_t* const kChoiceTypeNames[4] = {u"invalid", u"choicepair", u"leftdistractor", u"rightdistractor"};
const char16_t* const kNumberRelationNames[9] = {u"invalid",          u"equalto",       u"betweenincluding",
                                                 u"betweenexcluding", u"greaterthan",   u"greaterthanequal",
                                                 u"lessthan",         u"lessthanequal", u"notequalto"};

namespace {

// Half of a size, rounded toward zero.
int32_t Half(int32_t v) { return v / 2; }

// Compares the whole text with each name and returns the index of the match, so "greaterthan"
// gives 4. Text that matches no name throws, with the attribute's name in the error.
int32_t ReadEnum(const TiXmlAttribute* a, const char16_t* const* names, size_t count, const char16_t* attribute) {
  const WString text = XmlGetText(a);
  for (size_t i = 0; i < count; ++i)
    if (text == names[i]) return int32_t(i);
  throw CXMLParsingError(XMLERROR_INVALIDDATA, attribute);
}

CCWObject* AsContent(CBaseObject* object) {
  return object && object->GetType() == TAG_CWOB ? static_cast<CCWObject*>(object) : nullptr;
}

// Null for a null object, another object type or content that is not text, so callers can test the
// result alone.
CObjText* AsText(CBaseObject* object) {
  CCWObject* content = AsContent(object);
  return content && content->GetKind() == CONTENT_TEXT ? dynamic_cast<CObjText*>(content) : nullptr;
}

// A drop zone of 20 x 20 around the point, named by its place in the
// question's list; its index becomes the choice's first accepting zone.
CQuestionDropZone* MakeZoneAt(CObjQuestion* question, const POINT& pt, std::vector<uint32_t>& zones) {
  // Taken before the zone is appended, so it is the index the new zone will have. The name counts
  // from one: the third zone has index 2 and is called "3".
  const uint32_t index = uint32_t(question->m_dropZones.size());
  // The sums are done in 64 bits so that a coordinate near the integer limits cannot overflow
  // before it is clamped.
  auto zone = std::make_unique<CQuestionDropZone>(ClampCoord(int64_t(pt.x) - 10), ClampCoord(int64_t(pt.y) - 10),
                                                  ClampCoord(int64_t(pt.x) + 10), ClampCoord(int64_t(pt.y) + 10),
                                                  WString::Format(u"%d", int(index + 1)));
  // The plain pointer has to be fetched before the move, which leaves the unique_ptr empty.
  CQuestionDropZone* made = zone.get();
  question->AppendDropZone(std::move(zone));
  zones.push_back(index);
  return made;
}

// A zone made around a point becomes width x height around that point.
// Stored sizes and places can be anything; sums are kept in range.
void SizeZone(CQuestionDropZone* zone, int32_t width, int32_t height) {
  // A missing width or height leaves the zone at its 20 x 20 size.
  if (!zone || width == 0 || height == 0) return;
  RECT& rc = zone->m_rect;
  // Adding 10 to the edge gets back to the point. For a point at x = 100 the left edge is 90; a
  // width of 50 gives 90 + 10 - 25 = 75, and the right edge becomes 125.
  rc.left = ClampCoord(int64_t(rc.left) + 10 - Half(width));
  rc.top = ClampCoord(int64_t(rc.top) + 10 - Half(height));
  // Measured from the new left edge, not from the centre, so an odd width is not shortened by the
  // rounding in Half.
  rc.right = ClampCoord(int64_t(rc.left) + width);
  rc.bottom = ClampCoord(int64_t(rc.top) + height);
}

POINT ClampPoint(POINT pt) { return POINT{ClampCoord(pt.x), ClampCoord(pt.y)}; }

void UnionWith(RECT& rc, bool& any, CBaseObject* object) {
  CCWObject* content = AsContent(object);
  if (!content) return;
  RECT r{};
  content->GetRect(&r, nullptr);
  // The first rectangle replaces rc instead of joining it; otherwise the initial zero rectangle
  // would stretch the union to the page origin.
  if (!any) {
    rc = r;
    any = true;
    return;
  }
  rc.left = std::min(rc.left, r.left);
  rc.top = std::min(rc.top, r.top);
  rc.right = std::max(rc.right, r.right);
  rc.bottom = std::max(rc.bottom, r.bottom);
}

}  // namespace

// Page object pointers and zone indexes are shared with the source, not duplicated. An existing
// target keeps its own answer links and display text. Fields are listed by hand, so a new stored
// field has to be added here to be copied.
CQuestionChoice& CQuestionChoice::operator=(const CQuestionChoice& other) {
  if (this == &other) return *this;
  m_nChoiceFlags = other.m_nChoiceFlags;
  m_strChoiceName = other.m_strChoiceName;
  m_nTextObjectId = other.m_nTextObjectId;
  m_pTextObject = other.m_pTextObject;
  m_nImageObjectId = other.m_nImageObjectId;
  m_pImageObject = other.m_pImageObject;
  m_nButtonObjectId = other.m_nButtonObjectId;
  m_pButtonObject = other.m_pButtonObject;
  m_possibleZones = other.m_possibleZones;
  m_nRightTextObjectId = other.m_nRightTextObjectId;
  m_pRightTextObject = other.m_pRightTextObject;
  m_nRightImageObjectId = other.m_nRightImageObjectId;
  m_pRightImageObject = other.m_pRightImageObject;
  m_nChoiceValue = other.m_nChoiceValue;
  m_nDropWidth = other.m_nDropWidth;
  m_nDropHeight = other.m_nDropHeight;
  m_nChoiceType = other.m_nChoiceType;
  m_strChoiceText = other.m_strChoiceText;
  m_strChoiceTextRight = other.m_strChoiceTextRight;
  m_nFeedbackMethod = other.m_nFeedbackMethod;
  m_choiceItem = other.m_choiceItem;
  m_rcPoint = other.m_rcPoint;
  m_nRelationship = other.m_nRelationship;
  m_pValueVar = other.m_pValueVar;
  m_pValue2Var = other.m_pValue2Var;
  return *this;
}

// Attributes are read before child elements because the choice type decides whether a point makes
// a drop zone. The feedback forms all write to the one m_choiceItem, so they are applied in
// document order.
void CQuestionChoice::ReadXml(CTitleData* title, CObjQuestion* question, const TiXmlElement* element) {
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "correctanswer")) {
      if (XmlGetBool(a)) m_nChoiceFlags |= CHOICEFLAG_CORRECT;
    } else if (XmlNameIs(a, "idtext")) {
      m_nTextObjectId = XmlGetInt(a);
    } else if (XmlNameIs(a, "idimage")) {
      m_nImageObjectId = XmlGetInt(a);
    } else if (XmlNameIs(a, "idbutton")) {
      m_nButtonObjectId = XmlGetInt(a);
    } else if (XmlNameIs(a, "idfeedback")) {
      m_nChoiceFlags |= CHOICEFLAG_ITEM;
      m_choiceItem.MakeCustomMessage(XmlGetInt(a));
    } else if (XmlNameIs(a, "textblockid")) {
      // Only the action and its target are set here; the new contents arrive later from the
      // "textblockmsg" child.
      m_nChoiceFlags |= CHOICEFLAG_ITEM;
      m_choiceItem.m_nKind = ACTION_CHANGECONTENTS;
      m_choiceItem.m_nTarget = TARGET_OBJECT;
      m_choiceItem.m_nTargetObjectId = XmlGetInt(a);
    } else if (XmlNameIs(a, "choicetype")) {
      m_nChoiceType = ReadEnum(a, kChoiceTypeNames, 4, u"choicetype");
    } else if (XmlNameIs(a, "relationshiptype")) {
      m_nRelationship = ReadEnum(a, kNumberRelationNames, 9, u"relationshiptype");
    } else if (XmlNameIs(a, "valuevar")) {
      SetFieldFromId(title, XmlGetInt(a), m_pValueVar);
    } else if (XmlNameIs(a, "value2var")) {
      SetFieldFromId(title, XmlGetInt(a), m_pValue2Var);
    } else if (XmlNameIs(a, "immediatefeedback")) {
      if (XmlGetBool(a)) m_nChoiceFlags |= CHOICEFLAG_IMMEDIATE;
    }
  }

  // Without a title the data counts as version 12, which turns off the conversion of points into
  // zones.
  const int32_t version = title ? title->m_nVersion : 12;
  // This also proves that question is not null, which MakeZoneAt relies on below.
  const bool oldDragDrop = question && question->m_nQuestionType == QTYPE_DRAGDROP && version < 12;
  bool pointSeen = false;
  CQuestionDropZone* zone = nullptr;
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "feedbacktext")) {
      m_nChoiceFlags |= CHOICEFLAG_ITEM;
      m_choiceItem.MakeStandardMessage(XmlGetText(c));
    } else if (XmlNameIs(c, "textblockmsg")) {
      m_nChoiceFlags |= CHOICEFLAG_ITEM;
      m_choiceItem.m_strTargetString = XmlGetText(c);
    } else if (XmlNameIs(c, "actionitem")) {
      m_nChoiceFlags |= CHOICEFLAG_ITEM;
      ReadActionItemXml(m_choiceItem, title, c);
    } else if (XmlNameIs(c, "feedbackmethod")) {
      // Any nonzero number is stored as FEEDBACKMETHOD_ACTION. Zero resets the method but leaves
      // an item flag set by another element.
      if (XmlGetInt(c) != 0) {
        m_nChoiceFlags |= CHOICEFLAG_ITEM;
        m_nFeedbackMethod = FEEDBACKMETHOD_ACTION;
      } else {
        m_nFeedbackMethod = FEEDBACKMETHOD_NONE;
      }
    } else if (XmlNameIs(c, "possiblecorrect")) {
      m_possibleZones.push_back(uint32_t(XmlGetInt(c)));
    } else if (XmlNameIs(c, "choicetext") || XmlNameIs(c, "dragitemname")) {
      m_strChoiceText = XmlGetText(c);
    } else if (XmlNameIs(c, "choicetextright")) {
      m_strChoiceTextRight = XmlGetText(c);
    } else if (XmlNameIs(c, "dropdistwidth")) {
      m_nDropWidth = XmlGetInt(c);
    } else if (XmlNameIs(c, "dropdistheight")) {
      m_nDropHeight = XmlGetInt(c);
    } else if (XmlNameIs(c, "point") || XmlNameIs(c, "centerpoint")) {
      POINT pt{};
      XmlGetPoint(c, &pt);
      pt = ClampPoint(pt);
      // Only the first point counts; later ones are ignored even when the first made no zone
      // because the choice is a left distractor.
      if (oldDragDrop && !pointSeen) {
        m_bCenterPoint = XmlNameIs(c, "centerpoint") ? 1 : 0;
        if (m_nChoiceType != CHOICE_LEFTDISTRACTOR) zone = MakeZoneAt(question, pt, m_possibleZones);
      }
      pointSeen = true;
    }
  }
  // Done after the loop because the width and height elements may come before or after the point.
  // With no zone made, nothing happens.
  SizeZone(zone, m_nDropWidth, m_nDropHeight);
}

// Each column element fills the ids of its own side. A pair without a "choicetype" attribute keeps
// the type it had, CHOICE_PAIR for a new choice.
void CQuestionChoice::ReadMatchingPairXml(CTitleData* title, const TiXmlElement* element) {
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
    if (XmlNameIs(a, "choicetype")) m_nChoiceType = ReadEnum(a, kChoiceTypeNames, 4, u"choicetype");
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    const bool left = XmlNameIs(c, "objleftcolumn");
    if (left || XmlNameIs(c, "objrightcolumn")) {
      for (const TiXmlAttribute* a = c->FirstAttribute(); a; a = a->Next()) {
        if (XmlNameIs(a, "idtext")) (left ? m_nTextObjectId : m_nRightTextObjectId) = XmlGetInt(a);
        else if (XmlNameIs(a, "idimage")) (left ? m_nImageObjectId : m_nRightImageObjectId) = XmlGetInt(a);
      }
    } else if (XmlNameIs(c, "dragitemname") || XmlNameIs(c, "choicetext")) {
      m_strChoiceText = XmlGetText(c);
    } else if (XmlNameIs(c, "choicetextright")) {
      m_strChoiceTextRight = XmlGetText(c);
    }
  }
}

// Reads one record that starts with its own size and returns how far the caller has advanced.
// Fields are taken strictly in stored order, even those this question type does not use, since
// each read moves on to the next field.
uint32_t CQuestionChoice::ReadBinary(CTitleData* title, CObjQuestion* question, CBinaryFile& file) {
  CRecordReader first(file, 4);
  uint32_t total = 0;
  first.U32(total);
  // The size includes its own four bytes, so a total of 4 or less means a record without fields.
  if (total <= 4) return 4;
  CRecordReader r(file, total, 4);
  r.U32(m_nChoiceFlags);
  WString feedback;
  if (r.String(feedback) && !feedback.IsEmpty()) {
    m_nChoiceFlags |= CHOICEFLAG_ITEM;
    m_choiceItem.MakeStandardMessage(feedback);
  }
  r.I32(m_nTextObjectId);
  r.I32(m_nImageObjectId);
  r.I32(m_nButtonObjectId);
  const bool dragDrop = question && question->m_nQuestionType == QTYPE_DRAGDROP;
  POINT pt{};
  const bool havePoint = r.Point(pt);
  pt = ClampPoint(pt);
  // Outside drag-and-drop the point becomes a 25 x 25 rectangle: x = 100 gives 88 to 113. A drag
  // item's point waits until its choice type is known.
  if (havePoint && !dragDrop && r.HasMore())
    m_rcPoint = RECT{ClampCoord(int64_t(pt.x) - 12), ClampCoord(int64_t(pt.y) - 12), ClampCoord(int64_t(pt.x) + 13),
                     ClampCoord(int64_t(pt.y) + 13)};
  r.I32(m_nRightTextObjectId);
  r.I32(m_nRightImageObjectId);
  r.String(m_strDisplayText);
  int32_t feedbackObject = 0;
  // Ids 0 and -1 mean no object. A real id is applied to the same m_choiceItem as the feedback
  // text above, and after it.
  if (r.I32(feedbackObject) && feedbackObject != 0 && feedbackObject != -1) {
    m_nChoiceFlags |= CHOICEFLAG_ITEM;
    m_choiceItem.MakeCustomMessage(feedbackObject);
  }
  CQuestionDropZone* zone = nullptr;
  // The type read stands first in the condition so that the field is consumed for every question
  // type; the later tests only decide whether a zone is made.
  if (r.I32(m_nChoiceType) && r.HasMore() && dragDrop && havePoint && m_nChoiceType != CHOICE_LEFTDISTRACTOR)
    zone = MakeZoneAt(question, pt, m_possibleZones);
  r.I32(m_nDropWidth);
  // The zone is sized only when the record goes on after the height; a record that ends there
  // keeps the 20 x 20 zone.
  if (r.I32(m_nDropHeight) && r.HasMore()) SizeZone(zone, m_nDropWidth, m_nDropHeight);
  r.String(m_strChoiceText);
  // A longer record of a newer title: the fields not known here are passed
  // over, so that the next record is read from its start.
  if (r.Consumed() < total && total - r.Consumed() <= file.GetRemaining()) {
    file.Seek(int64_t(total - r.Consumed()), CBinaryFile::kCurrent);
    return total;
  }
  return r.Consumed();
}

// Looks up every stored id and finishes what older titles need. Call it once after reading: the
// zone is enlarged in place, so a second call would enlarge it again.
void CQuestionChoice::ResolveReferences(CTitleData* title, CObjQuestion* question, int32_t questionType) {
  const int32_t version = title ? title->m_nVersion : 12;
  m_pTextObject = FindObjectOrNone(title, m_nTextObjectId);
  m_pImageObject = FindObjectOrNone(title, m_nImageObjectId);

  // The dragged object's size is not known while reading, so the zone made around the point is
  // enlarged here. The image is measured in preference to the text.
  if (questionType == QTYPE_DRAGDROP && version < 12 && question && !m_possibleZones.empty()) {
    CCWObject* dragged = AsContent(m_pImageObject ? m_pImageObject : m_pTextObject);
    CQuestionDropZone* zone = question->GetDropZone(m_possibleZones.front());
    if (dragged && zone) {
      const int32_t w = dragged->GetWidth();
      const int32_t h = dragged->GetHeight();
      RECT& rc = zone->m_rect;
      // Here the point is the item's centre, so the zone grows on both sides: 90 to 110 with an
      // item 40 wide becomes 70 to 130, still centred on 100.
      if (!m_pImageObject || (version >= 1 && version <= 10) || m_bCenterPoint) {
        rc.left = ClampCoord(int64_t(rc.left) - Half(w));
        rc.top = ClampCoord(int64_t(rc.top) - Half(h));
        rc.right = ClampCoord(int64_t(rc.right) + Half(w));
        rc.bottom = ClampCoord(int64_t(rc.bottom) + Half(h));
      } else {
        // Here the point is the item's top left corner, so only the far edges move: 90 to 110
        // becomes 90 to 150, centred on 120, the middle of an item 40 wide placed at 100.
        rc.right = ClampCoord(int64_t(rc.right) + w);
        rc.bottom = ClampCoord(int64_t(rc.bottom) + h);
      }
    }
  }

  m_pButtonObject = FindObjectOrNone(title, m_nButtonObjectId);
  // For versions 1 to 8 the text object is given the choice's button as its label, so the button
  // has to be looked up first. If no button is found, the label pointer becomes null.
  if (version >= 1 && version <= 8 && m_pTextObject &&
      (questionType == QTYPE_TRUEFALSE || questionType == QTYPE_MULTCHOICE || questionType == QTYPE_HOTSPOT ||
       questionType == QTYPE_LIKERT || questionType == QTYPE_ORDINAL)) {
    if (CObjText* text = AsText(m_pTextObject)) {
      text->m_pLabelObject = m_pButtonObject;
      text->m_nLabelObjectId = m_nButtonObjectId;
    }
  }

  m_pRightTextObject = FindObjectOrNone(title, m_nRightTextObjectId);
  m_pRightImageObject = FindObjectOrNone(title, m_nRightImageObjectId);
  if (m_choiceItem.m_nKind != ACTION_NONE)
    m_choiceItem.m_pTargetObject = FindObjectOrNone(title, m_choiceItem.m_nTargetObjectId);
}

// Clears only this choice's side of each link. Partners keep their pointers until they are reset
// too, and the occupant recorded in a drop zone is not touched.
void CQuestionChoice::ResetState() {
  m_pPendingPartner = nullptr;
  m_pMatchedPartner = nullptr;
  m_pMatchedBy = nullptr;
  m_pDroppedZone = nullptr;
  // The current words of a text object win over the stored choice text. With neither, the display
  // text stays as it was, for example as read from a binary record.
  if (m_pTextObject) {
    if (CObjText* text = AsText(m_pTextObject)) {
      text->GetPlainText(m_strDisplayText);
      return;
    }
  }
  if (!m_strChoiceText.IsEmpty()) m_strDisplayText = m_strChoiceText;
}

// Joins the rectangles of the objects that exist in the chosen column; the button belongs to the
// left one. With no objects the result is the grown zero rectangle, -2 to 2 both ways, not an
// empty one.
void CQuestionChoice::GetBoundingRect(RECT* rc, bool rightColumn) const {
  RECT r{};
  bool any = false;
  if (rightColumn) {
    UnionWith(r, any, m_pRightTextObject);
    UnionWith(r, any, m_pRightImageObject);
  } else {
    UnionWith(r, any, m_pTextObject);
    UnionWith(r, any, m_pImageObject);
    UnionWith(r, any, m_pButtonObject);
  }
  *rc = RECT{ClampCoord(int64_t(r.left) - 2), ClampCoord(int64_t(r.top) - 2), ClampCoord(int64_t(r.right) + 2),
             ClampCoord(int64_t(r.bottom) + 2)};
}
