/*
 * Loads an action from XML or a legacy record, turns key names and pressed keys into key codes,
 * and looks after the object pointers of the action's two items. Reading leaves object targets as
 * ids; ResolveReferences turns them into pointers and needs the object tree in place, and
 * DropReferences clears them when objects are removed. ACTIONFLAG_ELSE joins the parts: reading
 * sets it, and time propagation and resolving look at the else item only while it is set.
 */
#include "objects/Action.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>

#include "common/BinaryFile.h"
#include "common/NameTable.h"
#include "common/XmlReaders.h"
#include "model/Plate.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"
#include "platform/ui/Input.h"
#include "platform/ui/Messages.h"

namespace {

// The index is stored as the trigger, so reordering the names changes what loaded titles do.
constexpr const char* kTriggerNames[] = {
    "mouseenter",   "mouseexit",  "mouseclick", "mousedoubleclick", "keystroke", "show",
    "doneplaying",  "anykey",     "hide",       "rightmouseclick",  "timer",     "page show",
    "selectchange", "swiperight", "swipeleft",
};

// Named keys: the name of the title file, its code and the virtual key that
// produces it.
struct NamedKey {
  const char16_t* name;
  int32_t code;
  uint32_t virtualKey;
};
// Both key lookups search this table, so a name and its key meet in one code: "f1" and virtual key
// 0x70 both give 160. Apart from space, the codes start at 160, above the range that
// KeyCodeFromVirtualKey passes through unchanged.
constexpr NamedKey kNamedKeys[] = {
    {u"f1", 160, 0x70},          {u"f2", 161, 0x71},         {u"f3", 162, 0x72},         {u"f4", 163, 0x73},
    {u"f5", 164, 0x74},          {u"f6", 165, 0x75},         {u"f7", 166, 0x76},         {u"f8", 167, 0x77},
    {u"f9", 168, 0x78},          {u"f10", 169, 0x79},        {u"f11", 170, 0x7A},        {u"f12", 171, 0x7B},
    {u"pageup", 172, 0x21},      {u"pagedown", 173, 0x22},   {u"end", 174, 0x23},        {u"home", 175, 0x24},
    {u"left", 176, 0x25},        {u"up", 177, 0x26},         {u"right", 178, 0x27},      {u"down", 179, 0x28},
    {u"insert", 181, 0x2D},      {u"delete", 182, 0x2E},     {u"back", 183, 0x08},       {u"return", 184, 0x0D},
    {u"escape", 185, 0x1B},      {u"tab", 224, 0x09},        {u"numpad0", 225, 0x60},    {u"numpad1", 226, 0x61},
    {u"numpad2", 227, 0x62},     {u"numpad3", 228, 0x63},    {u"numpad4", 229, 0x64},    {u"numpad5", 230, 0x65},
    {u"numpad6", 231, 0x66},     {u"numpad7", 232, 0x67},    {u"numpad8", 233, 0x68},    {u"numpad9", 234, 0x69},
    {u"numpad_mult", 235, 0x6A}, {u"numpad_add", 236, 0x6B}, {u"numpad_sub", 237, 0x6D}, {u"numpad_dec", 238, 0x6E},
    {u"numpad_div", 239, 0x6F},  {u"space", 32, 0x20},       {u"semicolon", 186, 0xBA},  {u"equals", 187, 0xBB},
    {u"comma", 188, 0xBC},       {u"hyphen", 189, 0xBD},     {u"period", 190, 0xBE},     {u"slash", 191, 0xBF},
    {u"accent", 192, 0xC0},      {u"leftbrace", 219, 0xDB},  {u"backslash", 220, 0xDC},  {u"rightbrace", 221, 0xDD},
    {u"apostrophe", 222, 0xDE},
};

// The high bit of a key state means "down" and makes the signed value negative.
bool IsDown(int virtualKey) { return ui::GetKeyState(virtualKey) < 0; }

// The last-updated time is a signed 32-bit number.
void RaiseTime(uint32_t& field, uint32_t time) {
  // Compared as signed, a field of 0xFFFFFFFF counts as -1 and is raised by a time of 5; an
  // unsigned comparison would keep it.
  if (int32_t(field) < int32_t(time)) field = time;
}

}  // namespace

CAction::CAction() : CBaseObject(nullptr, nullptr, TAG_ACTN, WString()) {}

// A null parent is tested before its type is read, and gives a mouse click.
CAction::CAction(CTitleData* title, CBaseObject* parent, const WString& name)
    : CBaseObject(title, parent, TAG_ACTN, name),
      m_nTrigger(parent && IsContainerTag(parent->m_nType) ? TRIGGER_SHOW : TRIGGER_MOUSECLICK) {}

bool CAction::IsStatusIndicator(const CBaseObject* object) {
  return object && (object->m_nFlags & OBJFLAG_STATUSINDICATOR) != 0;
}

// "f5" gives 164 and "a" gives 97; "f13" is not in the table, so it gives 102, the code of its
// "f".
int32_t CAction::KeyCodeFromName(const WString& name) {
  for (const NamedKey& key : kNamedKeys)
    if (name == key.name) return key.code;
  return name.IsEmpty() ? 0 : int32_t(name[0]);
}

// Both outputs are written even when the answer is false: the code is then 0, but the modifiers
// are still those held down.
bool CAction::KeyCodeFromVirtualKey(uint32_t virtualKey, int32_t* code, uint32_t* modifiers) {
  *code = 0;
  *modifiers = 0;
  if (IsDown(VK_CONTROL)) *modifiers |= KEYMOD_CTRL;
  if (IsDown(VK_SHIFT)) *modifiers |= KEYMOD_SHIFT;
  if (IsDown(VK_MENU)) *modifiers |= KEYMOD_ALT;
  // The table goes before the range test below, because many named keys lie inside that range:
  // left (0x25) must give 176, not 37.
  for (const NamedKey& key : kNamedKeys) {
    if (key.virtualKey == virtualKey) {
      *code = key.code;
      return true;
    }
  }
  // The Windows keys and the application key.
  if (virtualKey >= 0x5B && virtualKey <= 0x5D) return false;
  // Other keys in this range are their own code, so 0x41 gives 65.
  if (virtualKey >= 0x20 && virtualKey <= 0x80) {
    *code = int32_t(virtualKey);
    return true;
  }
  return false;
}

void CAction::ReadXml(CTitleData* title, const TiXmlElement* element) {
  // Cleared first because the attributes below only add bits; one that is false takes nothing
  // away.
  m_nModifiers = 0;
  CBaseObject::ReadXml(title, element);

  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "on")) {
      // This name is not in the table, so it must be caught before the lookup that rejects unknown
      // names.
      if (std::strcmp(a->Value(), "grouprun") == 0) m_nTrigger = TRIGGER_GROUPRUN;
      else m_nTrigger = RequireNameIndex(a, kTriggerNames);
    } else if (XmlNameIs(a, "key")) {
      const WString text = XmlGetText(a);
      // Without this check an empty name would pass as code 0.
      if (text.IsEmpty()) throw CXMLParsingError(XMLERROR_INVALIDDATA, u"key");
      m_nKey = KeyCodeFromName(text);
    } else if (XmlNameIs(a, "alt")) {
      if (XmlGetBool(a)) m_nModifiers |= KEYMOD_ALT;
    } else if (XmlNameIs(a, "ctl")) {
      if (XmlGetBool(a)) m_nModifiers |= KEYMOD_CTRL;
    } else if (XmlNameIs(a, "shift")) {
      if (XmlGetBool(a)) m_nModifiers |= KEYMOD_SHIFT;
    }
  }

  // Collected first and combined after the loop, so the order of the two elements does not matter:
  // 5 and 250 give 250, 5 and 0 give 5.
  int32_t delaySeconds = 0, delayMs = 0;
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "actionitem")) {
      m_thenItem.ReadXml(title, c);
      // Enabled conditions put the else item in use even when the file has no element for it.
      if (m_thenItem.m_conditions.IsEnabled()) m_nActionFlags |= ACTIONFLAG_ELSE;
    } else if (XmlNameIs(c, "elseactionitem")) {
      m_elseItem.ReadXml(title, c);
      m_nActionFlags |= ACTIONFLAG_ELSE;
    } else if (XmlNameIs(c, "delay")) {
      delaySeconds = XmlGetInt(c);
    } else if (XmlNameIs(c, "delayms")) {
      delayMs = XmlGetInt(c);
    } else if (XmlNameIs(c, "possize")) {
      POINT pt{m_thenItem.m_nParam1, m_thenItem.m_nParam2};
      SIZE size{m_thenItem.m_nParam1, m_thenItem.m_nParam2};
      XmlGetPointSize(c, &pt, &size);
      // The kind comes from the actionitem element, so that element has to precede this one; on a
      // new action the kind is still none and the values are dropped.
      if (m_thenItem.m_nKind == ACTION_MOVETO) {
        m_thenItem.m_nParam1 = pt.x;
        m_thenItem.m_nParam2 = pt.y;
      } else if (m_thenItem.m_nKind == ACTION_SIZETO) {
        m_thenItem.m_nParam1 = size.cx;
        m_thenItem.m_nParam2 = size.cy;
      }
    } else if (XmlNameIs(c, "timerinterval")) {
      m_nTimerInterval = uint32_t(XmlGetInt(c));
    }
  }
  // Both are taken as milliseconds.
  m_nDelay = delayMs != 0 ? delayMs : delaySeconds;
}

uint32_t CAction::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  r.Part([&](uint32_t part) { return CBaseObject::ReadBinary(title, file, part); });

  // Without a title the version counts as 0, which takes the longer layout and the delay in
  // seconds.
  const int32_t version = title ? title->m_nVersion : 0;
  // This layout holds the then item's fields directly, with no nested item record, else item,
  // timer interval or flags.
  if (version == 1) {
    r.I32(m_nTrigger);
    r.I32(m_thenItem.m_nKind);
    r.I32(m_thenItem.m_nTarget);
    r.I32(m_thenItem.m_nTargetObjectId);
    r.String(m_thenItem.m_strTargetString);
    r.I32(m_nDelay);
    r.I32(m_nKey);
    r.U32(m_nModifiers);
    int32_t id = 0;
    // -1 is kept as a marker pointer that must not be dereferenced; an id the title does not know
    // leaves the resource as it was.
    if (r.I32(id)) {
      if (id == 0) m_thenItem.m_pTargetResource = nullptr;
      else if (id == -1) m_thenItem.m_pTargetResource = MinusOnePtr<CRes>();
      else if (CRes* res = title ? title->FindResourceById(id) : nullptr) m_thenItem.m_pTargetResource = res;
    }
    r.I32(m_thenItem.m_bNewWindow);
    return r.Consumed();
  }

  // The calls follow the order of the file. A delay of 3 in version 6 becomes 3000, and 3000000 is
  // held at 2147483647 instead of wrapping.
  r.I32(m_nTrigger);
  // The item reads from the file itself, so its bytes must be added for the later HasMore and
  // Consumed to be right.
  if (r.HasMore()) r.Add(m_thenItem.ReadBinary(title, file));
  // Before version 7 the delay is stored in seconds.
  if (r.I32(m_nDelay) && version < 7)
    m_nDelay = int32_t(std::clamp<int64_t>(m_nDelay * int64_t(1000), INT32_MIN, INT32_MAX));
  r.I32(m_nKey);
  r.U32(m_nModifiers);
  r.U32(m_nTimerInterval);
  if (r.HasMore()) r.Add(m_elseItem.ReadBinary(title, file));
  // The flags come after the else item, which is therefore loaded whether or not it is in use.
  r.U32(m_nActionFlags);
  return r.Consumed();
}

void CAction::PropagateLastUpdated(uint32_t time, CBaseObject* object) {
  // Without this test a null object would match an item that has no second object.
  if (object) {
    auto touches = [&](const CActionItem& item) {
      // No page is passed, so a thispage target gives none and does not match.
      return item.GetTargetObject(this, nullptr) == object || item.m_pSubTarget == object;
    };
    if (touches(m_thenItem)) RaiseTime(m_nLastUpdated, time);
    if (HasElseItem() && touches(m_elseItem)) RaiseTime(m_nLastUpdated, time);
  }
  CBaseObject::PropagateLastUpdated(time, object);
}

void CAction::ResolveReferences(CTitleData* title) {
  CBaseObject* root = title ? title->m_pRoot : nullptr;
  auto resolve = [&](CActionItem& item) {
    // A thisobj target is worked out from the action's parent when asked for, not from an id.
    if (item.m_nTarget != TARGET_THISOBJ) item.ResolveTargetObject(root);
    item.ResolveSubTarget(root);
  };
  resolve(m_thenItem);
  m_thenItem.m_conditions.ResolveObjects(title);
  if (HasElseItem()) resolve(m_elseItem);
}

void CAction::DropReferences(const RemovedObjectSet& removed) {
  m_thenItem.DropReferences(removed);
  // Done whatever the flag says, since an else item not in use may still hold pointers from its
  // record.
  m_elseItem.DropReferences(removed);
  CBaseObject::DropReferences(removed);
}
