// A container of the title tree: the title, chapters, sections, pages and
// frames, and the base of assignable units, tests, test sections, results
// pages and question pages. It carries the page settings (each -1 inherits
// from the nearest enclosing container; the title holds the defaults) and
// decides which objects of its ancestors its pages show.
#pragma once
#include <cstdint>
#include <vector>

#include "model/BaseObject.h"
#include "model/Transition.h"
#include "platform/types/Types.h"

class CRes;

// Inherit mode: which ancestor objects a container's pages show.
enum InheritMode : int32_t { INHERIT_ALL = 0, INHERIT_NONE = 1, INHERIT_SOME = 2 };
// Alignment (the "center" attribute).
enum PageAlign : int32_t { ALIGN_DEFAULT = 0, ALIGN_LEFT = 1, ALIGN_CENTER = 2 };

// m_nVisitState: a page not yet or once shown; a container none, some or
// every one of whose pages was shown (a test: passed).
enum VisitState : int32_t { VISIT_NONE = 0, VISIT_SOME = 1, VISIT_DONE = 2 };
// Frame style of a framed title.
enum FrameStyle : int32_t {
  FRAMESTYLE_NONE = 0,
  FRAMESTYLE_CONTENTMAIN = 1,
  FRAMESTYLE_BANNERCONTENTMAIN = 2,
  FRAMESTYLE_HEADERMAIN = 3,
  FRAMESTYLE_BANNERLOGOCONTENTMAIN = 4,
  FRAMESTYLE_FOOTERMAIN = 5,
  FRAMESTYLE_TOPBOTTOM = 6,
  FRAMESTYLE_LEFTRIGHT = 7,
  FRAMESTYLE_BANNERCONTENTMAIN2 = 8,
  FRAMESTYLE_RIGHTCONTENTMAIN = 9,
};

// Frame sides.
constexpr uint32_t FRAMESIDE_LEFT = 0x1;
constexpr uint32_t FRAMESIDE_RIGHT = 0x2;
constexpr uint32_t FRAMESIDE_TOP = 0x4;
constexpr uint32_t FRAMESIDE_BOTTOM = 0x8;

// A pane of a frame layout: a frame that has all of `sides` goes to this
// row and column of the outer splitter, or of the nested one.
struct FramePaneCell {
  uint32_t sides = 0;
  bool nested = false;
  int row = 0;
  int column = 0;
};

// What a frame style lays out, for the frame set on screen and for printing.
struct FrameStyleLayout {
  // The outer splitter's grid.
  int rows = 1;
  int columns = 1;
  // The cells in the order a frame is tested; the first that fits decides,
  // a frame that fits none gets no pane, a cell taken goes to no other frame.
  FramePaneCell cells[4]{};
  int cellCount = 0;
  // The banner layouts: the frame of the nested (0,0) cell makes a container
  // in this outer cell, holding the nested splitter and every nested frame.
  bool nests = false;
  int containerRow = 0;
  int containerColumn = 0;
  int nestedRows = 1;
  int nestedColumns = 1;
  // Printing: the first frame with all of `contentSides` is the content
  // frame; the frames with all of `sideWidthSides` stand beside it and give
  // the side width, those with all of `sideHeightSides` stand above or below
  // it and give the side height (0: none). With sides of both kinds the
  // largest frame of each kind counts; the content frame follows a left or
  // top side.
  uint32_t contentSides = 0;
  uint32_t sideWidthSides = 0;
  uint32_t sideHeightSides = 0;

  const FramePaneCell* begin() const { return cells; }
  const FramePaneCell* end() const { return cells + cellCount; }
};

// The layout of a frame style; none for FRAMESTYLE_NONE and codes that no
// layout has.
const FrameStyleLayout* FrameStyleLayoutOf(int32_t frameStyle);
// Container flags.
constexpr uint32_t PLATEFLAG_INCLUDEINTOC = 0x1;
constexpr uint32_t PLATEFLAG_USE508 = 0x20;

// Flags of CollectPageObjects.
constexpr uint32_t COLLECT_MEMBERS = 0x1;        // members of groups and forms
constexpr uint32_t COLLECT_QUESTIONPARTS = 0x2;  // contents of question objects
constexpr uint32_t COLLECT_NOQUESTIONS = 0x4;    // leave question objects out
constexpr uint32_t COLLECT_NOINHERITEDQUESTIONS = 0x8;

// Defaults the title holds and every container inherits in the end.
constexpr int32_t kDefaultPageWidth = 1009;
constexpr int32_t kDefaultPageHeight = 662;
constexpr COLORREF kDefaultBackColor = 0xFFFFFF;
constexpr COLORREF kDefaultLinkColor = 0xFF0000;
constexpr COLORREF kDefaultTextColor = 0;
constexpr LONG kDefaultFontHeight = -13;
// The largest page side a title may set: a page is drawn into one bitmap.
constexpr int32_t kMaxPageSide = 32767;
// A page width or height as a title gives it: -1 (inherit) stays, any other
// value is kept within -kMaxPageSide .. kMaxPageSide, so that sums and
// differences of page sizes and window borders never overflow.
constexpr int32_t ClampPageSide(int32_t value) {
  return value < -kMaxPageSide ? -kMaxPageSide : value > kMaxPageSide ? kMaxPageSide : value;
}

class CPlate : public CBaseObject {
 public:
  // Defaults by tag: the title holds the page defaults, every other
  // container inherits (-1); a frame shows no ancestor objects.
  CPlate(CTitleData* title, CBaseObject* parent, ObjectTypeTag tag, const WString& name);

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override;
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;
  // Forgets removed resources (pictures, sounds, support files) and excluded
  // objects, then walks the children.
  void DropReferences(const RemovedObjectSet& removed) override;
  // The page to show when this container is entered.
  virtual CPlate* FindFirstPage();

  // Effective settings, inherited up to the title's defaults. Outputs may be
  // omitted.
  void GetPageSize(int32_t* width, int32_t* height);
  COLORREF GetBackColor() const;
  COLORREF GetLinkColor() const;
  CRes* GetBackgroundImage() const;
  CRes* GetBackgroundSound() const;
  int GetFont(LOGFONTW* font, COLORREF* textColor) const;
  int32_t GetTransitionInType() const;
  int32_t GetTransitionInSpeed() const;

  // The children that walks for a page's objects and actions look at, in
  // order: every child that is not a container. A container with many
  // children (a title of many chapters) keeps them apart while the trees stay
  // as they are; a small one answers all its children.
  const std::vector<CBaseObject*>& ObjectChildren() const;

  // Walks from any object upwards.
  static CPlate* GetContainer(CBaseObject* object);
  static CPlate* GetEnclosingTest(CBaseObject* object);
  static CPlate* GetEnclosingTestSection(CBaseObject* object);
  static CPlate* GetTestSection(CBaseObject* object);
  static CPlate* FindAncestorOfKind(CBaseObject* object, ObjectTypeTag tag);
  static CPlate* GetRandomQuestionContainer(CBaseObject* object);

  // Appends the objects shown on the page: the outermost inherited
  // container's first, the page's own last.
  static void CollectPageObjects(CPlate* page, std::vector<CBaseObject*>& list, uint32_t flags);
  // Removes the ancestor objects that the page or its ancestors exclude, and
  // drops exclusions that cannot apply from the excluded lists.
  static void RemoveExcludedObjects(CPlate* page, std::vector<CBaseObject*>& list);
  // Question objects among the children and inside child object groups.
  static void CollectQuestionObjects(CPlate* container, std::vector<CBaseObject*>& list);

  // State 0 also clears every nested container; answers whether anything
  // changed.
  bool SetVisitState(int32_t state);

  // Turns the excluded ids read from the title into objects found from
  // `root`; ids that name nothing are dropped.
  void ResolveExcludedObjects(CBaseObject* root);

  COLORREF m_crBackground = COLORREF(-1);
  COLORREF m_crLink = COLORREF(-1);
  COLORREF m_crText = COLORREF(-1);
  int32_t m_nWidth = -1;
  int32_t m_nHeight = -1;
  CRes* m_pBgImage = MinusOnePtr<CRes>();  // 0 none, -1 inherit
  CRes* m_pBgSound = MinusOnePtr<CRes>();
  int32_t m_nInherit = INHERIT_ALL;
  std::vector<int32_t> m_excludedIds;    // as read
  std::vector<CBaseObject*> m_excluded;  // after the load
  std::vector<CRes*> m_supportFiles;
  LOGFONTW m_font{};
  CTransition m_transition;
  int32_t m_bCustomRadio = 0;
  int32_t m_bCustomCheckBox = 0;
  int32_t m_nRadioOnPredef = 0;
  int32_t m_nRadioOffPredef = 0;
  int32_t m_nCheckOnPredef = 0;
  int32_t m_nCheckOffPredef = 0;
  CRes* m_pRadioOnCustom = nullptr;
  CRes* m_pRadioOffCustom = nullptr;
  CRes* m_pCheckOnCustom = nullptr;
  CRes* m_pCheckOffCustom = nullptr;
  int32_t m_nAlign = ALIGN_DEFAULT;
  int32_t m_nFrameStyle = FRAMESTYLE_NONE;
  int32_t m_bThickFrame = 0;
  int32_t m_bPercentage = 0;
  int32_t m_nRowHeight = 0;
  int32_t m_nColWidth = 0;
  uint32_t m_nFrameSides = 0;
  uint32_t m_nPlateFlags = 0;
  // Page numbering, kept by the page-list builder.
  int32_t m_nNumInTitle = 0;
  int32_t m_nNumInChapter = 0;
  int32_t m_nNumInSection = 0;
  int32_t m_nFirstNumber = 0;
  int32_t m_nLastNumber = 0;
  int32_t m_nVisitState = 0;

 private:
  friend class CTitleData;
  // Where the title's own page list holds this plate (its first place);
  // good while that entry is this plate.
  size_t m_nPageListAt = size_t(-1);
  mutable std::vector<CBaseObject*> m_objectChildren;
  mutable uint64_t m_objectChildrenStamp = 0;
};
