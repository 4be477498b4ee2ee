// A menu bar on a page: a row or column of items, each with a text and an
// action, where an item may open a sub-menu. A table-of-contents menu makes
// its items at run time from the chapters, sections and pages of the title.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "objects/ActionItem.h"
#include "objects/CWObject.h"
#include "objects/PageScope.h"
#include "platform/types/Types.h"

class CRes;

// MenuStyleFlags
constexpr uint32_t MENUSTYLE_HORIZONTAL = 0x1;
constexpr uint32_t MENUSTYLE_VERTICAL = 0x2;
constexpr uint32_t MENUSTYLE_OUTLINE = 0x4;
constexpr uint32_t MENUSTYLE_3D = 0x10;
constexpr uint32_t MENUSTYLE_FRAME = 0x20;
constexpr uint32_t MENUSTYLE_LEFT = 0x100;
constexpr uint32_t MENUSTYLE_RIGHT = 0x200;
constexpr uint32_t MENUSTYLE_FRAMES = MENUSTYLE_OUTLINE | MENUSTYLE_3D | MENUSTYLE_FRAME;
constexpr uint32_t MENUSTYLE_ALIGNMENT = MENUSTYLE_LEFT | MENUSTYLE_RIGHT;

// MenuTypeFlags
constexpr uint32_t MENUTYPE_TOC = 0x1;    // a table of contents
constexpr uint32_t MENUTYPE_PAGES = 0x2;  // that lists pages too
constexpr uint32_t MENUTYPE_TOCPAGES = MENUTYPE_TOC | MENUTYPE_PAGES;
constexpr uint32_t MENUTYPE_MASK = MENUTYPE_TOCPAGES;
constexpr uint32_t MENUTYPE_USETOP = 0x4;

// Bit of CMenuItem::m_nFlags.
constexpr uint32_t MENUITEM_SEPARATOR = 0x1;

// How deep sub-menus may nest in a title.
constexpr int kMaxMenuDepth = 64;

// The look of one menu level.
struct MenuStyle {
  COLORREF crBackground;  // -1: transparent
  COLORREF crText;
  COLORREF crHighlightBackground;  // -1: none
  COLORREF crHighlightText;
  COLORREF crSeparator;
  LOGFONTW font;
  COLORREF crOutline;
  uint32_t nFlags;
  int32_t nXMargin;
  int32_t nYMargin;
  int32_t nItemHeight;  // -1: fitted to the text
  int32_t nItemWidth;
};

class CMenuItem {
 public:
  CMenuItem() = default;
  explicit CMenuItem(const WString& text) : m_strText(text) {}
  // Copies text, action, flags and, recursively, the sub-items.
  CMenuItem(const CMenuItem& other);
  CMenuItem& operator=(const CMenuItem& other);

  // "menuitem" element; `depth` counts the levels above. Throws naming
  // "menuitem" past kMaxMenuDepth.
  void ReadXml(CTitleData* title, const TiXmlElement* element, int depth = 0);
  // Record of its own length; answers the bytes consumed.
  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, int depth = 0);
  // The action's object ids into objects, then the sub-items'.
  void ResolveReferences(CTitleData* title);
  void DropReferences(const RemovedObjectSet& removed);

  bool IsSeparator() const { return (m_nFlags & MENUITEM_SEPARATOR) != 0; }

  WString m_strText;
  CActionItem m_action;
  std::vector<std::unique_ptr<CMenuItem>> m_subItems;
  uint32_t m_nFlags = 0;
};

using MenuItemList = std::vector<std::unique_ptr<CMenuItem>>;
// Width and height of a text, wrapped to `maxWidth` when that is above 0.
using MenuTextMeasure = std::function<SIZE(const WString& text, int maxWidth)>;

class CObjMenu : public CCWObject {
 public:
  // Arial -12, replaced by the font of the nearest container above the
  // menu, or by the title's.
  explicit CObjMenu(CTitleData* title, CBaseObject* parent = nullptr, const WString& name = WString());
  CObjMenu& operator=(const CObjMenu& other);

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override { return CCWObject::GetRecordSize() + 284; }
  bool HasClickAction() const override { return true; }
  void ResolveReferences(CTitleData* title) override;
  void DropReferences(const RemovedObjectSet& removed) override;
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;
  bool CanResize() const override { return false; }

  // Table-of-contents menus, except one on the title object of an AICC
  // title.
  bool IsTocMenu(const CTitleData* title) const;
  bool IsTocWithPages(const CTitleData* title) const;
  // The title, or for AICC titles the nearest enclosing assignable unit.
  CPlate* GetTocRoot(CTitleData* title) const;
  // Appends the table-of-contents items: containers with their contents as
  // sub-items, pages too when the menu lists pages.
  MenuItemList& BuildTocItems(CTitleData* title, MenuItemList& items) const;
  // The rectangles of one level's items, placed side by side (horizontal)
  // or one below the other (vertical), and the level's size. Text is
  // measured with the style's font unless `measure` is given.
  void LayoutItems(const CTitleData* title, SIZE* size, const MenuStyle& style, const MenuItemList& items,
                   std::vector<RECT>& rects, bool forceVertical, const MenuTextMeasure& measure = {}) const;

  MenuStyle m_top;
  MenuStyle m_sub;
  CRes* m_pSubBackground = nullptr;
  uint32_t m_nMenuType = 0;
  CExcludedPages m_excluded;
  CRes* m_pNotStartedImage = nullptr;
  CRes* m_pInProgressImage = nullptr;
  CRes* m_pCompletedImage = nullptr;
  MenuItemList m_items;
};

// Measures a text in a screen device context with `font` selected:
// calculation mode in (0, 0, 10, 10), or wrapped in (0, 0, maxWidth, 10).
SIZE MeasureText(const WString& text, int maxWidth, const LOGFONTW& font);
