/*
 * Builds menus from title XML or binary records and lays their items out as rectangles. A menu
 * keeps one style for its top level and one for its submenus, plus a tree of items in which a
 * parent owns its children. Reading fills both styles and the tree, and submenu settings that were
 * not given fall back on the top level's. References to objects are resolved in a later pass, once
 * reading is done, and dropped again when objects are removed. A contents menu can have its items
 * generated from the title's page list, and the layout takes such a list just as it takes the
 * stored one.
 */
#include "objects/ObjMenu.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "common/NameTable.h"
#include "common/XmlReaders.h"
#include "model/LegacyValues.h"
#include "model/Plate.h"
#include "model/RecordReader.h"
#include "model/Res.h"
#include "model/TitleData.h"
#include "objects/ActionItemReading.h"
#include "objects/TextStyleObj.h"
#include "platform/gfx/DC.h"

namespace {

// Starting values for a style before anything is read. Item height and width of -1 mean "not
// fixed", which makes LayoutItems size items from their text.
MenuStyle DefaultStyle(uint32_t flags, int32_t yMargin) {
  MenuStyle s{};
  s.crBackground = 0xEEEEEE;
  s.crText = 0x333333;
  s.crHighlightBackground = 0xDDDDDD;
  s.crHighlightText = 0;
  s.crSeparator = 0x999999;
  s.font = DefaultArialFont();
  s.font.lfHeight = -12;
  s.crOutline = 0xDDDDDD;
  s.nFlags = flags;
  s.nXMargin = 15;
  s.nYMargin = yMargin;
  s.nItemHeight = -1;
  s.nItemWidth = -1;
  return s;
}

// Clears the horizontal bit as well as setting the vertical one, so a style copied from a
// horizontal top level does not end up with both.
void MakeVertical(MenuStyle& style) { style.nFlags = (style.nFlags & ~MENUSTYLE_HORIZONTAL) | MENUSTYLE_VERTICAL; }

// Null for a "none" id and for a missing title, so callers can store the result without checking
// either.
CRes* ResourceOrNone(CTitleData* title, int32_t id) {
  return IsNoneId(id) || !title ? nullptr : title->FindResourceById(id);
}

// A value of an attribute among fixed names, the error naming `reported`.
int32_t NameIndex(const TiXmlAttribute* a, std::initializer_list<const char*> names, const char16_t* reported) {
  // An unknown name throws, so the result is always a valid index into the caller's table of bits.
  const int32_t i = FindNameIndex(a->Value(), std::span<const char* const>(names.begin(), names.size()));
  if (i < 0) throw CXMLParsingError(XMLERROR_INVALIDDATA, reported);
  return i;
}

// The bits stand in the same order as the names passed to NameIndex; change both together. Centred
// is the absence of both bits, so "center" maps to 0. An unknown name throws before the flags are
// touched.
void SetAlignment(MenuStyle& style, const TiXmlAttribute* a) {
  static const uint32_t bits[] = {MENUSTYLE_LEFT, MENUSTYLE_RIGHT, 0};
  style.nFlags = (style.nFlags & ~MENUSTYLE_ALIGNMENT) | bits[NameIndex(a, {"left", "right", "center"}, u"alignment")];
}

// Works like SetAlignment: the table runs parallel to the names, and "nooutline" leaves all the
// frame bits clear.
void SetFrame(MenuStyle& style, const TiXmlAttribute* a) {
  static const uint32_t bits[] = {MENUSTYLE_OUTLINE, MENUSTYLE_FRAME, MENUSTYLE_3D, 0};
  style.nFlags = (style.nFlags & ~MENUSTYLE_FRAMES) |
                 bits[NameIndex(a, {"outline", "frame", "win3d", "nooutline"}, u"frameoutline")];
}

// The order is that of the binary record, where the top level and the submenus each store their
// colours this way. Reordering these lines would put values into the wrong fields.
void ReadColours(CRecordReader& r, MenuStyle& style) {
  r.U32(style.crBackground);
  r.U32(style.crText);
  r.U32(style.crHighlightBackground);
  r.U32(style.crHighlightText);
  r.U32(style.crOutline);
  r.U32(style.crSeparator);
}

// Deep copy: each item is cloned along with its submenus through the copy constructor. The target
// is emptied first, so the two lists must not be the same one.
void CopyItems(const MenuItemList& from, MenuItemList& to) {
  to.clear();
  for (const auto& item : from) to.push_back(std::make_unique<CMenuItem>(*item));
}

}  // namespace

// ---- Items ----

CMenuItem::CMenuItem(const CMenuItem& other)
    : m_strText(other.m_strText), m_action(other.m_action), m_nFlags(other.m_nFlags) {
  CopyItems(other.m_subItems, m_subItems);
}

CMenuItem& CMenuItem::operator=(const CMenuItem& other) {
  // Without this test CopyItems would clear the very list it is about to copy from.
  if (this == &other) return *this;
  m_strText = other.m_strText;
  m_action = other.m_action;
  m_nFlags = other.m_nFlags;
  CopyItems(other.m_subItems, m_subItems);
  return *this;
}

void CMenuItem::ReadXml(CTitleData* title, const TiXmlElement* element, int depth) {
  // Bounds the recursion on deeply nested elements. Here too deep a level fails the whole read,
  // whereas ReadBinary passes over such levels and carries on.
  if (depth >= kMaxMenuDepth) throw CXMLParsingError(XMLERROR_INVALIDDATA, u"menuitem");
  if (const TiXmlAttribute* a = XmlFindAttribute(element, "separator")) {
    if (XmlGetBool(a)) m_nFlags |= MENUITEM_SEPARATOR;
    else m_nFlags &= ~MENUITEM_SEPARATOR;
  }
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "name")) {
      m_strText = XmlGetText(c);
      // Line breaks are written in the XML as the literal text \crlf, so "One\crlfTwo" becomes two
      // lines.
      m_strText.Replace(u"\\crlf", u"\r\n");
    } else if (XmlNameIs(c, "actionitem")) {
      ReadActionItemXml(m_action, title, c);
    } else if (XmlNameIs(c, "menuitem")) {
      auto item = std::make_unique<CMenuItem>();
      item->ReadXml(title, c, depth + 1);
      m_subItems.push_back(std::move(item));
    }
  }
}

// Answers the bytes consumed, which the caller adds to its own record count. The stored length
// includes its own four bytes, hence the 4 already counted when the reader is set up.
uint32_t CMenuItem::ReadBinary(CTitleData* title, CBinaryFile& file, int depth) {
  const uint32_t length = ReadUInt32(file);
  CRecordReader r(file, length, 4);
  r.String(m_strText);
  if (r.HasMore()) r.Add(ReadActionItemBinary(m_action, title, file));
  r.U32(m_nFlags);
  uint32_t count = 0;
  if (r.U32(count)) {
    // HasMore ends the loop when the count promises more items than the record holds.
    for (uint32_t n = 0; n < count && r.HasMore(); ++n) {
      if (depth + 1 >= kMaxMenuDepth) {
        // Deeper levels are passed over whole.
        const uint32_t skipped = std::min(std::max(ReadUInt32(file), 4u), r.Length() - r.Consumed());
        // The length word has been read already, so only the rest is skipped: a nested record of
        // 40 bytes seeks 36 and counts 40. The length is raised to at least 4, so a zero length
        // still moves the count forward, and capped at what remains of this record.
        if (skipped > 4) file.Seek(int64_t(skipped - 4), CBinaryFile::kCurrent);
        r.Add(skipped);
        continue;
      }
      auto item = std::make_unique<CMenuItem>();
      r.Add(item->ReadBinary(title, file, depth + 1));
      m_subItems.push_back(std::move(item));
    }
  }
  return r.Consumed();
}

// Targets are looked up from the title's root, so the object tree has to be complete by now.
// Without a title the root is null.
void CMenuItem::ResolveReferences(CTitleData* title) {
  CBaseObject* root = title ? title->m_pRoot : nullptr;
  m_action.ResolveTargetObject(root);
  m_action.ResolveSubTarget(root);
  m_action.m_conditions.ResolveObjects(title);
  for (auto& item : m_subItems) item->ResolveReferences(title);
}

void CMenuItem::DropReferences(const RemovedObjectSet& removed) {
  DropActionItemReferences(m_action, removed);
  for (auto& item : m_subItems) item->DropReferences(removed);
}

// ---- Menu ----

CObjMenu::CObjMenu(CTitleData* title, CBaseObject* parent, const WString& name)
    : CCWObject(title, parent, CONTENT_MENU, nullptr, name),
      m_top(DefaultStyle(MENUSTYLE_HORIZONTAL | MENUSTYLE_OUTLINE, 8)),
      m_sub(DefaultStyle(MENUSTYLE_VERTICAL | MENUSTYLE_OUTLINE, 5)) {
  // The top level takes its font from the container around the parent, or from the title's root
  // when there is none; with neither, the default Arial stays. Submenus start with the same font.
  if (CPlate* container = CPlate::GetContainer(parent)) container->GetFont(&m_top.font, nullptr);
  else if (title && title->m_pRoot) title->m_pRoot->GetFont(&m_top.font, nullptr);
  m_sub.font = m_top.font;
}

// Copies the menu's own settings and clones its items; resource pointers are shared with the
// source. The CCWObject part is not assigned here.
CObjMenu& CObjMenu::operator=(const CObjMenu& other) {
  if (this == &other) return *this;
  m_top = other.m_top;
  m_sub = other.m_sub;
  m_pSubBackground = other.m_pSubBackground;
  m_nMenuType = other.m_nMenuType;
  m_excluded = other.m_excluded;
  m_pNotStartedImage = other.m_pNotStartedImage;
  m_pInProgressImage = other.m_pInProgressImage;
  m_pCompletedImage = other.m_pCompletedImage;
  CopyItems(other.m_items, m_items);
  return *this;
}

void CObjMenu::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CCWObject::ReadXml(title, element);
  // Drops the constructor's horizontal and outline bits so that only what the element names is
  // set. With no "orientation" neither direction bit is set, and the layout then treats the menu
  // as horizontal.
  m_top.nFlags = 0;
  // Which sub-menu settings the element gives; the others come from the top.
  bool subAlign = false, subFrame = false, subBack = false, subText = false, subHighText = false, subSep = false,
       subFont = false, subOutline = false, subPicture = false;

  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "orientation")) {
      m_top.nFlags |=
          NameIndex(a, {"vertical", "horizontal"}, u"orientation") == 0 ? MENUSTYLE_VERTICAL : MENUSTYLE_HORIZONTAL;
    } else if (XmlNameIs(a, "alignment")) {
      SetAlignment(m_top, a);
    } else if (XmlNameIs(a, "subalignment")) {
      SetAlignment(m_sub, a);
      subAlign = true;
    } else if (XmlNameIs(a, "frameoutline")) {
      SetFrame(m_top, a);
    } else if (XmlNameIs(a, "subframeoutline")) {
      SetFrame(m_sub, a);
      subFrame = true;
    } else if (XmlNameIs(a, "transparent")) {
      // Attributes are read before child elements, so a "bgcolor" child replaces this transparent
      // value.
      if (XmlGetBool(a)) m_top.crBackground = COLORREF(-1);
    } else if (XmlNameIs(a, "subtransparent")) {
      // Only a true value counts as given; "false" leaves the submenu to take the top level's
      // background.
      if (XmlGetBool(a)) {
        m_sub.crBackground = COLORREF(-1);
        subBack = true;
      }
    } else if (XmlNameIs(a, "menutype")) {
      const std::string type = a->ValueStr();
      // Any other type name leaves the type bits cleared, which makes an ordinary menu.
      m_nMenuType &= ~MENUTYPE_MASK;
      if (type == "tocpgs") m_nMenuType |= MENUTYPE_TOCPAGES;
      else if (type == "toc") m_nMenuType |= MENUTYPE_TOC;
    } else if (XmlNameIs(a, "usetop")) {
      if (XmlGetBool(a)) m_nMenuType |= MENUTYPE_USETOP;
    } else if (XmlNameIs(a, "notstartedimg")) {
      m_pNotStartedImage = ResourceOrNone(title, XmlGetInt(a));
    } else if (XmlNameIs(a, "inprogimg")) {
      m_pInProgressImage = ResourceOrNone(title, XmlGetInt(a));
    } else if (XmlNameIs(a, "completedimg")) {
      m_pCompletedImage = ResourceOrNone(title, XmlGetInt(a));
    }
  }
  // Must come before the children are read, so that a highlight colour given there survives. The
  // submenu's highlight background is not inherited below: without "subbghlcolor" it stays at -1
  // even if the top level has a colour.
  m_top.crHighlightBackground = COLORREF(-1);
  m_sub.crHighlightBackground = COLORREF(-1);

  // Margins are collected first because several elements compete for the same field and may come
  // in any order. -1 stands for "not given".
  int32_t xMargin = -1, yMargin = -1, horizX = -1, horizY = -1, vertX = -1, vertY = -1, subX = -1, subY = -1;
  struct IntChild {
    const char* name;
    int32_t* field;
    bool* given;
  };
  const IntChild ints[] = {
      {"height", &m_top.nItemHeight, nullptr},
      {"width", &m_top.nItemWidth, nullptr},
      {"subheight", &m_sub.nItemHeight, nullptr},
      {"subwidth", &m_sub.nItemWidth, nullptr},
      {"xmargin", &xMargin, nullptr},
      {"ymargin", &yMargin, nullptr},
      {"horizxmargin", &horizX, nullptr},
      {"horizymargin", &horizY, nullptr},
      {"vertxmargin", &vertX, nullptr},
      {"vertymargin", &vertY, nullptr},
      {"subxmargin", &subX, nullptr},
      {"subymargin", &subY, nullptr},
  };
  struct ColourChild {
    const char* name;
    COLORREF* field;
    // Set when the element is present, which stops the inheritance step below from overwriting the
    // colour. Null where no such step exists.
    bool* given;
  };
  const ColourChild colours[] = {
      {"bgcolor", &m_top.crBackground, nullptr},
      {"textcolor", &m_top.crText, nullptr},
      {"bghlcolor", &m_top.crHighlightBackground, nullptr},
      {"texthlcolor", &m_top.crHighlightText, nullptr},
      {"outlinecolor", &m_top.crOutline, nullptr},
      {"separatorcolor", &m_top.crSeparator, nullptr},
      {"subbgcolor", &m_sub.crBackground, &subBack},
      {"subtextcolor", &m_sub.crText, &subText},
      {"subbghlcolor", &m_sub.crHighlightBackground, nullptr},
      {"subtexthlcolor", &m_sub.crHighlightText, &subHighText},
      {"suboutlinecolor", &m_sub.crOutline, &subOutline},
      {"subseparatorcolor", &m_sub.crSeparator, &subSep},
  };
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    bool done = false;
    // A match here sets `done`, which also keeps the integer table from being tried for the same
    // element.
    for (const ColourChild& k : colours) {
      if (!XmlNameIs(c, k.name)) continue;
      *k.field = XmlGetColor(c);
      if (k.given) *k.given = true;
      done = true;
      break;
    }
    for (const IntChild& k : ints) {
      if (done || !XmlNameIs(c, k.name)) continue;
      *k.field = XmlGetInt(c);
      done = true;
      break;
    }
    if (done) continue;
    if (XmlNameIs(c, "font")) {
      XmlGetLogFont(c, &m_top.font);
    } else if (XmlNameIs(c, "subfont")) {
      XmlGetLogFont(c, &m_sub.font);
      subFont = true;
    } else if (XmlNameIs(c, "subresource")) {
      // The flag is set even when the id is "none", so a title can ask for submenus without a
      // picture instead of getting the menu's own.
      m_pSubBackground = ResourceOrNone(title, XmlGetInt(c));
      subPicture = true;
    } else if (XmlNameIs(c, "menuitem")) {
      auto item = std::make_unique<CMenuItem>();
      item->ReadXml(title, c);
      m_items.push_back(std::move(item));
    } else if (XmlNameIs(c, "excludedpage")) {
      // Only ids are kept here, since the pages may not have been read yet; ResolveReferences
      // deals with them later.
      if (const TiXmlAttribute* id = XmlFindAttribute(c, "id")) m_excluded.m_ids.push_back(XmlGetInt(id));
    }
  }

  const bool vertical = (m_top.nFlags & MENUSTYLE_VERTICAL) != 0;
  // The general margin wins, then the vertical one if the menu is vertical, then the horizontal
  // one. Submenus prefer their own margin, then the vertical one, then the top level's result.
  // With horizxmargin 20 and vertxmargin 6, a horizontal menu gets 20 and its submenus 6.
  if (xMargin != -1) m_top.nXMargin = xMargin;
  else if (vertical && vertX != -1) m_top.nXMargin = vertX;
  else if (horizX != -1) m_top.nXMargin = horizX;
  if (yMargin != -1) m_top.nYMargin = yMargin;
  else if (vertical && vertY != -1) m_top.nYMargin = vertY;
  else if (horizY != -1) m_top.nYMargin = horizY;
  m_sub.nXMargin = subX != -1 ? subX : vertX != -1 ? vertX : m_top.nXMargin;
  m_sub.nYMargin = subY != -1 ? subY : vertY != -1 ? vertY : m_top.nYMargin;

  // Runs after all attributes and children, when the top level is final. Alignment and frame share
  // one flag word, so each replaces its own bits only.
  if (!subAlign) m_sub.nFlags = (m_sub.nFlags & ~MENUSTYLE_ALIGNMENT) | (m_top.nFlags & MENUSTYLE_ALIGNMENT);
  if (!subFrame) m_sub.nFlags = (m_sub.nFlags & ~MENUSTYLE_FRAMES) | (m_top.nFlags & MENUSTYLE_FRAMES);
  if (!subBack) m_sub.crBackground = m_top.crBackground;
  if (!subText) m_sub.crText = m_top.crText;
  if (!subHighText) m_sub.crHighlightText = m_top.crHighlightText;
  if (!subSep) m_sub.crSeparator = m_top.crSeparator;
  if (!subFont) m_sub.font = m_top.font;
  if (!subOutline) m_sub.crOutline = m_top.crOutline;
  if (!subPicture) m_pSubBackground = IsRealPointer(m_pRes) ? m_pRes : nullptr;
  MakeVertical(m_sub);

  // Older titles gave separators of horizontal menus a width of their own;
  // the margins of the other items take that room now.
  if (title && title->m_nVersion < 12 && !vertical) {
    // The old separator width is spread over both margins of the other items. One separator in an
    // outlined menu with five items: w = 16, e = round(16 / 10) = 2, so the items grow by 20 in
    // total. That is d = 4 too much, and the menu moves left by 2 to stay centred on its old
    // place. With six items e = 1 and d = -4, which moves it right by 2.
    int64_t s = 0, n = 0;
    for (const auto& item : m_items) (item->IsSeparator() ? s : n) += 1;
    if (s > 0 && n > 0) {
      const int64_t w = s * ((m_top.nFlags & MENUSTYLE_OUTLINE) ? 16 : 11);
      const int64_t e = std::llround(double(w) / double(2 * n));
      if (e >= 1) {
        m_top.nXMargin = WrapAdd(m_top.nXMargin, int32_t(e));
        const int64_t d = 2 * e * n - w;
        if (d > 1 || d < -1) SetLeft(WrapSub(GetLeft(nullptr), int32_t(d / 2)), nullptr);
      }
    }
  }
}

uint32_t CObjMenu::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  // A record that ends with the base part leaves the menu with its constructor settings.
  if (!r.Part([&](uint32_t part) { return CCWObject::ReadBinary(title, file, part); }) || !r.HasMore())
    return r.Consumed();
  ReadColours(r, m_top);
  r.Font(m_top.font);
  r.U32(m_top.nFlags);
  uint32_t count = 0;
  if (r.U32(count)) {
    for (uint32_t n = 0; n < count && r.HasMore(); ++n) {
      auto item = std::make_unique<CMenuItem>();
      r.Add(item->ReadBinary(title, file));
      m_items.push_back(std::move(item));
    }
  }
  r.I32(m_top.nXMargin);
  r.I32(m_top.nYMargin);
  // Submenus start as a copy of the top level, so what is not read for them below, such as the
  // fixed item sizes, keeps the top level's value.
  m_sub = m_top;
  MakeVertical(m_sub);
  // Both margins must be read before the version is tested, as they are in the record whatever the
  // version. Testing the version first would leave them unread and shift the fields that follow.
  // In titles before version 10 a vertical top level uses the submenu margins too.
  if (r.I32(m_sub.nXMargin) && r.I32(m_sub.nYMargin) && title && title->m_nVersion < 10 &&
      (m_top.nFlags & MENUSTYLE_VERTICAL)) {
    m_top.nXMargin = m_sub.nXMargin;
    m_top.nYMargin = m_sub.nYMargin;
  }
  ReadColours(r, m_sub);
  r.Font(m_sub.font);
  // The stored flags replace the whole word, so the vertical direction has to be set again.
  if (r.U32(m_sub.nFlags)) MakeVertical(m_sub);
  int32_t id = 0;
  // Unlike the XML form, a missing submenu picture is not replaced by the menu's own resource.
  if (r.I32(id)) m_pSubBackground = ResourceOrNone(title, id);
  if (IsRealPointer(m_pRes)) m_pRes->m_nFlags |= RESFLAG_BACKGROUND;
  if (m_pSubBackground) m_pSubBackground->m_nFlags |= RESFLAG_BACKGROUND;
  return r.Consumed();
}

void CObjMenu::ResolveReferences(CTitleData* title) {
  for (auto& item : m_items) item->ResolveReferences(title);
  m_excluded.Resolve(title, false, true);
}

// Clears references to objects in the removed set throughout the item tree, the excluded pages and
// the four images, then lets the base class do the same.
void CObjMenu::DropReferences(const RemovedObjectSet& removed) {
  for (auto& item : m_items) item->DropReferences(removed);
  m_excluded.Drop(removed);
  DropIfRemoved(m_pSubBackground, removed);
  DropIfRemoved(m_pNotStartedImage, removed);
  DropIfRemoved(m_pInProgressImage, removed);
  DropIfRemoved(m_pCompletedImage, removed);
  CCWObject::DropReferences(removed);
}

bool CObjMenu::IsTocMenu(const CTitleData* title) const {
  if (!(m_nMenuType & MENUTYPE_TOC)) return false;
  // In a TITLETYPE_AICC title a menu placed directly on the title does not count as a contents
  // menu. Deeper ones do, and GetTocRoot finds their starting point.
  const bool onTitle = m_pParent && m_pParent->GetType() == TAG_TITL;
  return !(onTitle && title && title->m_nTitleType == TITLETYPE_AICC);
}

bool CObjMenu::IsTocWithPages(const CTitleData* title) const {
  return IsTocMenu(title) && (m_nMenuType & MENUTYPE_PAGES) != 0;
}

CPlate* CObjMenu::GetTocRoot(CTitleData* title) const {
  CPlate* root = title ? title->m_pRoot : nullptr;
  if (!title || title->m_nTitleType != TITLETYPE_AICC) return root;
  // The nearest TAG_ASSU ancestor limits the contents to its own part of the title; if there is
  // none, the whole title is listed.
  for (CBaseObject* o = m_pParent; o; o = o->GetParent())
    if (o->GetType() == TAG_ASSU) return static_cast<CPlate*>(o);
  return root;
}

// Appends to `items` and answers the same list; without a title or root nothing is added. Items
// nest under their parent's item, which works only if the parent comes earlier in the page list;
// otherwise they land at the top level.
MenuItemList& CObjMenu::BuildTocItems(CTitleData* title, MenuItemList& items) const {
  CPlate* root = GetTocRoot(title);
  if (!title || !root) return items;
  std::vector<CBaseObject*> list;
  title->GetPageList(root, &list, 1, false);
  // Plain pointers to items owned by the lists. They stay valid while those vectors grow, because
  // the vectors hold unique_ptrs and the items themselves do not move.
  std::unordered_map<CBaseObject*, CMenuItem*> itemOf;
  // Sections left out of the menu. A section below a skipped one is skipped in turn, so excluding
  // a chapter removes everything nested in it.
  std::set<CBaseObject*> skipped;
  const bool withPages = IsTocWithPages(title);
  auto listable = [this](CBaseObject* o) { return IsTrackedPage(o, m_excluded.m_pages); };
  auto makeItem = [&](CBaseObject* o, bool record) {
    auto item = std::make_unique<CMenuItem>(o->m_strName);
    item->m_action.m_nKind = ACTION_GOTO;
    item->m_action.m_nTarget = TARGET_CHAPSECTPAGE;
    item->m_action.m_nTargetObjectId = o->GetId();
    item->m_action.m_pTargetObject = o;
    CMenuItem* made = item.get();
    // The first item made for an object stays the one its children go under. Pages are not
    // recorded, so nothing nests below a page.
    if (record && !itemOf.count(o)) itemOf[o] = made;
    auto parent = itemOf.find(o->GetParent());
    (parent != itemOf.end() ? parent->second->m_subItems : items).push_back(std::move(item));
  };
  for (CBaseObject* q : list) {
    CPlate* r = CPlate::GetTestSection(q);
    // A test section is added when the first object inside it turns up, ahead of that object. This
    // precedes the page filter, so the section is listed even when pages are not.
    if (r && r != q && listable(r) && !skipped.count(r->GetParent()) && !itemOf.count(r)) makeItem(r, true);
    const bool page = q->GetType() == TAG_PAGE;
    if (!withPages && page) continue;
    if (listable(q) && !skipped.count(q->GetParent())) makeItem(q, !page);
    else if (!page) skipped.insert(q);
  }
  return items;
}

// Answers one rectangle per item, separators included, so indexes into `rects` match those of
// `items`. Items follow one another along the menu's direction, starting at 0.
void CObjMenu::LayoutItems(const CTitleData* title, SIZE* size, const MenuStyle& style, const MenuItemList& items,
                           std::vector<RECT>& rects, bool forceVertical, const MenuTextMeasure& measure) const {
  const bool vertical = forceVertical || (style.nFlags & MENUSTYLE_VERTICAL);
  const int32_t w = style.nItemWidth, h = style.nItemHeight;
  int32_t mx = style.nXMargin, my = style.nYMargin;
  // A fixed item size overrides the style's margins. A width under 30 leaves 1 on each side,
  // otherwise 15. A horizontal menu of height 12 cannot hold 8 above and below, so it gets 1,
  // while a height of 16 keeps 8.
  if (w != -1) mx = w < 30 ? 1 : 15;
  if (h != -1) {
    my = vertical ? 5 : 8;
    if (2 * my > h) my = 1;
  }
  // Room for a status image beside the text. With the gap of 4 added below, each item that is not
  // a separator grows by 20, even at a fixed width: 100 becomes 120.
  const int32_t t = IsTocMenu(title) && m_pCompletedImage ? 16 : 0;
  rects.clear();
  if (items.empty()) {
    *size = SIZE{100, 20};
    return;
  }
  // Extent along the menu's direction; an outlined menu gives its separators none.
  const int32_t separator = (style.nFlags & MENUSTYLE_OUTLINE) ? 0 : 5;
  int32_t pos = 0, widest = 0, tallest = 0;
  for (const auto& item : items) {
    int32_t iw = 0, ih = 0;
    if (item->IsSeparator()) {
      (vertical ? ih : iw) = separator;
    } else {
      // With both sizes fixed the text need not be measured at all.
      if (w > 0 && h > 0) {
        iw = w;
        ih = h;
      } else {
        // Text wraps inside the margins: width 100 with margins of 15 leaves 70. 0 means no
        // wrapping.
        const int wrap = w > 0 ? WrapSub(w, WrapAdd(mx, mx)) : 0;
        const SIZE text = measure ? measure(item->m_strText, wrap) : MeasureText(item->m_strText, wrap, style.font);
        iw = w > 0 ? w : WrapAdd(text.cx, WrapAdd(mx, mx));
        ih = h > 0 ? h : WrapAdd(text.cy, WrapAdd(my, my));
      }
      if (t != 0) iw = WrapAdd(iw, t + 4);
      widest = std::max(widest, iw);
      tallest = std::max(tallest, ih);
    }
    RECT rc = vertical ? RECT{0, pos, iw, WrapAdd(pos, ih)} : RECT{pos, 0, WrapAdd(pos, iw), ih};
    pos = vertical ? rc.bottom : rc.right;
    rects.push_back(rc);
  }
  // The common width or height is known only after all items are measured, so a second pass
  // stretches each rectangle, separators too, across the menu.
  for (RECT& rc : rects) {
    if (vertical) rc.right = rc.left + widest;
    else rc.bottom = rc.top + tallest;
  }
  *size = vertical ? SIZE{widest, pos} : SIZE{pos, tallest};
}

SIZE MeasureText(const WString& text, int maxWidth, const LOGFONTW& font) {
  std::unique_ptr<DC> dc = DC::CreateMemory();
  dc->SelectFont(Font::Create(font));
  // The 10s are only a starting size, since DT_CALCRECT replaces the rectangle with the measured
  // one and draws nothing. DT_NOPREFIX makes an ampersand count as an ordinary character.
  RECT rc{0, 0, maxWidth > 0 ? maxWidth : 10, 10};
  dc->DrawText(text.view(), &rc, DT_CALCRECT | DT_NOPREFIX | (maxWidth > 0 ? DT_WORDBREAK : 0));
  return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}
