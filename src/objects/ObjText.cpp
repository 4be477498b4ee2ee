/*
 * Loads a text object, links it to the rest of the title, and answers questions about its area and
 * its words. After either reader has filled the content, actions and references, ResolveReferences
 * finds the targets and brings the three into agreement. The geometry methods share one inset,
 * made of border, margin and outline, so that clipping and wrapping use the same text area.
 * GetPlainText works on a converted copy and leaves the stored content as it is.
 */
#include "objects/ObjText.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/BinaryFile.h"
#include "common/StringIds.h"
#include "common/XmlReaders.h"
#include "model/PageRuntimeServices.h"
#include "model/Plate.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"
#include "objects/ActionItemReading.h"
#include "objects/GroupObject.h"
#include "platform/gfx/DC.h"
#include "platform/richtext/RtfReader.h"
#include "platform/sys/StringTable.h"
#include "platform/text/Codec.h"

namespace {

// Cuts an RTF text after the group that the first byte opens (and after a
// CR and an LF that directly follow it). Braces escaped with '\' do not
// count.
void CutAfterOutermostGroup(CUString& text) {
  const char* s = text.GetBytes();
  const int length = text.GetLength();
  // The level starts at 1 for the brace at byte 0, which the loop skips. The caller therefore has
  // to make sure that the text begins with a group.
  int level = 1;
  for (int i = 1; i < length; ++i) {
    if (s[i - 1] == '\\') continue;
    if (s[i] == '{') {
      ++level;
    } else if (s[i] == '}' && --level == 0) {
      // For "{\rtf1 a}", CR, LF and "xyz", the end moves past the CR and the LF, and "xyz" is cut
      // off. A text whose first group never closes is left whole.
      int end = i + 1;
      if (end < length && s[end] == '\r') ++end;
      if (end < length && s[end] == '\n') ++end;
      if (end < length) text = text.Left(end);
      return;
    }
  }
}

}  // namespace

CObjText::CObjText(CTitleData* title, CBaseObject* parent, const WString& name)
    : CCWObject(title, parent, CONTENT_TEXT, nullptr, name), m_strPublishLang(LoadResString(IDS_INHERIT)) {}

bool CObjText::IsRtfText(const char* bytes, int length) {
  return length > 5 && bytes && std::string_view(bytes, 5) == "{\\rtf";
}

// ---- Readers ----

namespace {

// Whether `text` is ASCII without CR and LF, eight bytes a step.
bool PlainAscii(std::string_view text) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  // Nonzero when some byte of v is zero: subtracting 1 from a zero byte sets its high bit, and ~v
  // discards bytes that had that bit already. XOR with a word full of line feeds turns each LF
  // into such a zero byte, so one test covers eight characters.
  const auto hasZero = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  size_t i = 0;
  // i never passes the size, so the unsigned subtraction cannot wrap round.
  for (; text.size() - i >= 8; i += 8) {
    uint64_t w;
    // Copied rather than read through a cast pointer, since the text may start at any address.
    std::memcpy(&w, text.data() + i, 8);
    if ((w & kHigh) | hasZero(w ^ (kOnes * '\n')) | hasZero(w ^ (kOnes * '\r'))) return false;
  }
  // The last bytes, up to seven, that do not fill a word.
  for (; i < text.size(); ++i)
    if (text[i] == '\n' || text[i] == '\r' || static_cast<unsigned char>(text[i]) >= 0x80) return false;
  return true;
}

// The text of an "rtf" element that is ASCII (as RTF is), straight from its
// bytes to what reading it as Unicode comes to: the first of two line feeds
// in a row is read as CR, then every CR LF and lone LF is made CR LF. False
// for any other text, read the long way.
bool ReadAsciiRtf(const TiXmlElement* element, CUString& out) {
  const TiXmlNode* first = element->FirstChild();
  const TiXmlText* text = first ? first->ToText() : nullptr;
  // An element without children counts as empty text; one whose first child is something else goes
  // the long way.
  if (first && !text) return false;
  const std::string_view in = text ? std::string_view(text->Value()) : std::string_view();
  // The result can be twice as long as the input, and its length still has to fit an int.
  if (in.size() > size_t(INT32_MAX) / 2) return false;
  const size_t n = in.size();
  // Without line ends and other than ASCII (the common case) the bytes are
  // what reading them comes to.
  if (PlainAscii(in)) {
    out.SetBytes(text ? text->Value() : "");
    return true;
  }
  // The character read at i: CR for the first of two line feeds.
  const auto read = [&](size_t i) { return in[i] == '\n' && i + 1 < n && in[i + 1] == '\n' ? '\r' : in[i]; };
  // Room for the worst case, in which each byte is a lone LF and becomes two, plus the final zero.
  std::string bytes(2 * n + 1, '\0');
  char* to = bytes.data();
  for (size_t i = 0; i < n; ++i) {
    const char c = in[i];
    // Giving up halfway is harmless to the caller: `out` is not written until the whole text has
    // been converted.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    if (c != '\n' && c != '\r') {
      *to++ = c;
      continue;
    }
    // For "a", LF, LF, "b" the first LF reads as CR and the second as LF, so the pair comes out as
    // one CR LF. Three line feeds come out as CR CR LF.
    const char r = read(i);
    if (r == '\n' || (i + 1 < n && read(i + 1) == '\n')) {
      // CR LF, or a lone LF.
      *to++ = '\r';
      *to++ = '\n';
      // The CR has used up the line feed after it; without this step that LF would be written
      // again as a line end of its own.
      if (r == '\r') ++i;
    } else {
      *to++ = r;
    }
  }
  *to = '\0';
  out.SetBytes(bytes.c_str());
  return true;
}

}  // namespace

void CObjText::ReadXmlText(CTitleData* title, const TiXmlElement* element) {
  CCWObject::ReadXml(title, element);

  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "publishasimage")) {
      m_bPublishAsImage = XmlGetBool(a);
    } else if (XmlNameIs(a, "outline")) {
      m_bOutline = XmlGetBool(a);
    } else if (XmlNameIs(a, "dynamictext")) {
      m_bDynamicText = XmlGetBool(a);
    } else if (XmlNameIs(a, "labelobject")) {
      m_nLabelObjectId = XmlGetInt(a);
    } else if (XmlNameIs(a, "wrapobjects") || XmlNameIs(a, "verticalscroll")) {
      // Both values act: true sets the bit and false clears it, leaving the other flags alone.
      const uint32_t bit = XmlNameIs(a, "wrapobjects") ? TEXTFLAG_WRAPOBJECTS : TEXTFLAG_VERTICALSCROLL;
      if (XmlGetBool(a)) m_nTextFlags |= bit;
      else m_nTextFlags &= ~bit;
    } else if (XmlNameIs(a, "defaulttext")) {
      static constexpr std::pair<const char16_t*, uint32_t> kStyles[] = {{u"normal", TEXTFLAG_NORMAL},
                                                                         {u"bullet", TEXTFLAG_BULLET},
                                                                         {u"number", TEXTFLAG_NUMBER},
                                                                         {u"title", TEXTFLAG_TITLE},
                                                                         {u"subtitle", TEXTFLAG_SUBTITLE}};
      const WString value = XmlGetText(a);
      // Clearing the whole group first leaves at most one default style set; an unknown value
      // leaves none. The border type below works the same way.
      m_nTextFlags &= ~TEXTFLAG_DEFAULTTEXTMASK;
      for (const auto& [name, bit] : kStyles)
        if (value.EqualsNoCase(name)) m_nTextFlags |= bit;
    } else if (XmlNameIs(a, "bordertype")) {
      const WString value = XmlGetText(a);
      m_nTextFlags &= ~TEXTFLAG_BORDERMASK;
      if (value.EqualsNoCase(u"cutout")) m_nTextFlags |= TEXTFLAG_BORDERCUTOUT;
      else if (value.EqualsNoCase(u"ridge")) m_nTextFlags |= TEXTFLAG_BORDERRIDGE;
    } else if (XmlNameIs(a, "textblocktype")) {
      const WString value = XmlGetText(a);
      // "heading3" shifts the first heading bit by 2 and sets 0x40000.
      for (int level = 1; level <= 6; ++level)
        if (value.EqualsNoCase(WString::Format(u"heading%d", level).view()))
          m_nTextFlags |= TEXTFLAG_HEADING1 << (level - 1);
    }
  }

  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "rtf")) {
      if (!ReadAsciiRtf(c, m_strText)) {
        m_strText.SetWide(XmlGetText(c).view());
        // Existing pairs are first folded to LF; otherwise the next step would turn CR LF into CR
        // CR LF.
        m_strText.Replace("\r\n", "\n");
        m_strText.Replace("\n", "\r\n");
      }
    } else if (XmlNameIs(c, "bgcolor")) {
      m_crBackground = XmlGetColor(c);
    } else if (XmlNameIs(c, "bordercolor")) {
      m_crBorder = XmlGetColor(c);
    } else if (XmlNameIs(c, "outlinecolor")) {
      m_crOutline = XmlGetColor(c);
    } else if (XmlNameIs(c, "bordersize")) {
      m_nBorderSize = XmlGetInt(c);
    } else if (XmlNameIs(c, "marginsize")) {
      m_nMarginSize = XmlGetInt(c);
    } else if (XmlNameIs(c, "textpublishlang")) {
      m_strPublishLang = XmlGetText(c);
    } else if (XmlNameIs(c, "reference")) {
      auto reference = std::make_unique<CReference>(title);
      reference->ReadXml(title, c);
      // Added after reading, so that a reader that throws leaves no half-filled entry in the list.
      m_references.push_back(std::move(reference));
    } else if (XmlNameIs(c, "actionitem")) {
      auto item = std::make_unique<CActionItem>();
      ReadActionItemXml(*item, title, c);
      m_actions.push_back(std::move(item));
    }
  }
}

uint32_t CObjText::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  // A record that ends with the base part is accepted, and the text keeps its defaults.
  if (!r.Part([&](uint32_t part) { return CCWObject::ReadBinary(title, file, part); }) || !r.HasMore())
    return r.Consumed();

  // Cutting relies on the first byte opening a group, hence the RTF test before it. Plain text
  // stays as read.
  if (r.ByteString(m_strText) && IsRtfText(m_strText)) CutAfterOutermostGroup(m_strText);
  r.U32(m_crBackground);
  uint32_t count = 0;
  if (r.U32(count)) {
    // The count comes from the file, so the loop also stops when the record has no more bytes.
    for (uint32_t i = 0; i < count && r.HasMore(); ++i) {
      auto reference = std::make_unique<CReference>(title);
      // The reference reads from the file directly; adding its byte count keeps the record's
      // position right for the fields that follow.
      r.Add(reference->ReadBinary(file));
      m_references.push_back(std::move(reference));
    }
  }
  count = 0;
  if (r.U32(count)) {
    for (uint32_t i = 0; i < count && r.HasMore(); ++i) {
      auto item = std::make_unique<CActionItem>();
      r.Add(ReadActionItemBinary(*item, title, file));
      m_actions.push_back(std::move(item));
    }
  }
  // These fields follow the two lists in the record's own order, which must be kept.
  r.I32(m_bPublishAsImage);
  r.U32(m_crBorder);
  r.U32(m_nTextFlags);
  r.I32(m_nBorderSize);
  r.U32(m_crOutline);
  r.I32(m_bOutline);
  r.I32(m_nMarginSize);
  r.I32(m_nLabelObjectId);
  r.I32(m_bDynamicText);
  return r.Consumed();
}

// ---- References ----

void CObjText::ResolveReferences(CTitleData* title) {
  CBaseObject* root = title ? title->m_pRoot : nullptr;
  // Targets are searched from the root of the title, so the object tree has to be loaded before
  // this runs.
  for (auto& item : m_actions) {
    item->ResolveTargetObject(root);
    item->ResolveSubTarget(root);
  }
  // Without a title the content counts as a recent version, and no old links are converted.
  const int32_t version = title ? title->m_nVersion : 12;
  // Converting comes first so that the repair also checks the new links and their actions. Actions
  // added here miss the loop above; the conversion looks up their target objects itself.
  if (version < 3) ConvertOldLinks(title);
  RepairLinks(title);
  // A title of version 5, for example, leaves the label pointer alone, while version 0 is treated
  // like the versions after 8.
  if (version == 0 || version > 8) m_pLabelObject = FindObjectOrNone(title, m_nLabelObjectId);
}

void CObjText::DropReferences(const RemovedObjectSet& removed) {
  for (auto& item : m_actions) item->DropReferences(removed);
  // The label would otherwise point at a deleted object.
  if (m_pLabelObject && removed.count(m_pLabelObject)) m_pLabelObject = nullptr;
  CCWObject::DropReferences(removed);
}

void CObjText::PropagateLastUpdated(uint32_t time, CBaseObject* target) {
  for (const auto& item : m_actions) {
    // Without the test for a null target, an action that has no target object would match it and
    // take the new time.
    if (target && (item->m_pTargetObject == target || item->m_pSubTarget == target))
      m_nLastUpdated = std::max(m_nLastUpdated, time);
  }
  CCWObject::PropagateLastUpdated(time, target);
}

// Gives the first match or null. The list keeps ownership, so the pointer is dead once the action
// is removed.
CActionItem* CObjText::FindAction(int32_t id) const {
  for (const auto& item : m_actions)
    if (item->m_nItemId == id) return item.get();
  return nullptr;
}

CReference* CObjText::FindReference(int32_t number) const {
  for (const auto& reference : m_references)
    if (reference->m_nId == number) return reference.get();
  return nullptr;
}

void CObjText::RemoveAction(int32_t id) {
  // Takes out one entry, the first with this id; an unknown id changes nothing.
  auto it = std::find_if(m_actions.begin(), m_actions.end(), [id](const auto& i) { return i->m_nItemId == id; });
  if (it != m_actions.end()) m_actions.erase(it);
}

void CObjText::RemoveReference(int32_t number) {
  auto it =
      std::find_if(m_references.begin(), m_references.end(), [number](const auto& r) { return r->m_nId == number; });
  if (it != m_references.end()) m_references.erase(it);
}

// ---- Geometry ----

int32_t CObjText::GetFrameInset() const { return WrapAdd(WrapAdd(m_nBorderSize, m_nMarginSize), m_bOutline ? 1 : 0); }

void CObjText::GetInnerRect(RECT* rc) const {
  // With a border of 2, a margin of 3 and an outline the inset is 6, so an object of 100 by 50
  // gives 6, 6, 94, 44. An object smaller than twice the inset gives a right edge left of the left
  // edge.
  const int32_t inset = GetFrameInset();
  *rc = RECT{inset, inset, WrapSub(m_nWidth, inset), WrapSub(m_nHeight, inset)};
}

bool CObjText::ClipToVisiblePart(DC& dc, int x, int y, CCWObject* embedded) const {
  RECT object;
  embedded->GetRect(&object, nullptr);
  RECT inner;
  GetInnerRect(&inner);
  // The overlap of both rectangles. If it equals the object's own, the object lies fully inside
  // and the clip is not touched.
  RECT cut{std::max(object.left, inner.left), std::max(object.top, inner.top), std::min(object.right, inner.right),
           std::min(object.bottom, inner.bottom)};
  if (cut.left == object.left && cut.top == object.top && cut.right == object.right && cut.bottom == object.bottom)
    return false;
  // Shifts the overlap from where the object is stored to where it is drawn: stored at left 10 and
  // drawn at x 110, a part from 10 to 60 is clipped to 110 to 160.
  const int32_t dx = WrapSub(x, object.left);
  const int32_t dy = WrapSub(y, object.top);
  dc.IntersectClipRect(WrapAdd(cut.left, dx), WrapAdd(cut.top, dy), WrapAdd(cut.right, dx), WrapAdd(cut.bottom, dy));
  return true;
}

void CObjText::CollectWrapRects(CBaseObject* object, const PlaceObjectFrameFn& placeFrame,
                                const std::vector<CBaseObject*>* pageObjects, std::vector<CBaseObject*>* placed) {
  auto* text = dynamic_cast<CObjText*>(object);
  // Objects of other kinds are simply passed over, so callers may offer any object.
  if (!text || text->m_nType != TAG_CWOB || text->m_nContentKind != CONTENT_TEXT) return;
  if (!(text->m_nTextFlags & TEXTFLAG_WRAPOBJECTS) || !pageObjects) return;

  // The area uses the coordinates of GetRect, as the other objects do below; GetInnerRect would
  // give it relative to the text.
  const int32_t inset = text->GetFrameInset();
  RECT area;
  text->GetRect(&area, nullptr);
  area.left = WrapAdd(area.left, inset);
  area.top = WrapAdd(area.top, inset);
  area.right = WrapSub(area.right, inset);
  area.bottom = WrapSub(area.bottom, inset);

  // Position in the list decides what lies above: objects after the text do, unless an on-top flag
  // says otherwise.
  bool pastText = false;
  for (CBaseObject* o : *pageObjects) {
    if (o == text) {
      pastText = true;
      continue;
    }
    if (!o || IsGroupTag(o->m_nType)) continue;
    // An object whose parent is itself a content object is not a separate obstacle.
    if (o->m_pParent && o->m_pParent->m_nType == TAG_CWOB) continue;
    auto* other = dynamic_cast<CCWObject*>(o);
    if (!other) continue;
    // A later object is above unless the text alone is on top; an earlier one is above just when
    // it alone is on top.
    const bool above = pastText ? (!text->m_bOnTop || other->m_bOnTop) : (other->m_bOnTop && !text->m_bOnTop);
    if (!above) continue;
    RECT rc;
    other->GetRect(&rc, nullptr);
    RECT overlap;
    if (!IntersectRect(&overlap, rc, area)) continue;
    // Both outputs are optional and independent: without a callback the overlapping objects are
    // still collected.
    if (placeFrame)
      placeFrame(other->m_nId, WrapSub(WrapSub(overlap.left, area.left), inset),
                 WrapSub(WrapSub(overlap.top, area.top), inset), WrapSub(overlap.right, overlap.left),
                 WrapSub(overlap.bottom, overlap.top));
    if (placed) placed->push_back(other);
  }
}

// ---- Plain text ----

void CObjText::GetPlainText(WString& out) const {
  // The words through the rich-text reader; stored text that is not RTF is
  // taken as it is. A final line break goes.
  const char* bytes = m_strText.GetBytes();
  const std::string_view stored = bytes ? std::string_view(bytes) : std::string_view();
  std::u16string plain = RtfReader::IsRtf(stored) ? RtfReader::Read(stored).GetPlainText() : Utf8ToUtf16(stored);
  // Removes up to two line end characters, so "a" with CR LF becomes "a". One character always
  // stays, so a text of just CR LF keeps its CR.
  for (int i = 0; i < 2 && plain.size() >= 2 && (plain.back() == u'\r' || plain.back() == u'\n'); ++i) plain.pop_back();
  out = WString(std::move(plain));

  // Groups that hold an action link. An occurrence without a '{' before it
  // is removed from the occurrence itself, so that every round removes it.
  for (int at = out.Find(u"##Action "); at >= 0; at = out.Find(u"##Action ")) {
    // Walks back to the nearest opening brace: in x{"##Action 5"}y the whole group goes and "xy"
    // remains.
    int start = at;
    while (start >= 0 && out[start] != u'{') --start;
    if (start < 0) start = at;
    const int close = out.Find(u'}', at);
    // Without a closing brace everything to the end of the text is removed.
    const int end = close < 0 ? out.GetLength() : close + 1;
    // The cut covers at least the first character of the match, so the text shrinks in each round
    // and the loop ends.
    out = out.Left(start) + out.Mid(end);
  }
  out.Remove(char16_t(24));
}
