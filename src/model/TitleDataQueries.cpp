// Queries of the title tree: the page list in reading order with its
// numbering, navigation targets, tracked pages, and the resolving of stored
// ids after a load.
#include <algorithm>

#include "model/ActionCodes.h"
#include "model/AssignableUnit.h"
#include "model/BaseObject.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/TitleNodes.h"

namespace {

constexpr uint32_t kContentKindReferenceList = 7;

// A null object answers false here and in IsAny, so callers can pass a parent or an ancestor
// search result without testing it first.
bool IsOfType(const CBaseObject* o, ObjectTypeTag a) { return o && o->GetType() == a; }
bool IsAny(const CBaseObject* o, std::initializer_list<ObjectTypeTag> tags) {
  return o && std::find(tags.begin(), tags.end(), o->GetType()) != tags.end();
}

// The containers that the page list holds before their contents.
bool IsListedContainer(const CBaseObject* o) {
  return IsAny(o, {TAG_CHAP, TAG_SECT, TAG_TSEC, TAG_TEST, TAG_FRAM, TAG_ASSU});
}

// Unchecked cast: the tag tests before each use are what make it valid, so keep them when adding a
// call.
CPlate* AsPlate(CBaseObject* o) { return static_cast<CPlate*>(o); }

// The object itself or its nearest ancestor with one of the tags.
CBaseObject* SelfOrAncestorOf(CBaseObject* o, std::initializer_list<ObjectTypeTag> tags) {
  for (; o; o = o->GetParent())
    if (IsAny(o, tags)) return o;
  return nullptr;
}

// Where the pages below a container are counted. Each pointer leads to a count field of an
// enclosing container, and null means that level is not counted. The struct is passed by value: a
// nested chapter can point its copy at its own fields, while increments made through shared
// pointers stay visible to the containers above.
struct Counters {
  int32_t* title = nullptr;
  int32_t* chapter = nullptr;
  int32_t* section = nullptr;
};

// Walks the tree in reading order, appends to the list and numbers the plates on the way. `own_`
// says that the title's own list is being filled; only then do chapters and sections restart their
// counts and tests draw. In mode 1 a test contributes its drawn pages, and first and last numbers
// are kept.
class PageListBuilder {
 public:
  PageListBuilder(std::vector<CBaseObject*>& list, int mode, bool own) : list_(list), mode_(mode), own_(own) {}

  void Build(CPlate* c, Counters k, bool include) {
    const ObjectTypeTag tag = c->GetType();
    // Titles, frames and units start a numbering of their own, so their pages add nothing to the
    // counts outside. A caller's own list in a mode other than 0 gets no counters here, and its
    // pages keep the numbers they have.
    if ((own_ || mode_ == 0) && (tag == TAG_TITL || tag == TAG_FRAM || tag == TAG_ASSU)) {
      c->m_nNumInTitle = c->m_nNumInChapter = c->m_nNumInSection = 0;
      k = {&c->m_nNumInTitle, &c->m_nNumInChapter, &c->m_nNumInSection};
    }
    if (include && IsListedContainer(c)) list_.push_back(c);
    if (own_) {
      if (tag == TAG_SECT || tag == TAG_TSEC) {
        c->m_nNumInSection = 0;
        k.section = &c->m_nNumInSection;
      } else if (tag == TAG_CHAP || tag == TAG_TEST) {
        c->m_nNumInChapter = 0;
        k.chapter = &c->m_nNumInChapter;
        // Pages directly under the chapter must not count on in a section that encloses it.
        k.section = nullptr;
        // The draw has to come before DrawnPages is read below. Drawn pages are listed straight
        // from the test, so its child containers are not walked and would not restart their counts
        // themselves; without this reset a second build would count on from the first.
        if (mode_ == 1 && tag == TAG_TEST) {
          if (ITestNode* test = AsTestNode(c)) test->DrawQuestions();
          for (CBaseObject* child : c->GetChildren()) {
            if (IsAny(child, {TAG_SECT, TAG_TSEC})) AsPlate(child)->m_nNumInSection = 0;
            if (IsContainerTag(child->GetType())) AsPlate(child)->m_nNumInChapter = 0;
          }
        }
      }
    }

    std::vector<CBaseObject*> entries;
    if (mode_ == 1 && tag == TAG_TEST) {
      // With a caller's own list nothing was drawn above, so the pages of the last draw are used.
      // A test without a drawn list adds no pages.
      if (const ITestNode* test = AsTestNode(c); test && test->DrawnPages())
        entries.assign(test->DrawnPages()->begin(), test->DrawnPages()->end());
    } else {
      entries = c->GetChildren();
    }
    // The next title number to be given out, or -1 without a title count, which also skips the
    // last number below.
    if (mode_ == 1) c->m_nFirstNumber = k.title ? *k.title + 1 : -1;

    for (CBaseObject* e : entries) {
      if (!e) continue;
      if (IsListedContainer(e)) {
        // Remembered to see whether the nested build numbered any page. With a count of 4, an
        // empty chapter leaves 4 and takes number 5 itself; a chapter with two pages leaves 6 and
        // gets 0.
        const int32_t before = k.title ? *k.title : 0;
        Build(AsPlate(e), k, true);
        // A frame or unit counted in its own fields, so the count here did not move and must not
        // be taken as a sign of an empty container.
        if (IsOfType(e, TAG_FRAM) || IsOfType(e, TAG_ASSU)) continue;
        CPlate* p = AsPlate(e);
        if (k.title && *k.title == before) {
          // A container without numbered pages takes a number itself.
          p->m_nNumInTitle = ++*k.title;
          if (k.chapter) p->m_nNumInChapter = ++*k.chapter;
          if (k.section) p->m_nNumInSection = ++*k.section;
        } else if (k.title) {
          p->m_nNumInTitle = 0;
        }
      } else if (IsAny(e, {TAG_PAGE, TAG_TRST})) {
        CPlate* p = AsPlate(e);
        list_.push_back(p);
        if (k.title) p->m_nNumInTitle = ++*k.title;
        if (k.chapter) p->m_nNumInChapter = ++*k.chapter;
        // Numbering runs only with a title count, so a list of a caller's
        // own changes no section's count either.
        CPlate* testSection = k.title ? CPlate::GetTestSection(p) : nullptr;
        if (testSection) p->m_nNumInSection = ++testSection->m_nNumInSection;
        else if (k.section) p->m_nNumInSection = ++*k.section;
      }
    }

    if (mode_ == 1 && c->m_nFirstNumber != -1) {
      int32_t count;
      if (tag == TAG_TITL) count = c->m_nNumInTitle;
      else if (tag == TAG_SECT || tag == TAG_TSEC) count = c->m_nNumInSection;
      else count = c->m_nNumInChapter;
      // An empty container takes one number from its parent's loop after this returns, so its
      // range covers one. With first number 5, no pages give 5 to 5 and three pages give 5 to 7.
      if (count == 0) count = 1;
      c->m_nLastNumber = c->m_nFirstNumber + count - 1;
    }
  }

 private:
  std::vector<CBaseObject*>& list_;
  int mode_;
  bool own_;
};

// Excluded objects are removed before the search, so a reference list that the page excludes does
// not count.
bool HoldsReferenceList(CPlate* page) {
  std::vector<CBaseObject*> shown;
  CPlate::CollectPageObjects(page, shown, 0);
  CPlate::RemoveExcludedObjects(page, shown);
  for (CBaseObject* o : shown)
    if (IsOfType(o, TAG_CWOB) && o->GetKind() == kContentKindReferenceList) return true;
  return false;
}

}  // namespace

// Appends to the list without clearing it and answers how many entries were added. A null
// container means the root and a null list the title's own; passing that list's address has the
// same effect as null.
int CTitleData::GetPageList(CPlate* container, std::vector<CBaseObject*>* list, int mode, bool includeStart) {
  if (!container) container = m_pRoot;
  if (!list) list = &m_pageList;
  if (!container) return 0;
  const size_t before = list->size();
  PageListBuilder(*list, mode, list == &m_pageList).Build(container, Counters{}, includeStart);
  if (list == &m_pageList) {
    // If the stored positions covered the whole list before the append, only the new entries need
    // one; otherwise all are placed again.
    PlacePageListEntries(m_pageListPlaced == before ? before : 0);
    TouchTree();
  }
  return int(list->size() - before);
}

// Stores in each plate its index in the title's list, so that PageListPosition need not search.
// m_pageListPlaced equals the list's size while every entry has its place.
void CTitleData::PlacePageListEntries(size_t from) {
  const std::vector<CBaseObject*>& list = m_pageList;
  m_pageListPlaced = list.size();
  for (size_t i = from; i < list.size(); ++i) {
    auto* plate = dynamic_cast<CPlate*>(list[i]);
    if (!plate) {
      m_pageListPlaced = kNotListed;  // an entry without a place: searched for
      continue;
    }
    // An object listed twice keeps its first place, as a search from the start finds.
    const size_t at = plate->m_nPageListAt;
    // A stored index at or beyond `i` is either stale or already right, and one below `i` counts
    // only if the list holds the plate there. A plate at 2 and 9 gets 2 on the first visit and
    // keeps it on the second.
    if (at >= i || list[at] != plate) plate->m_nPageListAt = i;
  }
}

void CTitleData::SetPageListEntry(size_t at, CPlate* page) {
  // Must be read before the list changes, since an append alters the size it is compared with.
  const bool placed = m_pageListPlaced == m_pageList.size();
  // An index past the end appends, and `at` becomes the real index of the new entry.
  if (at < m_pageList.size()) {
    m_pageList[at] = page;
  } else {
    at = m_pageList.size();
    m_pageList.push_back(page);
  }
  if (!placed) return PlacePageListEntries(0);
  m_pageListPlaced = m_pageList.size();
  // `page` must not be null here. An earlier valid place is kept; a page that was replaced still
  // stores its old index, which PageListPosition rejects because the entry there is now another
  // object.
  const size_t was = page->m_nPageListAt;
  if (was >= m_pageList.size() || m_pageList[was] != page || was > at) page->m_nPageListAt = at;
}

size_t CTitleData::PageListPosition(const CBaseObject* object) const {
  if (!object) return kNotListed;
  const std::vector<CBaseObject*>& list = m_pageList;
  if (const auto* plate = dynamic_cast<const CPlate*>(object)) {
    // The stored index is only a hint, possibly left from an older list, so it counts only if the
    // entry there is this very object.
    const size_t at = plate->m_nPageListAt;
    if (at < list.size() && list[at] == object) return at;
  }
  // With every entry placed, a failed hint is taken as absence and the linear search is saved.
  if (m_pageListPlaced == list.size()) return kNotListed;
  // The list was set by its holder's own hand: search it.
  const auto found = std::find(list.begin(), list.end(), object);
  return found == list.end() ? kNotListed : size_t(found - list.begin());
}

// True for a page that the list does not hold yet, so a caller that adds each accepted page gets
// no duplicates. TRST pages and pages whose parent lies in a random question container are
// refused.
bool IsTrackedPage(CBaseObject* page, const std::vector<CBaseObject*>& list) {
  if (!page || IsOfType(page, TAG_TRST)) return false;
  if (page->GetParent() && CPlate::GetRandomQuestionContainer(page->GetParent())) return false;
  return std::find(list.begin(), list.end(), page) == list.end();
}

// Finds the page a navigation item leads to from `page`, or null if there is none. Positions come
// from the holder's page list if one is given, while the root used for the first page is this
// title's own.
CPlate* CTitleData::FindNavigationTarget(const NavigationRequest& item, CPlate* page, const CTitleData* holder) {
  if (!page) return nullptr;
  const CTitleData* owner = holder ? holder : this;
  const std::vector<CBaseObject*>& list = owner->m_pageList;
  const int32_t code = item.target;
  const bool runtimeItem = item.runtimeItem;
  const size_t position = owner->PageListPosition(page);
  const bool listed = position != kNotListed;
  // The 0 for an unlisted page is never used as a position: the cases that read `at` return first
  // when the page is not listed.
  const size_t at = listed ? position : 0;
  auto firstPage = [](CBaseObject* o) { return AsPlate(o)->FindFirstPage(); };

  CPlate* result = nullptr;
  switch (code) {
    case TARGET_NEXTPAGE:
      if (!listed) return nullptr;
      for (size_t i = at + 1; i < list.size() && !result; ++i) {
        CBaseObject* e = list[i];
        if (IsOfType(e, TAG_FRAM)) return nullptr;
        if (IsOfType(e, TAG_PAGE)) {
          // A runtime item passes over pages directly under a test or test section, but the test's
          // own entry below still leads to its first page.
          if (runtimeItem && IsAny(e->GetParent(), {TAG_TEST, TAG_TSEC})) continue;
          result = AsPlate(e);
        } else if (IsAny(e, {TAG_CHAP, TAG_SECT, TAG_TEST})) {
          // A container without a first page leaves the result null, and the loop goes on to the
          // next entry.
          result = firstPage(e);
        }
      }
      break;
    case TARGET_PREVPAGE:
      if (!listed) return nullptr;
      // The nearest page before this one, none past a frame.
      for (size_t i = at; i-- > 0;) {
        CBaseObject* e = list[i];
        if (IsOfType(e, TAG_FRAM)) break;
        // A container counts only if it is its own first page. Others are passed over, because
        // their pages stand after them in the list and the backward walk meets those first.
        if (IsOfType(e, TAG_PAGE) || (IsAny(e, {TAG_CHAP, TAG_SECT}) && firstPage(e) == e) ||
            (IsOfType(e, TAG_TEST) && !runtimeItem && firstPage(e) == e)) {
          result = AsPlate(e);
          break;
        }
      }
      break;
    case TARGET_NEXTCHAPTER:
    case TARGET_NEXTSECTION: {
      if (!listed) return nullptr;
      const bool chapter = code == TARGET_NEXTCHAPTER;
      for (size_t i = at + 1; i < list.size() && !result; ++i) {
        CBaseObject* e = list[i];
        if (IsOfType(e, TAG_FRAM)) return nullptr;
        if (chapter ? IsAny(e, {TAG_CHAP, TAG_TEST}) : IsOfType(e, TAG_SECT)) result = firstPage(e);
      }
      break;
    }
    case TARGET_PREVCHAPTER:
    case TARGET_PREVSECTION: {
      if (!listed) return nullptr;
      const bool chapter = code == TARGET_PREVCHAPTER;
      auto matches = [&](CBaseObject* o) { return chapter ? IsAny(o, {TAG_CHAP, TAG_TEST}) : IsOfType(o, TAG_SECT); };
      CBaseObject* enclosing =
          chapter ? SelfOrAncestorOf(page, {TAG_CHAP, TAG_TEST}) : SelfOrAncestorOf(page, {TAG_SECT});
      if (!enclosing) return nullptr;
      // The nearest match before the enclosing one, none past a frame.
      const size_t end = owner->PageListPosition(enclosing);
      if (end == kNotListed) return nullptr;
      for (size_t i = end; i-- > 0;) {
        CBaseObject* e = list[i];
        if (IsOfType(e, TAG_FRAM)) break;
        if (matches(e)) {
          // The nearest match decides even if it has no first page; the walk does not go further
          // back.
          result = firstPage(e);
          break;
        }
      }
      break;
    }
    case TARGET_CHAPSECTPAGE:
    case TARGET_CUSTOMMSG: {
      CBaseObject* target = item.targetObject;
      if (IsRealPointer(target) && IsContainerTag(target->GetType())) result = firstPage(target);
      break;
    }
    case TARGET_FIRSTPAGE: {
      CBaseObject* scope = nullptr;
      // The scope is the enclosing frame if the root has a frame style, else the enclosing unit,
      // else the whole title.
      if (m_pRoot && m_pRoot->m_nFrameStyle != FRAMESTYLE_NONE) scope = SelfOrAncestorOf(page, {TAG_FRAM});
      if (!scope) scope = SelfOrAncestorOf(page, {TAG_ASSU});
      if (!scope) scope = m_pRoot;
      if (scope) result = firstPage(scope);
      break;
    }
    case TARGET_BACK:
    case TARGET_CURRPAGE:
      return page;
    case TARGET_NEXTREFPAGE:
      if (!listed) return nullptr;
      // Starts at the page itself, so a page that already holds a reference list is its own
      // answer.
      for (size_t i = at; i < list.size() && !result; ++i) {
        CBaseObject* e = list[i];
        if (IsAny(e, {TAG_FRAM, TAG_ASSU})) return nullptr;
        if (IsOfType(e, TAG_PAGE) && HoldsReferenceList(AsPlate(e))) result = AsPlate(e);
      }
      break;
    default:
      return nullptr;
  }

  // Navigation never leaves the frame it starts in, except to a chosen page.
  if (result && code != TARGET_CHAPSECTPAGE) {
    CBaseObject* from = SelfOrAncestorOf(page, {TAG_TITL, TAG_ASSU, TAG_FRAM});
    CBaseObject* to = SelfOrAncestorOf(result, {TAG_TITL, TAG_ASSU, TAG_FRAM});
    // Only a start inside a frame is restricted; going from the title into a frame passes this
    // test.
    if (from != to && IsOfType(from, TAG_FRAM)) return nullptr;
  }
  return result;
}

// Visits each object before its children. `scoreHolders` may be null; otherwise it receives tests
// and test sections in tree order.
void CTitleData::ResolveTreeLinks(CBaseObject* object, std::vector<CBaseObject*>* scoreHolders) {
  if (!object) return;
  // One walk while each object is at hand: the containers' links only look
  // objects up by id, which resolving references leaves as they are.
  object->ResolveReferences(this);
  switch (object->GetType()) {
    case TAG_TEST:
    case TAG_TSEC:
      if (scoreHolders) scoreHolders->push_back(object);
      [[fallthrough]];
    case TAG_PAGE:
    case TAG_CHAP:
    case TAG_SECT:
    case TAG_TRST:
      AsPlate(object)->ResolveExcludedObjects(m_pRoot);
      break;
    case TAG_ASSU:
      AsPlate(object)->ResolveExcludedObjects(m_pRoot);
      ResolveUnitPrerequisites(static_cast<CAssignableUnit*>(object));
      break;
    default:
      break;
  }
  for (CBaseObject* child : object->GetChildren()) ResolveTreeLinks(child, scoreHolders);
}

// Gathers the same nodes in the same order as ResolveTreeLinks, but resolves nothing.
void CTitleData::CollectScoreHolders(CBaseObject* object, std::vector<CBaseObject*>& holders) {
  if (!object) return;
  if (IsAny(object, {TAG_TEST, TAG_TSEC})) holders.push_back(object);
  for (CBaseObject* child : object->GetChildren()) CollectScoreHolders(child, holders);
}

void CTitleData::ResolveUnitPrerequisites(CAssignableUnit* unit) {
  if (unit->m_nPrereqType != PREREQ_DEFAULT) {
    unit->ResolvePrerequisites(m_pRoot);
    return;
  }
  // The unit before it is its only prerequisite; ids listed with the
  // default type are not kept.
  unit->m_prereqIds.clear();
  unit->ResolvePrerequisites(m_pRoot);
  unit->m_nPrereqType = PREREQ_ALL;
  if (CBaseObject* parent = unit->GetParent()) {
    CAssignableUnit* previous = nullptr;
    // Stops at the unit itself, so `previous` ends as the nearest unit before it, whatever lies
    // between. The first unit under a parent gets no prerequisite.
    for (CBaseObject* sibling : parent->GetChildren()) {
      if (sibling == unit) break;
      if (IsOfType(sibling, TAG_ASSU)) previous = static_cast<CAssignableUnit*>(sibling);
    }
    if (previous) unit->m_prerequisites.push_back(previous);
  }
}

// Finds the unit with the highest number among the root's direct children. The scan state is kept
// between calls, so with five children scanned and two appended only the last two are visited.
const CAssignableUnit* CTitleData::HighestRootUnit(const CBaseObject* except) {
  if (!m_pRoot) return nullptr;
  const std::vector<CBaseObject*>& children = m_pRoot->m_children;
  UnitScan& scan = m_unitScan;
  const bool sameChildren = scan.root == m_pRoot && scan.scanned <= children.size() &&
                            (scan.scanned == 0 || children[scan.scanned - 1] == scan.lastSeen);
  // The pointer comparison must come first: the unit's number is read only if the unit still
  // stands at its remembered place.
  const bool sameFound =
      !scan.found || (scan.foundAt < children.size() && children[scan.foundAt] == scan.found &&
                      static_cast<const CAssignableUnit*>(scan.found)->m_nUnitNumber == scan.highest);
  if (!sameChildren || !sameFound) scan = UnitScan{m_pRoot};
  for (; scan.scanned < children.size(); ++scan.scanned) {
    const CBaseObject* child = children[scan.scanned];
    if (child == except || child->m_nType != TAG_ASSU) continue;
    auto* unit = dynamic_cast<const CAssignableUnit*>(child);
    // The first unit is taken whatever its number, and on equal numbers the earlier one stays.
    if (unit && (!scan.found || unit->m_nUnitNumber > scan.highest)) {
      scan.found = unit;
      scan.foundAt = scan.scanned;
      scan.highest = unit->m_nUnitNumber;
    }
  }
  // The loop has reached the end, so this is the child that the next call expects at `scanned -
  // 1`.
  scan.lastSeen = children.empty() ? nullptr : children.back();
  return static_cast<const CAssignableUnit*>(scan.found);
}
