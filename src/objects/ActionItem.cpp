/*
 * Reads one action item from XML or a legacy record, works out which object it acts on, and keeps
 * its pointers in step with the object tree. Reading stores object ids and clears the matching
 * pointers, while resources and variables are looked up at once through the title. The owner
 * afterwards calls ResolveTargetObject and ResolveSubTarget with the root of the tree, and
 * DropReferences when objects are removed. Kind and target steer the rest: they decide whether the
 * second id names a variable or an object, which fields a position or size fills, and whether
 * there is a target object at all.
 */
#include "objects/ActionItem.h"

#include <tinyxml.h>

#include <cstring>
#include <iterator>

#include "common/BinaryFile.h"
#include "common/NameTable.h"
#include "common/XmlReaders.h"
#include "model/Plate.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/CWObject.h"
#include "objects/ObjFormBase.h"

namespace {

// "actiontaken": the index minus 1 is the kind.
constexpr const char* kKindNames[] = {
    "none",           "goto",
    "play",           "stop",
    "show",           "hide",
    "mailto",         "launch",
    "exit",           "changecontents",
    "toggleplay",     "toggleshow",
    "modifyvariable", "submit",
    "submitform",     "resetform",
    "submittest",     "canceltest",
    "print",          "displaymsg",
    "resettest",      "resetvars",
    "rungroup",       "moveto",
    "sizeto",         "processquestion",
    "resetquestion",  "flashcommand",
    "stepprogress",   "setprogress",
    "pause",          "muteFLVmedia",
    "unmuteFLVmedia", "setcharacterpose",
    "runjavascript",  "launchattach",
    "tincan",         "setcomplstatus",
};
// Indexes 0 to 37 less 1 give the kinds -1 to 36. Only the count is checked, so two swapped names
// would still compile and load as each other's kind.
static_assert(std::size(kKindNames) == 38);

// "target": only the first 22 names are compared; the last one is never
// recognised.
constexpr const char* kTargetNames[] = {
    "nextpage", "prevpage", "nextchapter", "prevchapter", "nextsection", "prevsection", "chapsectpage",  "url",
    "title",    "object",   "firstpage",   "variable",    "back",        "custommsg",   "standardmsg",   "currpage",
    "thisobj",  "thispage", "thissect",    "thischap",    "thistsect",   "thistest",    "nextreference",
};
// Index 21, "thistest", is the last one compared.
constexpr size_t kComparedTargetNames = 22;

// The index is stored as the command, so the order must follow FlashCommand: "getvariable" at 5 is
// the FLASHCMD_GETVARIABLE that ReadXml tests for.
constexpr const char* kFlashCommandNames[] = {
    "gotoframe",   "gotonextframe", "gotoprevframe", "gotolabel", "setvariable",
    "getvariable", "play",          "stop",          "pause",     "callfunction",
};

// The index goes into m_nParam1 and must match CompletionStatus.
constexpr const char* kCompletionStatusNames[] = {"notstarted", "inprogress", "completed"};

// The index is stored as m_nModifyOp, whose default 0 is therefore "set".
constexpr const char* kModifyOpNames[] = {"set",    "add",   "subtract",  "multiply",
                                          "divide", "round", "rounddown", "setempty"};

// In the order of CharacterPose; a pose name missing here leaves the field unchanged instead of
// failing.
constexpr const char* kCharacterPoseNames[] = {
    "armscrossed",
    "happy",
    "oksign",
    "pointingdownleft",
    "pointingdownright",
    "pointingmiddleleft",
    "pointingmiddleright",
    "pointingupleft",
    "pointingupright",
    "sad",
    "thinking",
    "thumbsdown",
    "thumbsup",
    "waving",
    "writing",
};

// Children whose presence sets a bit of the item flags.
struct FlagElement {
  const char* name;
  uint32_t flag;
};
constexpr FlagElement kFlagElements[] = {
    {"noscrollbars", ITEMFLAG_NOSCROLLBARS}, {"nomenubar", ITEMFLAG_NOMENUBAR},
    {"notoolbar", ITEMFLAG_NOTOOLBAR},       {"noresize", ITEMFLAG_NORESIZE},
    {"nostatus", ITEMFLAG_NOSTATUS},         {"nolocation", ITEMFLAG_NOLOCATION},
    {"web20popup", ITEMFLAG_WEB20POPUP},     {"usepublishpopupoption", ITEMFLAG_USEPUBLISHPOPUP},
};

// 0 to 11 pass; anything else becomes 11, so -1 gives the top value and not 0.
int32_t ClampSpeed(int32_t speed) { return speed > 11 || speed < 0 ? 11 : speed; }
// 0 to 10 pass; anything else becomes 1, the field's default.
int32_t ClampEffect(int32_t effect) { return effect > 10 || effect < 0 ? 1 : effect; }

CBaseObject* FindObject(CBaseObject* root, int32_t id) {
  // The root is missing when an owner resolves without a title; the result is then none.
  if (IsNoneId(id) || !root) return nullptr;
  return root->FindById(id);
}

}  // namespace

// The pointers are borrowed: nothing they point to is freed here, and copies of an item share the
// same objects.
CActionItem::~CActionItem() = default;

// Pointers are compared by address and ids as well, so an item differs from its own copy once only
// one of them has been resolved. A new field has to be added here by hand.
bool CActionItem::operator==(const CActionItem& o) const {
  return m_nKind == o.m_nKind && m_nTarget == o.m_nTarget && m_nCommand == o.m_nCommand &&
         m_nTargetObjectId == o.m_nTargetObjectId && m_pTargetObject == o.m_pTargetObject &&
         m_strTargetString == o.m_strTargetString && m_pTargetResource == o.m_pTargetResource &&
         m_pTargetVariable == o.m_pTargetVariable && m_conditions == o.m_conditions && m_nModifyOp == o.m_nModifyOp &&
         m_nSubTargetId == o.m_nSubTargetId && m_pSubTarget == o.m_pSubTarget &&
         m_pSubTargetVariable == o.m_pSubTargetVariable && m_nParam1 == o.m_nParam1 && m_nParam2 == o.m_nParam2 &&
         m_nSpeed == o.m_nSpeed && m_nEffect == o.m_nEffect && m_strName == o.m_strName && m_strValue == o.m_strValue &&
         m_strRandom1 == o.m_strRandom1 && m_strRandom2 == o.m_strRandom2 && m_nRunFlags == o.m_nRunFlags &&
         m_pRunData == o.m_pRunData && m_bNewWindow == o.m_bNewWindow && m_strWindowName == o.m_strWindowName &&
         m_nWindowWidth == o.m_nWindowWidth && m_nWindowHeight == o.m_nWindowHeight && m_nWindowX == o.m_nWindowX &&
         m_nWindowY == o.m_nWindowY && m_nItemId == o.m_nItemId && m_nItemFlags == o.m_nItemFlags &&
         m_nCharacterPose == o.m_nCharacterPose;
}

// The answer depends on kind and target, so it holds for the second id only after both have been
// read.
bool CActionItem::HasVariableSubTarget() const {
  return m_nTarget == TARGET_VARIABLE || m_nKind == ACTION_MOVETO || m_nKind == ACTION_SIZETO ||
         m_nKind == ACTION_FLASHCOMMAND || m_nKind == ACTION_MUTEFLVMEDIA || m_nKind == ACTION_UNMUTEFLVMEDIA;
}

void CActionItem::ReadXml(CTitleData* title, const TiXmlElement* element) {
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "actiontaken")) {
      m_nKind = RequireNameIndex(a, kKindNames) - 1;
      // A displaymsg item without a target attribute thus shows a standard message; a target
      // attribute that follows this one can still replace the choice.
      if (m_nKind == ACTION_DISPLAYMSG && m_nTarget != TARGET_CUSTOMMSG) m_nTarget = TARGET_STANDARDMSG;
    } else if (XmlNameIs(a, "target")) {
      if (std::strcmp(a->Value(), "undefined") == 0) {
        m_nTarget = TARGET_THISOBJ;
      } else {
        // An unknown name leaves the target as it was, while an unknown actiontaken throws.
        const int32_t i = FindNameIndex(a->Value(), std::span(kTargetNames, kComparedTargetNames));
        if (i >= 0) m_nTarget = i;
      }
    } else if (XmlNameIs(a, "targetobject")) {
      m_nTargetObjectId = XmlGetInt(a);
      // The old pointer belongs to the old id; it stays empty until ResolveTargetObject runs.
      m_pTargetObject = nullptr;
    } else if (XmlNameIs(a, "targetres")) {
      SetFieldFromId(title, XmlGetInt(a), m_pTargetResource);
    } else if (XmlNameIs(a, "targetvariable")) {
      SetFieldFromId(title, XmlGetInt(a), m_pTargetVariable);
    } else if (XmlNameIs(a, "command")) {
      m_nCommand = RequireNameIndex(a, kFlashCommandNames);
    } else if (XmlNameIs(a, "status")) {
      m_nParam1 = RequireNameIndex(a, kCompletionStatusNames);
    } else if (XmlNameIs(a, "characterpose")) {
      const int32_t i = FindNameIndex(a->Value(), kCharacterPoseNames);
      if (i >= 0) m_nCharacterPose = i;
    } else if (XmlNameIs(a, "modvariable")) {
      m_nModifyOp = RequireNameIndex(a, kModifyOpNames);
    } else if (XmlNameIs(a, "newwindow")) {
      m_bNewWindow = XmlGetBool(a) ? 1 : 0;
    } else if (XmlNameIs(a, "id")) {
      m_nItemId = XmlGetInt(a);
    } else if (XmlNameIs(a, "attachedfile")) {
      if (XmlGetBool(a)) m_nItemFlags |= ITEMFLAG_ATTACHEDFILE;
    } else if (XmlNameIs(a, "usepercentage")) {
      if (XmlGetBool(a)) m_nItemFlags |= ITEMFLAG_USEPERCENTAGE;
    } else if (XmlNameIs(a, "flshresponse")) {
      if (XmlGetBool(a)) m_nItemFlags |= ITEMFLAG_FLSHRESPONSE;
    }
  }

  // The second object is read once kind and target are known.
  if (const TiXmlAttribute* a = XmlFindAttribute(element, "subtargetobject")) {
    // One id, two meanings: 12 on a moveto item is looked up here as a variable, while 12 on a
    // show item waits for ResolveSubTarget to find the object. Both pointers are cleared so that
    // none is left over from an earlier id.
    m_nSubTargetId = XmlGetInt(a);
    m_pSubTarget = nullptr;
    m_pSubTargetVariable = nullptr;
    if (HasVariableSubTarget() && !IsNoneId(m_nSubTargetId) && title)
      m_pSubTargetVariable = title->FindVariableById(m_nSubTargetId);
  }

  // The bounds may come in any order, so they are collected here and joined after the loop.
  WString boundA, boundB, boundC, boundD;
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "targetstring")) {
      m_strTargetString = XmlGetText(c);
      // XML does not predefine this entity, so it is replaced by hand.
      m_strTargetString.Replace(u"&tab;", u"\t");
    } else if (XmlNameIs(c, "conditionlist")) {
      m_conditions.ReadXml(title, c);
    } else if (XmlNameIs(c, "windowname")) {
      m_strWindowName = XmlGetText(c);
    } else if (XmlNameIs(c, "windowwidth")) {
      m_nWindowWidth = XmlGetInt(c);
    } else if (XmlNameIs(c, "windowheight")) {
      m_nWindowHeight = XmlGetInt(c);
    } else if (XmlNameIs(c, "windowposx")) {
      m_nWindowX = XmlGetInt(c);
    } else if (XmlNameIs(c, "windowposy")) {
      m_nWindowY = XmlGetInt(c);
    } else if (XmlNameIs(c, "name")) {
      m_strName = XmlGetText(c);
    } else if (XmlNameIs(c, "value")) {
      // For the other kinds the element is skipped.
      if (m_nKind != ACTION_FLASHCOMMAND) continue;
      WString text = XmlGetText(c);
      // The text then renames the title's own variable, which other items may share. The pointer
      // can be null or the -1 marker, so it must be checked before it is used.
      if (m_nCommand == FLASHCMD_GETVARIABLE && title && title->IsKnownVariable(m_pTargetVariable, true))
        m_pTargetVariable->m_strName = text;
      m_strValue = text;
    } else if (XmlNameIs(c, "possize")) {
      POINT pt{m_nParam1, m_nParam2};
      SIZE size{m_nParam1, m_nParam2};
      XmlGetPointSize(c, &pt, &size);
      // The kind is already known because attributes are read before children. Kinds other than
      // these two drop the values.
      if (m_nKind == ACTION_MOVETO) {
        m_nParam1 = pt.x;
        m_nParam2 = pt.y;
      } else if (m_nKind == ACTION_SIZETO) {
        m_nParam1 = size.cx;
        m_nParam2 = size.cy;
      }
    } else if (XmlNameIs(c, "randval1") || XmlNameIs(c, "randval2")) {
      WString text = XmlGetText(c);
      WString probe = text;
      const bool first = XmlNameIs(c, "randval1");
      (first ? m_strRandom1 : m_strRandom2) = text;
      // A text that is already a random expression stays as stored and does not serve as a bound.
      if (!IsRandExpression(probe)) (first ? boundA : boundB) = text;
    } else if (XmlNameIs(c, "randval3")) {
      boundC = XmlGetText(c);
    } else if (XmlNameIs(c, "randval4")) {
      boundD = XmlGetText(c);
    } else if (XmlNameIs(c, "setprogressto")) {
      m_nParam1 = XmlGetInt(c);
    } else if (XmlNameIs(c, "tospeed")) {
      m_nSpeed = ClampSpeed(XmlGetInt(c));
    } else if (XmlNameIs(c, "effect")) {
      m_nEffect = ClampEffect(XmlGetInt(c));
    } else {
      // Only the element's presence counts, not its text, and bits are added but not cleared.
      for (const FlagElement& f : kFlagElements)
        if (XmlNameIs(c, f.name)) m_nItemFlags |= f.flag;
    }
  }

  // With randval1 "1" and randval2 "6" the first string becomes "RAND(1,6)" and the second stays
  // "6", unless randval3 and randval4 are both present: "10" and "20" make it "RAND(10,20)".
  if (!boundA.IsEmpty() && !boundB.IsEmpty()) m_strRandom1 = u"RAND(" + boundA + u"," + boundB + u")";
  if (!boundC.IsEmpty() && !boundD.IsEmpty()) m_strRandom2 = u"RAND(" + boundC + u"," + boundD + u")";

  // Done after the loops because the kind and the attached file attribute may come in either
  // order. The bit is removed since the new kind already says it.
  if (m_nKind == ACTION_LAUNCH && (m_nItemFlags & ITEMFLAG_ATTACHEDFILE)) {
    m_nKind = ACTION_LAUNCHATTACH;
    m_nItemFlags &= ~ITEMFLAG_ATTACHEDFILE;
  }
  // On an exit item bit 0x8 says that the page's exit actions have run; a
  // popup option of the file must not say so (the legacy reader clears the
  // flags of exit items too).
  if (m_nKind == ACTION_EXIT) m_nItemFlags = 0;
}

uint32_t CActionItem::ReadBinary(CTitleData* title, CBinaryFile& file) {
  uint32_t total = 0;
  {
    // The size of the record is not known yet, so its length word gets a reader of its own.
    CRecordReader head(file, 4);
    head.U32(total);
  }
  // The length includes its own word, so 4 or less means that no fields follow; the word itself is
  // still reported as consumed.
  if (total <= 4) return 4;
  // The last argument counts the length word as already read: a total of 40 leaves 36 bytes of
  // fields.
  CRecordReader r(file, total, 4);
  r.I32(m_nKind);
  r.I32(m_nTarget);
  if (r.I32(m_nTargetObjectId)) m_pTargetObject = nullptr;
  r.String(m_strTargetString);
  int32_t id = 0;
  // The variable id is used for several fields, so each result must be tested: past the end of the
  // record it still holds the previous field's id.
  if (r.I32(id)) SetFieldFromId(title, id, m_pTargetResource);
  r.I32(m_bNewWindow);
  r.I32(m_nItemId);
  if (r.I32(id)) SetFieldFromId(title, id, m_pTargetVariable);
  // The conditions read from the file themselves, so their bytes are added to the count by hand.
  if (r.HasMore()) r.Add(m_conditions.ReadBinary(title, file));
  r.I32(m_nModifyOp);
  if (r.I32(id)) {
    // Kind and target come earlier in the record, so it is already settled whether this id names a
    // variable.
    m_nSubTargetId = id;
    m_pSubTarget = nullptr;
    m_pSubTargetVariable = nullptr;
    if (HasVariableSubTarget() && !IsNoneId(id) && title) m_pSubTargetVariable = title->FindVariableById(id);
  }
  r.String(m_strWindowName);
  r.I32(m_nWindowWidth);
  r.I32(m_nWindowHeight);
  r.I32(m_nWindowX);
  r.I32(m_nWindowY);
  // In version 10, bit 0x100 on an item that is not a launch means the publish popup option: flags
  // of 0x101 become 0x801.
  if (r.U32(m_nItemFlags)) {
    if ((m_nItemFlags & ITEMFLAG_ATTACHEDFILE) && m_nKind != ACTION_LAUNCH && title && title->m_nVersion == 10)
      m_nItemFlags = (m_nItemFlags & ~ITEMFLAG_ATTACHEDFILE) | ITEMFLAG_USEPUBLISHPOPUP;
    if (m_nKind == ACTION_EXIT) m_nItemFlags = 0;
  }
  r.I32(m_nParam1);
  r.I32(m_nParam2);
  int32_t word = 0;
  // One word with two meanings: the speed for moveto and sizeto, the command for the other kinds.
  if (r.I32(word)) {
    if (m_nKind == ACTION_MOVETO || m_nKind == ACTION_SIZETO) m_nSpeed = ClampSpeed(word);
    else m_nCommand = word;
  }
  r.String(m_strName);
  r.String(m_strValue);
  r.String(m_strRandom1);
  r.String(m_strRandom2);
  // A record of a newer layout may hold more than these fields: the next
  // record begins after the whole of this one.
  if (r.Consumed() < total) {
    file.Seek(int64_t(total - r.Consumed()), CBinaryFile::kCurrent);
    // The answer matches the place the file now stands at, which the owner's own count relies on.
    return total;
  }
  return r.Consumed();
}

// Kinds not listed count as acting on an object, so a new kind without one must be added to the
// list.
bool CActionItem::HasTargetObject() const {
  switch (m_nKind) {
    case ACTION_NONE:
    case ACTION_EXIT:
    case ACTION_RUNJAVASCRIPT:
    case ACTION_MAILTO:
    case ACTION_LAUNCH:
    case ACTION_MODIFYVARIABLE:
    case ACTION_SUBMIT:
    case ACTION_RESETVARS:
    case ACTION_PRINT:
    case ACTION_MUTEFLVMEDIA:
    case ACTION_UNMUTEFLVMEDIA:
      return false;
    case ACTION_DISPLAYMSG:
      // A custom message is itself an object; a standard one is only text.
      return m_nTarget != TARGET_STANDARDMSG;
    case ACTION_GOTO:
      // A goto to thispage or thissect answers false here; ResolveRelativeTarget finds those
      // containers without asking this method.
      return m_nTarget == TARGET_THISOBJ || m_nTarget == TARGET_CHAPSECTPAGE;
    default:
      return true;
  }
}

// The relative targets are searched from the owner upwards, except thispage, which is simply the
// page passed in.
CBaseObject* CActionItem::GetTargetObject(CBaseObject* owner, CPlate* page) const {
  if (!HasTargetObject()) return nullptr;
  switch (m_nTarget) {
    case TARGET_THISPAGE:
      return page;
    case TARGET_THISSECT:
      return CPlate::FindAncestorOfKind(owner, TAG_SECT);
    case TARGET_THISCHAP:
      return CPlate::FindAncestorOfKind(owner, TAG_CHAP);
    case TARGET_THISTSECT:
      return CPlate::FindAncestorOfKind(owner, TAG_TSEC);
    case TARGET_THISTEST:
      return CPlate::FindAncestorOfKind(owner, TAG_TEST);
    case TARGET_THISOBJ:
      // Applies only to an action directly under a content object; for other owners there is no
      // such object.
      if (owner && owner->GetType() == TAG_ACTN && owner->GetParent() && owner->GetParent()->GetType() == TAG_CWOB)
        return owner->GetParent();
      return nullptr;
    default:
      // Empty until ResolveTargetObject has run.
      return m_pTargetObject;
  }
}

CPlate* CActionItem::ResolveRelativeTarget(CBaseObject* object) const {
  switch (m_nTarget) {
    case TARGET_THISPAGE:
      // Unlike GetTargetObject, which is handed the page, this finds it from the object upwards.
      if (CPlate* page = CPlate::FindAncestorOfKind(object, TAG_PAGE)) return page;
      return CPlate::FindAncestorOfKind(object, TAG_TRST);
    case TARGET_THISSECT:
      return CPlate::FindAncestorOfKind(object, TAG_SECT);
    case TARGET_THISCHAP:
      return CPlate::FindAncestorOfKind(object, TAG_CHAP);
    case TARGET_THISTSECT:
      return CPlate::FindAncestorOfKind(object, TAG_TSEC);
    case TARGET_THISTEST:
      return CPlate::FindAncestorOfKind(object, TAG_TEST);
    default:
      return nullptr;
  }
}

void CActionItem::ResolveTargetObject(CBaseObject* root) {
  // An id of none leaves the pointer alone, while an id that is not found clears it.
  if (!IsNoneId(m_nTargetObjectId)) m_pTargetObject = FindObject(root, m_nTargetObjectId);
}

void CActionItem::ResolveSubTarget(CBaseObject* root) {
  // A variable's id must not be looked up among the objects, where it could match an unrelated
  // one.
  if (!HasVariableSubTarget() && !IsNoneId(m_nSubTargetId)) m_pSubTarget = FindObject(root, m_nSubTargetId);
}

// Must run before the removed objects are used again through this item. Only pointers are cleared;
// the ids stay, so resolving again would repeat the search.
void CActionItem::DropReferences(const RemovedObjectSet& removed) {
  if (m_pTargetObject && removed.count(m_pTargetObject)) m_pTargetObject = nullptr;
  if (m_pSubTarget && removed.count(m_pSubTarget)) m_pSubTarget = nullptr;
  if (m_pSubTargetVariable && removed.count(m_pSubTargetVariable)) m_pSubTargetVariable = nullptr;
  if (m_pTargetVariable && removed.count(m_pTargetVariable)) m_pTargetVariable = nullptr;
  DropIfRemoved(m_pTargetResource, removed);
  m_conditions.DropReferences(removed);
}

bool CActionItem::CanChangeContents(CBaseObject* object) {
  if (!object || object->GetType() != TAG_CWOB) return false;
  auto* content = dynamic_cast<CCWObject*>(object);
  // The type tag alone is not enough: the object must also really be of the content class.
  if (!content || content->UsesStreamUrl()) return false;
  switch (content->m_nContentKind) {
    case CONTENT_IMAGE:
    case CONTENT_ANIMIMAGE:
    case CONTENT_VIDEO:
    case CONTENT_AUDIO:
    case CONTENT_DOCUMENT:
      return true;
    default:
      return false;
  }
}

bool CActionItem::AcceptsValueText(CBaseObject* object) {
  if (!object) return false;
  // A radio group takes the value for its buttons, which is why the last test below refuses a
  // radio button inside one.
  if (object->GetType() == TAG_OQST || object->GetType() == TAG_RGRP) return true;
  auto* content = object->GetType() == TAG_CWOB ? dynamic_cast<CCWObject*>(object) : nullptr;
  if (!content) return false;
  if (content->m_nContentKind == CONTENT_TEXT) return true;
  if (content->m_nContentKind != CONTENT_FORMBASE) return false;
  const CBaseObject* parent = object->GetParent();
  // A radio button under another kind of parent, or under none, does accept text.
  return !(object->GetKind() == FIELD_RADO && parent && parent->GetType() == TAG_RGRP);
}

void CActionItem::MakeCustomMessage(int32_t objectId) {
  m_nKind = ACTION_DISPLAYMSG;
  m_nTarget = TARGET_CUSTOMMSG;
  // Only the id is set; the pointer keeps its former value until ResolveTargetObject runs.
  m_nTargetObjectId = objectId;
  m_bNewWindow = 1;
}

// The other fields, such as an earlier object id or window setting, are left as they are.
void CActionItem::MakeStandardMessage(const WString& text) {
  m_nKind = ACTION_DISPLAYMSG;
  m_nTarget = TARGET_STANDARDMSG;
  m_strTargetString = text;
}

void CActionItem::MakeChangeContents(int32_t objectId) {
  m_nKind = ACTION_CHANGECONTENTS;
  m_nTarget = TARGET_OBJECT;
  // As with a custom message, the object still has to be resolved from this id.
  m_nTargetObjectId = objectId;
}
