/*
 * Reads the containers of a title, from the title itself down to a page, out of XML or a legacy
 * record, and answers what applies to them. A property left at its inherit marker (mostly -1) is
 * looked up through ParentPlate until an enclosing container sets it, with a default at the end.
 * The objects shown on a page are gathered along the same chain, but there m_nInherit decides how
 * far up it goes. Excluded objects are read as ids, turned into pointers by ResolveExcludedObjects
 * once the tree can be searched, and then applied by RemoveExcludedObjects to a collected list.
 */
#include "model/Plate.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "common/BinaryFile.h"
#include "common/NameTable.h"
#include "common/XmlReaders.h"
#include "model/RecordReader.h"
#include "model/Res.h"
#include "model/TitleData.h"
#include "model/TitleNodes.h"

namespace {

// All bits set: the colour is left to the enclosing container. The getters pass over it, so it
// does not reach their callers as a colour.
constexpr COLORREF kInheritColor = COLORREF(-1);

// The whole name is zeroed first because the copy brings five characters and no terminator.
void SetArial(LOGFONTW& font) {
  std::memset(font.lfFaceName, 0, sizeof(font.lfFaceName));
  std::memcpy(font.lfFaceName, u"Arial", 5 * sizeof(char16_t));
}

// The container that encloses a container.
CPlate* ParentPlate(const CBaseObject* object) {
  // The cast relies on container tags being carried by CPlate objects alone. Null ends the walks
  // up the tree, be it for a missing parent or for one that is no container.
  CBaseObject* parent = object->m_pParent;
  return parent && IsContainerTag(parent->m_nType) ? static_cast<CPlate*>(parent) : nullptr;
}

// Index of `value` in `names`; throws naming the attribute when absent.
// A resource id as a field value: 0 and -1 stay, other ids name a resource;
// `found` is false when no resource has the id.
CRes* ResourceFromId(CTitleData* title, int32_t id, bool* found) {
  CRes* res = nullptr;
  *found = SetFieldFromId(title, id, res);
  return res;
}

// The containers that FindFirstPage searches and may fall back to; a child container with another
// tag is passed over there.
bool IsFirstPageContainer(ObjectTypeTag tag) {
  return tag == TAG_TSEC || tag == TAG_TITL || tag == TAG_FRAM || tag == TAG_CHAP || tag == TAG_SECT ||
         tag == TAG_TEST || tag == TAG_ASSU;
}

// Appends the wanted objects below `children` in document order, parents before their members.
// Tags not named here are neither added nor entered, so the pages inside a chapter do not end up
// among the chapter's own objects.
void CollectFrom(const std::vector<CBaseObject*>& children, std::vector<CBaseObject*>& list, uint32_t flags) {
  for (CBaseObject* child : children) {
    const ObjectTypeTag tag = child->m_nType;
    // A group that is left out takes everything inside it along, as the walk does not enter it.
    if (tag == TAG_TRQG) {
      const ITestNode* group = AsTestNode(child);
      if (group && group->IsLeftOut()) continue;
    }
    bool add = false;
    bool descend = false;
    // A TAG_CWOB directly inside another one is a member and is added on request, but the walk
    // goes through it either way: a form nested in it is still found without COLLECT_MEMBERS.
    if (tag == TAG_CWOB) {
      add = (flags & COLLECT_MEMBERS) || !(child->m_pParent && child->m_pParent->m_nType == TAG_CWOB);
      descend = true;
    } else if (tag == TAG_FORM || tag == TAG_RGRP || tag == TAG_OGRP || tag == TAG_TRQG) {
      add = true;
      descend = (flags & COLLECT_MEMBERS) != 0;
    } else if (tag == TAG_OQST) {
      // Questions are added unless COLLECT_NOQUESTIONS is set, and that flag also overrides
      // COLLECT_QUESTIONPARTS, so parts do not appear without their question.
      add = !(flags & COLLECT_NOQUESTIONS);
      descend = (flags & COLLECT_QUESTIONPARTS) && !(flags & COLLECT_NOQUESTIONS);
    }
    if (add) list.push_back(child);
    if (descend) CollectFrom(child->m_children, list, flags);
  }
}

// The enclosing containers come first, so the list runs from the outermost inherited objects to
// the page's own: for a page in a chapter, the title's, the chapter's, then the page's. A
// container with INHERIT_NONE cuts off everything above it.
void CollectPlate(CPlate* plate, CPlate* page, std::vector<CBaseObject*>& list, uint32_t flags) {
  if (CPlate* parent = ParentPlate(plate); parent && plate->m_nInherit != INHERIT_NONE)
    CollectPlate(parent, page, list, flags);
  // The flags are a copy for this level. Every level other than the page itself loses its
  // questions here, while the page keeps its own.
  if (plate != page && (flags & COLLECT_NOINHERITEDQUESTIONS)) flags |= COLLECT_NOQUESTIONS;
  CollectFrom(plate->ObjectChildren(), list, flags);
}

// Lists the object before its descendants, so an excluded object is followed by all of its
// members.
void AddSubtree(CBaseObject* object, std::vector<CBaseObject*>& out) {
  out.push_back(object);
  for (CBaseObject* child : object->m_children) AddSubtree(child, out);
}

constexpr uint32_t kLeft = FRAMESIDE_LEFT, kRight = FRAMESIDE_RIGHT, kTop = FRAMESIDE_TOP, kBottom = FRAMESIDE_BOTTOM;

// Row and column count within the outer table for Pane and within the nested table for NestedPane,
// so both kinds may carry the same position in one layout.
constexpr FramePaneCell Pane(uint32_t sides, int row, int column) { return {sides, false, row, column}; }
constexpr FramePaneCell NestedPane(uint32_t sides, int row, int column) { return {sides, true, row, column}; }

// The table below is constexpr, so more cells than FrameStyleLayout has room for stop the build
// instead of writing past the array.
constexpr FrameStyleLayout Layout(int rows, int columns, std::initializer_list<FramePaneCell> cells,
                                  uint32_t contentSides, uint32_t sideWidthSides, uint32_t sideHeightSides) {
  FrameStyleLayout l;
  l.rows = rows;
  l.columns = columns;
  for (const FramePaneCell& cell : cells) l.cells[l.cellCount++] = cell;
  l.contentSides = contentSides;
  l.sideWidthSides = sideWidthSides;
  l.sideHeightSides = sideHeightSides;
  return l;
}

// Places a second table in one cell of the outer one. For FRAMESTYLE_BANNERCONTENTMAIN the outer
// table has 2 rows and 1 column, and its cell at row 1, column 0 holds a nested table of 1 row and
// 2 columns for the left and right panes.
constexpr FrameStyleLayout Nesting(FrameStyleLayout l, int containerRow, int containerColumn, int nestedRows,
                                   int nestedColumns) {
  l.nests = true;
  l.containerRow = containerRow;
  l.containerColumn = containerColumn;
  l.nestedRows = nestedRows;
  l.nestedColumns = nestedColumns;
  return l;
}

// By frame style; FRAMESTYLE_NONE lays out nothing.
constexpr FrameStyleLayout kFrameStyleLayouts[] = {
    {},
    // FRAMESTYLE_CONTENTMAIN: contents left, content right.
    Layout(1, 2, {Pane(kLeft, 0, 0), Pane(kRight, 0, 1)}, kRight, kLeft, 0),
    // FRAMESTYLE_BANNERCONTENTMAIN: a banner on top; below it left and right.
    Nesting(Layout(2, 1, {Pane(kTop, 0, 0), NestedPane(kLeft, 0, 0), NestedPane(kRight, 0, 1)}, kRight | kBottom, kLeft,
                   kTop),
            1, 0, 1, 2),
    // FRAMESTYLE_HEADERMAIN: a header above the content.
    Layout(2, 1, {Pane(kTop, 0, 0), Pane(kBottom, 1, 0)}, kBottom, 0, kTop),
    // FRAMESTYLE_BANNERLOGOCONTENTMAIN: four corners, the content bottom right.
    Layout(2, 2,
           {Pane(kTop | kLeft, 0, 0), Pane(kTop | kRight, 0, 1), Pane(kBottom | kLeft, 1, 0),
            Pane(kBottom | kRight, 1, 1)},
           kRight | kBottom, kLeft, kTop),
    // FRAMESTYLE_FOOTERMAIN: a footer below the content.
    Layout(2, 1, {Pane(kTop, 0, 0), Pane(kBottom, 1, 0)}, kTop, 0, kBottom),
    // FRAMESTYLE_TOPBOTTOM
    Layout(2, 1, {Pane(kTop, 0, 0), Pane(kBottom, 1, 0)}, kBottom, 0, kTop),
    // FRAMESTYLE_LEFTRIGHT
    Layout(1, 2, {Pane(kLeft, 0, 0), Pane(kRight, 0, 1)}, kRight, kLeft, 0),
    // FRAMESTYLE_BANNERCONTENTMAIN2: a frame down the left; beside it top and right.
    Nesting(Layout(1, 2, {Pane(kLeft, 0, 0), NestedPane(kTop, 0, 0), NestedPane(kRight, 1, 0)}, kRight | kBottom, kLeft,
                   kTop),
            0, 1, 2, 1),
    // FRAMESTYLE_RIGHTCONTENTMAIN: the content left, another frame right.
    Layout(1, 2, {Pane(kLeft, 0, 0), Pane(kRight, 0, 1)}, kLeft, kRight, 0),
};
// The table is indexed by frame style, so a missing or surplus entry stops the build. The order of
// the entries is not checked and has to follow the constants.
static_assert(std::size(kFrameStyleLayouts) == FRAMESTYLE_RIGHTCONTENTMAIN + 1);

}  // namespace

// ReadBinary stores the style of a record unchecked, so the range is tested here; a negative or
// too large style gives null, as FRAMESTYLE_NONE does.
const FrameStyleLayout* FrameStyleLayoutOf(int32_t frameStyle) {
  if (frameStyle <= FRAMESTYLE_NONE || frameStyle > FRAMESTYLE_RIGHTCONTENTMAIN) return nullptr;
  return &kFrameStyleLayouts[frameStyle];
}

// The title ends the inheritance chain and therefore gets real values. A null picture or sound
// there means none, whereas -1 would mean inherited. Other containers start with a font height of
// -1, which GetFont takes as not set.
CPlate::CPlate(CTitleData* title, CBaseObject* parent, ObjectTypeTag tag, const WString& name)
    : CBaseObject(title, parent, tag, name) {
  if (tag == TAG_TITL) {
    m_crBackground = kDefaultBackColor;
    m_crLink = kDefaultLinkColor;
    m_crText = kDefaultTextColor;
    m_nWidth = kDefaultPageWidth;
    m_nHeight = kDefaultPageHeight;
    m_pBgImage = nullptr;
    m_pBgSound = nullptr;
    m_font.lfHeight = kDefaultFontHeight;
    m_font.lfWeight = FW_NORMAL;
    SetArial(m_font);
    m_nAlign = ALIGN_LEFT;
  } else {
    m_font.lfHeight = -1;
    m_transition.Set(-1, 0, 10, 0, 0, 0, 0, 0);
    // Stops the gathering of objects from the containers above; colours, font and size are still
    // inherited, as their getters do not look at m_nInherit.
    if (tag == TAG_FRAM) m_nInherit = INHERIT_NONE;
  }
}

// Excluded objects are held as ids until they are resolved and as pointers afterwards; the
// pointers are counted when there are any, else the ids. Each entry takes 4 bytes: two excluded
// objects and one support file give 168 + 12 = 180, plus the transition.
uint32_t CPlate::GetRecordSize() const {
  const size_t excluded = m_excluded.empty() ? m_excludedIds.size() : m_excluded.size();
  return 168 + uint32_t(4 * (excluded + m_supportFiles.size())) + m_transition.GetRecordSize();
}

// Attributes are read first, then child elements; names that match nothing are passed over. The
// frame sides are cleared at the start because each frame element below adds its bit to them.
void CPlate::ReadXml(CTitleData* title, const TiXmlElement* element) {
  m_nFrameSides = 0;
  CBaseObject::ReadXml(title, element);
  m_transition.ReadXml(title, element);

  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    bool found;
    if (XmlNameIs(a, "bgimage")) {
      // An id that names no resource leaves the field as it was, so the picture stays inherited or
      // preset.
      CRes* res = ResourceFromId(title, XmlGetInt(a), &found);
      if (found) m_pBgImage = res;
    } else if (XmlNameIs(a, "bgsound")) {
      CRes* res = ResourceFromId(title, XmlGetInt(a), &found);
      if (found) m_pBgSound = res;
    } else if (XmlNameIs(a, "inherit")) {
      m_nInherit = RequireNameIndex(a, {"all", "none", "some"});
    } else if (XmlNameIs(a, "center")) {
      m_nAlign = RequireNameIndex(a, {"default", "left", "center"});
    } else if (XmlNameIs(a, "framestyle")) {
      // The position of the name is the value stored, so this list has to keep the order of the
      // constants and of kFrameStyleLayouts: "headermain" gives 3, the entry of
      // FRAMESTYLE_HEADERMAIN.
      m_nFrameStyle =
          RequireNameIndex(a, {"none", "contentmain", "bannercontentmain", "headermain", "bannerlogocontentmain",
                               "footermain", "topbottom", "leftright", "bannercontentmain2", "rightcontentmain"});
    } else if (XmlNameIs(a, "thickframe")) {
      m_bThickFrame = XmlGetBool(a);
    } else if (XmlNameIs(a, "percentage")) {
      m_bPercentage = XmlGetBool(a);
    } else if (XmlNameIs(a, "use508options")) {
      if (XmlGetBool(a)) m_nPlateFlags |= PLATEFLAG_USE508;
    } else if (XmlNameIs(a, "includeintoc")) {
      // An explicit false clears the flag, while a missing attribute leaves it as it stood.
      if (XmlGetBool(a)) m_nPlateFlags |= PLATEFLAG_INCLUDEINTOC;
      else m_nPlateFlags &= ~PLATEFLAG_INCLUDEINTOC;
    }
  }

  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "bgcolor")) m_crBackground = XmlGetColor(c);
    else if (XmlNameIs(c, "textcolor")) m_crText = XmlGetColor(c);
    else if (XmlNameIs(c, "linkcolor")) m_crLink = XmlGetColor(c);
    else if (XmlNameIs(c, "width")) m_nWidth = ClampPageSide(XmlGetInt(c));
    else if (XmlNameIs(c, "height")) m_nHeight = ClampPageSide(XmlGetInt(c));
    else if (XmlNameIs(c, "rowheight")) m_nRowHeight = XmlGetInt(c);
    else if (XmlNameIs(c, "colwidth")) m_nColWidth = XmlGetInt(c);
    else if (XmlNameIs(c, "font")) XmlGetLogFont(c, &m_font);
    else if (XmlNameIs(c, "leftframe")) m_nFrameSides |= FRAMESIDE_LEFT;
    else if (XmlNameIs(c, "rightframe")) m_nFrameSides |= FRAMESIDE_RIGHT;
    else if (XmlNameIs(c, "topframe")) m_nFrameSides |= FRAMESIDE_TOP;
    else if (XmlNameIs(c, "bottomframe")) m_nFrameSides |= FRAMESIDE_BOTTOM;
    else if (XmlNameIs(c, "supportfile")) {
      // The first attribute is taken as the id whatever its name. An id of 0 or -1, or one without
      // a resource, adds nothing, so the list holds no null.
      if (const TiXmlAttribute* a = c->FirstAttribute()) {
        int32_t id = XmlGetInt(a);
        CRes* res = (id != 0 && id != -1 && title) ? title->FindResourceById(id) : nullptr;
        if (res) m_supportFiles.push_back(res);
      }
    } else if (XmlNameIs(c, "excluded")) {
      // Without a usable id the element is skipped.
      const TiXmlAttribute* a = XmlFindAttribute(c, "id");
      const int32_t id = a ? XmlGetInt(a) : 0;
      // Kept as an id, as the object it names may not have been read yet; ResolveExcludedObjects
      // looks it up later.
      if (id != 0) m_excludedIds.push_back(id);
    } else if (XmlNameIs(c, "custformelement")) {
      const TiXmlAttribute* kind = XmlFindAttribute(c, "formelemtype");
      if (!kind) continue;
      const bool radio = std::strcmp(kind->Value(), "radiobutton") == 0;
      if (!radio && std::strcmp(kind->Value(), "checkbox") != 0) continue;
      // The references choose the radio button or check box fields once, so that the loop below
      // serves both kinds.
      int32_t& custom = radio ? m_bCustomRadio : m_bCustomCheckBox;
      custom = 1;
      for (const TiXmlElement* s = c->FirstChildElement(); s; s = s->NextSiblingElement()) {
        const bool on = XmlNameIs(s, "onimage");
        if (!on && !XmlNameIs(s, "offimage")) continue;
        int32_t& predef =
            radio ? (on ? m_nRadioOnPredef : m_nRadioOffPredef) : (on ? m_nCheckOnPredef : m_nCheckOffPredef);
        CRes*& picture =
            radio ? (on ? m_pRadioOnCustom : m_pRadioOffCustom) : (on ? m_pCheckOnCustom : m_pCheckOffCustom);
        // A predefined picture wins when both ids are given. An image with neither id turns the
        // custom setting off for the whole pair, and a later image of the same element does not
        // turn it on again.
        if (const TiXmlAttribute* p = XmlFindAttribute(s, "predefid")) {
          predef = XmlGetInt(p);
        } else if (const TiXmlAttribute* p = XmlFindAttribute(s, "customid")) {
          int32_t id = XmlGetInt(p);
          picture = (id != 0 && id != -1 && title) ? title->FindResourceById(id) : nullptr;
        } else {
          custom = 0;
        }
      }
    }
  }
}

// The order of the reads is the layout of the record and must not change. A record that ends early
// leaves the remaining fields at their former values, and the answer is the number of bytes
// consumed.
uint32_t CPlate::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  if (!r.Part([&](uint32_t part) { return CBaseObject::ReadBinary(title, file, part); }) || !r.HasMore())
    return r.Consumed();

  // Nothing encloses the title, so an inherit marker there is replaced by the default at once.
  if (r.U32(m_crBackground) && m_nType == TAG_TITL && m_crBackground == kInheritColor)
    m_crBackground = kDefaultBackColor;
  r.U32(m_crText);
  if (r.I32(m_nWidth)) m_nWidth = ClampPageSide(m_nWidth);
  if (r.I32(m_nHeight)) m_nHeight = ClampPageSide(m_nHeight);
  r.Font(m_font);
  // The end of the record stops both fields, whereas an unknown id skips just its own field and
  // the next id is still read. The flag is set on real resources alone, since the field may also
  // hold the markers for none and inherited.
  for (CRes** field : {&m_pBgImage, &m_pBgSound}) {
    int32_t id;
    if (!r.I32(id)) break;
    bool found;
    CRes* res = ResourceFromId(title, id, &found);
    if (!found) continue;
    if (IsRealPointer(res)) res->m_nFlags |= RESFLAG_BACKGROUND;
    *field = res;
  }
  r.I32(m_nInherit);
  uint32_t count = 0;
  if (r.U32(count)) {
    // The count comes from the record, so HasMore ends the loop when the data runs out before it.
    for (uint32_t i = 0; i < count && r.HasMore(); ++i) {
      int32_t id;
      r.I32(id);
      // A container cannot exclude itself, so its own id is dropped along with 0 and -1.
      if (id != 0 && id != -1 && id != m_nId) m_excludedIds.push_back(id);
    }
  }
  r.I32(m_nAlign);
  r.I32(m_nFrameStyle);
  r.I32(m_bThickFrame);
  r.I32(m_bPercentage);
  r.I32(m_nRowHeight);
  r.I32(m_nColWidth);
  r.U32(m_nFrameSides);
  count = 0;
  if (r.U32(count)) {
    for (uint32_t i = 0; i < count && r.HasMore(); ++i) {
      int32_t id;
      r.I32(id);
      CRes* res = (id != 0 && id != -1 && title) ? title->FindResourceById(id) : nullptr;
      if (res) m_supportFiles.push_back(res);
    }
  }
  r.U32(m_nPlateFlags);
  r.U32(m_crLink);
  // The transition takes whatever length is left, and its bytes are added so that the answer
  // covers the whole record.
  if (r.HasMore()) r.Add(m_transition.ReadBinary(title, file, length - r.Consumed()));
  return r.Consumed();
}

// Searches depth first in document order and answers a container even when there is no page, so
// the result is not null.
CPlate* CPlate::FindFirstPage() {
  if (m_nType == TAG_PAGE) return this;
  for (CBaseObject* child : m_children) {
    if (child->m_nType == TAG_PAGE) return static_cast<CPlate*>(child);
    if (IsFirstPageContainer(child->m_nType)) {
      CPlate* page = static_cast<CPlate*>(child)->FindFirstPage();
      // The inner call falls back to a container when it finds no page, so the type is tested
      // again: with an empty chapter before a filled one, the search goes on to the page in the
      // second.
      if (page && page->m_nType == TAG_PAGE) return page;
    }
  }
  // No page anywhere below: the first suitable child container stands in, or this one when it has
  // none.
  for (CBaseObject* child : m_children)
    if (IsFirstPageContainer(child->m_nType)) return static_cast<CPlate*>(child);
  return this;
}

// The width decides which container sets the size; a height set on a container without a width is
// ignored. With a page of -1 x 500 in a chapter of 800 x -1 in a title of 640 x 480, the result is
// 800 x 480.
void CPlate::GetPageSize(int32_t* width, int32_t* height) {
  int32_t w = kDefaultPageWidth;
  int32_t h = kDefaultPageHeight;
  const CPlate* from = nullptr;
  for (const CPlate* p = this; p; p = ParentPlate(p)) {
    if (p->m_nWidth != -1) {
      w = p->m_nWidth;
      h = p->m_nHeight;
      from = p;
      break;
    }
  }
  // A container that sets its width but leaves its height to inherit takes
  // the height of the nearest ancestor that sets one.
  if (from && h == -1) {
    h = kDefaultPageHeight;
    for (const CPlate* p = ParentPlate(from); p; p = ParentPlate(p)) {
      if (p->m_nHeight != -1) {
        h = p->m_nHeight;
        break;
      }
    }
  }
  // The question groups are laid out just when the caller asks for the height, and the layout may
  // change both values.
  if (height && m_nType == TAG_TRST)
    if (ITestNode* results = AsTestNode(this)) results->LayoutQuestionGroups(&w, &h);
  if (width) *width = w;
  if (height) *height = h;
}

// The nearest container with a colour of its own wins, starting with this one.
COLORREF CPlate::GetBackColor() const {
  for (const CPlate* p = this; p; p = ParentPlate(p))
    if (p->m_crBackground != kInheritColor) return p->m_crBackground;
  return kDefaultBackColor;
}

COLORREF CPlate::GetLinkColor() const {
  for (const CPlate* p = this; p; p = ParentPlate(p))
    if (p->m_crLink != kInheritColor) return p->m_crLink;
  return kDefaultLinkColor;
}

// Null is an answer here, meaning no picture, and ends the walk; -1 alone passes the question on
// to the parent.
CRes* CPlate::GetBackgroundImage() const {
  for (const CPlate* p = this; p; p = ParentPlate(p))
    if (p->m_pBgImage != MinusOnePtr<CRes>()) return p->m_pBgImage;
  return nullptr;
}

CRes* CPlate::GetBackgroundSound() const {
  for (const CPlate* p = this; p; p = ParentPlate(p))
    if (p->m_pBgSound != MinusOnePtr<CRes>()) return p->m_pBgSound;
  return nullptr;
}

// Font and text colour are looked up separately and may come from different containers. The font
// is taken whole from the nearest one whose height is not -1; its parts are not mixed. Either
// pointer may be null, and the answer is 1 in any case.
int CPlate::GetFont(LOGFONTW* font, COLORREF* textColor) const {
  if (font) {
    *font = LOGFONTW{};
    font->lfHeight = kDefaultFontHeight;
    SetArial(*font);
    for (const CPlate* p = this; p; p = ParentPlate(p)) {
      if (p->m_font.lfHeight != -1) {
        *font = p->m_font;
        break;
      }
    }
  }
  if (textColor) {
    *textColor = kDefaultTextColor;
    for (const CPlate* p = this; p; p = ParentPlate(p)) {
      if (p->m_crText != kInheritColor) {
        *textColor = p->m_crText;
        break;
      }
    }
  }
  return 1;
}

int32_t CPlate::GetTransitionInType() const {
  for (const CPlate* p = this; p; p = ParentPlate(p))
    if (p->m_transition.m_nInType != -1) return p->m_transition.GetType(true);
  return TRANS_NONE;
}

// Tests the type, not the speed, so that both values come from the same container; a speed stored
// beside an inherited type is not used.
int32_t CPlate::GetTransitionInSpeed() const {
  for (const CPlate* p = this; p; p = ParentPlate(p))
    if (p->m_transition.m_nInType != -1) return p->m_transition.GetSpeed(true);
  return CTransition().GetSpeed(true);
}

// The search starts at the object itself, so a container answers itself.
CPlate* CPlate::GetContainer(CBaseObject* object) {
  for (CBaseObject* o = object; o; o = o->m_pParent)
    if (IsContainerTag(o->m_nType)) return static_cast<CPlate*>(o);
  return nullptr;
}

// The tag is compared before the stop at the title, so the title itself can be found too. The cast
// makes this fit for container tags alone.
CPlate* CPlate::FindAncestorOfKind(CBaseObject* object, ObjectTypeTag tag) {
  for (CBaseObject* o = object; o; o = o->m_pParent) {
    if (o->m_nType == tag) return static_cast<CPlate*>(o);
    if (o->m_nType == TAG_TITL) return nullptr;
  }
  return nullptr;
}

CPlate* CPlate::GetEnclosingTest(CBaseObject* object) { return FindAncestorOfKind(object, TAG_TEST); }

CPlate* CPlate::GetEnclosingTestSection(CBaseObject* object) { return FindAncestorOfKind(object, TAG_TSEC); }

// The nearest TAG_TSEC or TAG_SECT settles the answer. A TAG_SECT counts when it lies directly in
// a test; elsewhere it gives null, even if a TAG_TSEC encloses it.
CPlate* CPlate::GetTestSection(CBaseObject* object) {
  for (CBaseObject* o = object; o; o = o->m_pParent) {
    if (o->m_nType == TAG_TSEC) return static_cast<CPlate*>(o);
    if (o->m_nType == TAG_SECT)
      return o->m_pParent && o->m_pParent->m_nType == TAG_TEST ? static_cast<CPlate*>(o) : nullptr;
    if (o->m_nType == TAG_TITL) return nullptr;
  }
  return nullptr;
}

// The test goes before its section: when both draw random questions, the test is answered.
CPlate* CPlate::GetRandomQuestionContainer(CBaseObject* object) {
  CPlate* test = GetEnclosingTest(object);
  if (const ITestNode* node = AsTestNode(test); node && node->RandomQuestionCount() != 0) return test;
  CPlate* section = GetEnclosingTestSection(object);
  if (const ITestNode* node = AsTestNode(section); node && node->RandomQuestionCount() != 0) return section;
  return nullptr;
}

// CollectPlate goes through the children of every inherited container for each page, so long lists
// are filtered once and kept until the tree stamp changes. Up to 32 children are answered
// unfiltered, so callers must cope with containers among them. With 33 children, 30 of them
// containers, the answer holds 3. The reference is good until the list is rebuilt.
const std::vector<CBaseObject*>& CPlate::ObjectChildren() const {
  constexpr size_t kFew = 32;
  if (m_children.size() <= kFew) return m_children;
  if (m_objectChildrenStamp != TreeStamp()) {
    m_objectChildren.clear();
    for (CBaseObject* child : m_children)
      if (!IsContainerTag(child->m_nType)) m_objectChildren.push_back(child);
    m_objectChildren.shrink_to_fit();
    m_objectChildrenStamp = TreeStamp();
  }
  return m_objectChildren;
}

// Appends to the list without clearing it; a null page adds nothing.
void CPlate::CollectPageObjects(CPlate* page, std::vector<CBaseObject*>& list, uint32_t flags) {
  if (page) CollectPlate(page, page, list, flags);
}

// Takes inherited objects that the page or an inherited container excludes out of a collected
// list. The exclusions of the enclosing containers are applied first, each against its own
// container. Entries that turn out to be unusable are also removed from m_excluded, so the call
// changes the containers as well as the list.
void CPlate::RemoveExcludedObjects(CPlate* page, std::vector<CBaseObject*>& list) {
  if (!page) return;
  if (CPlate* parent = ParentPlate(page); parent && page->m_nInherit != INHERIT_NONE)
    RemoveExcludedObjects(parent, list);

  std::vector<CBaseObject*> working;
  std::vector<const CBaseObject*> drop;
  // An entry counts when it lies directly in a container; one that is a member of another object,
  // or has no parent, is dropped. The whole subtree is excluded because the list may hold members
  // too.
  for (CBaseObject* entry : page->m_excluded) {
    if (IsRealPointer(entry) && entry->m_pParent && IsContainerTag(entry->m_pParent->m_nType))
      AddSubtree(entry, working);
    else drop.push_back(entry);
  }
  for (CBaseObject* w : working) {
    // Objects are matched by id, and going backwards keeps the lower indexes right after an erase.
    for (size_t i = list.size(); i-- > 0;) {
      if (list[i]->m_nId != w->m_nId) continue;
      // An object below the excluding container is its own and not inherited, so it stays in the
      // list and its exclusion is dropped instead. This also keeps a chapter's exclusions from
      // removing objects of its pages.
      bool own = false;
      for (const CBaseObject* a = list[i]->m_pParent; a; a = a->m_pParent)
        if (a == page) own = true;
      if (own) {
        drop.push_back(w);
        break;
      }
      list.erase(list.begin() + std::ptrdiff_t(i));
    }
  }
  // Done last, as the first loop still walks m_excluded while it gathers the entries to drop.
  std::erase_if(page->m_excluded,
                [&](const CBaseObject* e) { return std::find(drop.begin(), drop.end(), e) != drop.end(); });
}

// Goes two levels deep: questions directly in the container and those directly in its TAG_OGRP
// groups, in document order. Inherited questions are not looked for.
void CPlate::CollectQuestionObjects(CPlate* container, std::vector<CBaseObject*>& list) {
  if (!container) return;
  for (CBaseObject* child : container->m_children) {
    if (child->m_nType == TAG_OQST) {
      list.push_back(child);
    } else if (child->m_nType == TAG_OGRP) {
      for (CBaseObject* member : child->m_children)
        if (member->m_nType == TAG_OQST) list.push_back(member);
    }
  }
}

// Zero resets all containers nested directly in one another below this one, while another state is
// set here alone. The answer tells whether anything changed; the loop does not stop at the first
// change, so the remaining children are reset too.
bool CPlate::SetVisitState(int32_t state) {
  bool changed = m_nVisitState != state;
  m_nVisitState = state;
  if (state == 0) {
    for (CBaseObject* child : m_children)
      if (IsContainerTag(child->m_nType) && static_cast<CPlate*>(child)->SetVisitState(0)) changed = true;
  }
  return changed;
}

// Needs the objects to be in the tree below `root`. The list is rebuilt from the ids, which are
// kept, so calling it again adds no duplicates; ids that find no object are left out.
void CPlate::ResolveExcludedObjects(CBaseObject* root) {
  m_excluded.clear();
  for (int32_t id : m_excludedIds) {
    if (id == 0 || id == -1 || !root) continue;
    if (CBaseObject* object = root->FindById(id)) m_excluded.push_back(object);
  }
}

// Clears the pointers to objects about to leave the title, comparing addresses with the set, and
// lets the base class do the same for its own fields last.
void CPlate::DropReferences(const RemovedObjectSet& removed) {
  DropIfRemoved(m_pBgImage, removed);
  DropIfRemoved(m_pBgSound, removed);
  // A pair of form-element pictures that lost one is no longer the title's own.
  auto dropPair = [&](CRes*& on, CRes*& off, int32_t& custom) {
    // Has to be worked out before the two drops below, which change the pointers it tests. The
    // markers for none and inherited are not real pointers and do not count as lost.
    const bool lost = (IsRealPointer(on) && removed.count(on)) || (IsRealPointer(off) && removed.count(off));
    DropIfRemoved(on, removed);
    DropIfRemoved(off, removed);
    if (lost) custom = 0;
  };
  dropPair(m_pRadioOnCustom, m_pRadioOffCustom, m_bCustomRadio);
  dropPair(m_pCheckOnCustom, m_pCheckOffCustom, m_bCustomCheckBox);
  std::erase_if(m_supportFiles, [&](CRes* r) { return removed.count(r) != 0; });
  std::erase_if(m_excluded, [&](CBaseObject* o) { return removed.count(o) != 0; });
  CBaseObject::DropReferences(removed);
}
