/*
 * Reads a progress bar from XML or a record and works out the step, range and position to draw.
 * Reading leaves the frame object and the excluded pages as ids, which ResolveReferences must turn
 * into pointers before pages are counted. GetProgressBarState then takes one of two paths: a page
 * bar counts the tracked pages of its container and finds the current page among them, while other
 * bars use their own numbers or a variable. Counts for bars without excluded pages sit in a small
 * table that the bars share, checked against stamps of the tree and of the drawn pages.
 */
#include "objects/ObjProgressBar.h"

#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <unordered_map>

#include "common/XmlReaders.h"
#include "model/Plate.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/ObjTOC.h"
#include "platform/text/Numbers.h"

CObjProgressBar::CObjProgressBar(CTitleData* title, CBaseObject* parent, CRes* resource, const WString& name)
    : CCWObject(title, parent, CONTENT_PROGRESSBAR, resource, name) {}

void CObjProgressBar::ResolveReferences(CTitleData* title) {
  m_pFrameObject = FindObjectOrNone(title, m_nFrameObjectId);
  m_excluded.Resolve(title, true, false);
}

void CObjProgressBar::DropReferences(const RemovedObjectSet& removed) {
  m_excluded.Drop(removed);
  if (m_pFrameObject && removed.count(m_pFrameObject)) m_pFrameObject = nullptr;
  if (m_pVariable && removed.count(m_pVariable)) m_pVariable = nullptr;
  CCWObject::DropReferences(removed);
}

void CObjProgressBar::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CCWObject::ReadXml(title, element);
  auto setFlag = [this](uint32_t bit, bool on) {
    if (on) m_nBarFlags |= bit;
    else m_nBarFlags &= ~bit;
  };
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "showticks")) {
      setFlag(BARFLAG_SHOWTICKS, XmlGetBool(a));
    } else if (XmlNameIs(a, "drain")) {
      setFlag(BARFLAG_DRAIN, XmlGetBool(a));
    } else if (XmlNameIs(a, "defaultbar")) {
      setFlag(BARFLAG_DEFAULTBAR, XmlGetBool(a));
    } else if (XmlNameIs(a, "autostart")) {
      setFlag(BARFLAG_AUTOSTART, XmlGetBool(a));
    } else if (XmlNameIs(a, "type")) {
      const WString type = XmlGetText(a);
      // The three kinds exclude each other, so the old one, custom by default, is cleared first.
      // An unknown type leaves none set, and the bar then uses m_nStep and m_nRange and ignores
      // its variable.
      m_nBarFlags &= ~(BARFLAG_PAGES | BARFLAG_TIMER | BARFLAG_CUSTOM);
      if (type.EqualsNoCase(u"toc")) m_nBarFlags |= BARFLAG_PAGES;
      else if (type.EqualsNoCase(u"timer")) m_nBarFlags |= BARFLAG_TIMER;
      else if (type.EqualsNoCase(u"custom")) m_nBarFlags |= BARFLAG_CUSTOM;
    } else if (XmlNameIs(a, "orient")) {
      setFlag(BARFLAG_VERTICAL, XmlGetText(a).EqualsNoCase(u"vertical"));
    } else if (XmlNameIs(a, "scope")) {
      m_nScope = ReadPlateScope(a);
    } else if (XmlNameIs(a, "objframe")) {
      m_nFrameObjectId = XmlGetInt(a);
    } else if (XmlNameIs(a, "bgtransparent")) {
      if (XmlGetBool(a)) m_crBackground = COLORREF(-1);
    } else if (XmlNameIs(a, "idvar")) {
      m_pVariable = FindVariableOrNone(title, XmlGetInt(a));
    }
  }
  struct IntChild {
    const char* name;
    int32_t* field;
  };
  const IntChild ints[] = {{"step", &m_nStep},
                           {"range", &m_nRange},
                           {"ticktime", &m_nTickTime},
                           {"totaltime", &m_nTotalTime},
                           {"bordersize", &m_nBorderSize}};
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "bgcolor")) {
      m_crBackground = XmlGetColor(c);
    } else if (XmlNameIs(c, "color")) {
      m_crBar = XmlGetColor(c);
    } else if (XmlNameIs(c, "bordercolor")) {
      m_crBorder = XmlGetColor(c);
    } else if (XmlNameIs(c, "excludedpages")) {
      if (const TiXmlAttribute* id = XmlFindAttribute(c, "id")) m_excluded.m_ids.push_back(XmlGetInt(id));
    } else {
      for (const IntChild& i : ints)
        if (XmlNameIs(c, i.name)) *i.field = XmlGetInt(c);
    }
  }
}

uint32_t CObjProgressBar::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  if (!r.Part([&](uint32_t part) { return CCWObject::ReadBinary(title, file, part); }) || !r.HasMore())
    return r.Consumed();
  // The order of these reads is the layout of the record. Border, excluded pages and variable are
  // not in it and keep their values.
  r.U32(m_nBarFlags);
  r.U32(m_crBackground);
  r.U32(m_crBar);
  r.I32(m_nStep);
  r.I32(m_nRange);
  r.I32(m_nFrameObjectId);
  r.U32(m_nScope);
  r.I32(m_nTickTime);
  r.I32(m_nTotalTime);
  return r.Consumed();
}

CPlate* CObjProgressBar::GetScopePlate(CTitleData* title) {
  // The leading :: picks the free function; without it the name would mean this method.
  return ::GetScopePlate(title, m_pParent, m_nScope, m_pFrameObject);
}

namespace {

// Two thirds of the range for a sample drawing of a page-progress bar, at
// least 1.
int32_t SamplePosition(int32_t range) { return range > 2 ? int32_t(int64_t(range) * 2 / 3) : 1; }

// A page counts when it and its containers below the title are tracked.
bool PageCounts(CBaseObject* page, const std::vector<CBaseObject*>& excluded) {
  // One untracked container between the page and the title is enough to leave the page out. The
  // title itself is not tested.
  for (CBaseObject* o = page; o && o->GetType() != TAG_TITL; o = o->GetParent())
    if (IsContainerTag(o->GetType()) && !IsTrackedPage(o, excluded)) return false;
  return true;
}

// The pages of a scope that a bar without excluded pages counts, with each
// one's place; kept for the last few scopes while the trees stay as they
// are, so that a page change does not walk a whole title for each bar. Pages
// drawn at random never count, so a test's draw changes the count only when
// it counted pages of a test.
struct ScopeCount {
  const CTitleData* title = nullptr;
  const CPlate* container = nullptr;
  uint64_t stamp = 0;
  uint64_t drawnStamp = 0;  // 0: no counted page lies in a test
  int32_t count = 0;
  // Places start at 1, so that 0 can stand for a page that is not counted.
  std::unordered_map<const CBaseObject*, int32_t> place;
};

// The result refers to an entry of the static table, which a later call may overwrite, so it
// should be used at once.
const ScopeCount& CountScope(CTitleData* title, CPlate* container) {
  static std::array<ScopeCount, 4> kept;
  static size_t next = 0;
  for (const ScopeCount& c : kept)
    if (c.title == title && c.container == container && c.stamp == TreeStamp() &&
        (c.drawnStamp == 0 || c.drawnStamp == DrawnPagesStamp()))
      return c;
  // The entries are reused in turn, 0, 1, 2, 3 and 0 again, whether or not the one replaced is
  // still valid.
  ScopeCount& c = kept[next];
  next = (next + 1) % kept.size();
  std::vector<CBaseObject*> list;
  title->GetPageList(container, &list, 1, false);
  static const std::vector<CBaseObject*> none;
  c.place.clear();
  c.count = 0;
  c.drawnStamp = 0;
  for (CBaseObject* entry : list) {
    if (entry->GetType() != TAG_PAGE || !PageCounts(entry, none)) continue;
    c.place.try_emplace(entry, ++c.count);
    if (CPlate::GetEnclosingTest(entry)) c.drawnStamp = DrawnPagesStamp();
  }
  c.title = title;
  c.container = container;
  c.stamp = TreeStamp();
  return c;
}

}  // namespace

void GetProgressBarState(CTitleData* title, CObjProgressBar* bar, int32_t* step, int32_t* range, int32_t* position,
                         CPlate* page) {
  if (!bar) return;
  if (bar->HasFlag(BARFLAG_PAGES)) {
    CPlate* container = bar->GetScopePlate(title);
    int32_t count = 0, place = 0;
    // The shared count knows nothing of a bar's own excluded pages, so a bar that has some walks
    // the page list on each call.
    if (title && container && bar->m_excluded.m_pages.empty()) {
      const ScopeCount& scope = CountScope(title, container);
      count = scope.count;
      if (const auto it = scope.place.find(page); it != scope.place.end()) place = it->second;
    } else if (title && container) {
      std::vector<CBaseObject*> list;
      title->GetPageList(container, &list, 1, false);
      for (CBaseObject* entry : list) {
        if (entry->GetType() != TAG_PAGE || !PageCounts(entry, bar->m_excluded.m_pages)) continue;
        ++count;
        if (entry == page) place = count;
      }
    }
    if (step) *step = 1;
    if (range) *range = count == 0 ? 1 : count;
    if (!position) return;
    if (place > 0) *position = place;
    const int32_t r = count == 0 ? 1 : count;
    // Without a page, -1 asks for a sample: a range of 10 gives position 6. With drain, the third
    // of 10 pages gives 10 - 3 + 1 = 8, so the first page shows a full bar and the last one still
    // shows 1.
    if (!page) *position = *position == -1 ? SamplePosition(r) : 0;
    else if (bar->HasFlag(BARFLAG_DRAIN) && *position > 0) *position = WrapAdd(WrapSub(r, *position), 1);
    return;
  }
  const bool timer = bar->HasFlag(BARFLAG_TIMER);
  const int32_t s = timer ? bar->m_nTickTime : bar->m_nStep;
  int32_t r = timer ? bar->m_nTotalTime : bar->m_nRange;
  if (step) *step = s;
  if (position) {
    // The variable comes before both the sample and drain, so its number is used unchanged. The
    // sample is worked out in 64 bits because doubling a range above 1073741823 would overflow 32.
    // With drain, a range of 10000 at 3000 gives 7000.
    if (bar->HasFlag(BARFLAG_CUSTOM) && bar->m_pVariable) *position = ParseInt32(bar->m_pVariable->GetValue().view());
    else if (*position == -1) *position = int32_t(int64_t(r) * 2 / 3);
    else if (bar->HasFlag(BARFLAG_DRAIN)) *position = WrapSub(r, *position);
  }
  // A range of 0 becomes 1 with position 0, whatever was worked out above, so callers do not get
  // an empty range.
  if (r == 0) {
    r = 1;
    if (position) *position = 0;
  }
  if (range) *range = r;
}

void SetProgressBarVariable(CObjProgressBar* bar, int32_t position) {
  // The text is plain decimal, so that GetProgressBarState can parse it back for a custom bar. A
  // bar without a variable is left alone.
  if (bar && bar->m_pVariable) bar->m_pVariable->m_strValue = WString::Format(u"%d", position);
}
