/*
 * Holds the place, flags, resource and transitions of a content object and fills them from XML or
 * from a binary record. m_nX and m_nY keep the stored form: under an anchor flag they are
 * distances from the far page edge, which the getters and setters convert through the page size.
 * The readers mostly write these fields directly, so the flags decide later what the numbers mean.
 * Transition settings start from the object's own and are then replaced while climbing the
 * enclosing groups.
 */
#include "objects/CWObject.h"

#include <tinyxml.h>

#include <algorithm>

#include "common/BinaryFile.h"
#include "common/XmlReaders.h"
#include "model/Plate.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"
#include "objects/GroupObject.h"

const char16_t* const kContentKindNames[17] = {
    u"text",      u"image",         u"animimage", u"video",       u"audio", u"button",
    u"toc",       u"referencelist", u"document",  u"ipix",        u"other", u"formbase",
    u"testtimer", u"menu",          u"equation",  u"progressbar", u"",
};

CCWObject::CCWObject(CTitleData* title, CBaseObject* parent, int32_t kind, CRes* resource, const WString& name)
    : CBaseObject(title, parent, TAG_CWOB, name), m_nContentKind(kind), m_pRes(resource) {}

uint32_t CCWObject::GetRecordSize() const { return CBaseObject::GetRecordSize() + m_transition.GetRecordSize() + 48; }

// ---- Geometry ----

CPlate* CCWObject::PageFor(CPlate* page) { return page ? page : CPlate::GetContainer(this); }

// On a page 800 wide, a right-anchored m_nX of 200 answers 600. If neither the argument nor the
// parents give a page, the stored distance comes back unconverted.
int32_t CCWObject::GetLeft(CPlate* page) {
  if (m_nObjectFlags & CWFLAG_POSFROMRIGHT) {
    if (CPlate* p = PageFor(page)) {
      int32_t width = 0;
      p->GetPageSize(&width, nullptr);
      return WrapSub(width, m_nX);
    }
  }
  return m_nX;
}

int32_t CCWObject::GetTop(CPlate* page) {
  if (m_nObjectFlags & CWFLAG_POSFROMBOTTOM) {
    if (CPlate* p = PageFor(page)) {
      int32_t height = 0;
      p->GetPageSize(nullptr, &height);
      return WrapSub(height, m_nY);
    }
  }
  return m_nY;
}

void CCWObject::GetRect(RECT* rc, CPlate* page) {
  rc->left = GetLeft(page);
  rc->top = GetTop(page);
  // Only the left and top edges depend on anchoring; the far edges follow from the stored size.
  rc->right = WrapAdd(rc->left, GetWidth(page));
  rc->bottom = WrapAdd(rc->top, GetHeight(page));
}

void CCWObject::GetPosition(POINT* pt, CPlate* page) {
  pt->x = GetLeft(page);
  pt->y = GetTop(page);
}

void CCWObject::GetSize(SIZE* size) const {
  size->cx = m_nWidth;
  size->cy = m_nHeight;
}

int32_t CCWObject::SetLeft(int32_t value, CPlate* page) {
  // The plain value goes in first and stays if no page is found. With one, this is the inverse of
  // GetLeft: on a page 800 wide, a left edge of 600 is stored as 200. The answer is the left edge
  // passed in, not the stored distance.
  m_nX = value;
  if (m_nObjectFlags & CWFLAG_POSFROMRIGHT) {
    if (CPlate* p = PageFor(page)) {
      int32_t width = 0;
      p->GetPageSize(&width, nullptr);
      m_nX = WrapSub(width, value);
    }
  }
  return value;
}

int32_t CCWObject::SetTop(int32_t value, CPlate* page) {
  m_nY = value;
  if (m_nObjectFlags & CWFLAG_POSFROMBOTTOM) {
    if (CPlate* p = PageFor(page)) {
      int32_t height = 0;
      p->GetPageSize(nullptr, &height);
      m_nY = WrapSub(height, value);
    }
  }
  return value;
}

void CCWObject::SetRect(const RECT& rc, CPlate* page) {
  SetLeft(rc.left, page);
  SetTop(rc.top, page);
  SetWidth(WrapSub(rc.right, rc.left));
  SetHeight(WrapSub(rc.bottom, rc.top));
}

// `rc` must hold a rectangle on entry, since the minimum and maximum only ever extend it.
void CCWObject::UnionBounds(RECT* rc, CPlate* page) {
  RECT own;
  GetRect(&own, page);
  rc->left = std::min(rc->left, own.left);
  rc->top = std::min(rc->top, own.top);
  rc->right = std::max(rc->right, own.right);
  rc->bottom = std::max(rc->bottom, own.bottom);
  CBaseObject::UnionBounds(rc, page);
}

// ---- Transitions ----

template <class Get>
int32_t CCWObject::ResolveFromGroups(bool in, int32_t own, Get get) {
  // The loop overwrites the answer on its way up, so the last group that qualifies wins. With an
  // own value of 3, an inner group giving 5 and an outer one giving 7, the answer is 7; if the
  // outer group's type is 0, it is 5. The type decides for the other settings too: a group's delay
  // counts only if its type for that side is not 0. The walk ends at the first parent that is not
  // a group.
  int32_t answer = own;
  for (CBaseObject* p = m_pParent; p && IsGroupTag(p->m_nType); p = p->m_pParent) {
    // A group class that is not built on CGroupObject has no settings to give.
    const auto* group = dynamic_cast<const CGroupObject*>(p);
    if (group && group->GetTransitionType(in) != 0) answer = get(*group);
  }
  return answer;
}

int32_t CCWObject::GetTransitionType(bool in) {
  // Without this test an embedded object would answer its own stored type.
  if (m_pParent && m_pParent->m_nType == TAG_CWOB) return 0;
  return ResolveFromGroups(in, m_transition.GetType(in),
                           [in](const CGroupObject& g) { return g.GetTransitionType(in); });
}

int32_t CCWObject::GetTransitionDelay(bool in) {
  return ResolveFromGroups(in, m_transition.GetDelay(in),
                           [in](const CGroupObject& g) { return g.GetTransitionDelay(in); });
}

int32_t CCWObject::GetTransitionSpeed(bool in) {
  return ResolveFromGroups(in, m_transition.GetSpeed(in),
                           [in](const CGroupObject& g) { return g.GetTransitionSpeed(in); });
}

int32_t CCWObject::GetTransitionEffect(bool in) {
  return ResolveFromGroups(in, m_transition.GetEffect(in),
                           [in](const CGroupObject& g) { return g.GetTransitionEffect(in); });
}

// ---- Readers ----

namespace {

void SetFlag(uint32_t& flags, uint32_t bit, bool on) {
  // A false value leaves the bit as it was; it does not clear it.
  if (on) flags |= bit;
}

}  // namespace

void CCWObject::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CBaseObject::ReadXml(title, element);
  m_transition.ReadXml(title, element);

  // Attributes are read before the child elements because SetRect below needs the anchor flags
  // they set.
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    if (XmlNameIs(a, "visible")) m_bVisible = XmlGetBool(a);
    else if (XmlNameIs(a, "ontop")) m_bOnTop = XmlGetBool(a);
    else if (XmlNameIs(a, "locked")) m_bLocked = XmlGetBool(a);
    else if (XmlNameIs(a, "proportional")) m_bProportional = XmlGetBool(a);
    else if (XmlNameIs(a, "ontopenable")) m_bOnTopEnabled = XmlGetBool(a);
    else if (XmlNameIs(a, "useemptyalttag")) SetFlag(m_nObjectFlags, CWFLAG_USEEMPTYALTTAG, XmlGetBool(a));
    else if (XmlNameIs(a, "nohtmlpreload")) SetFlag(m_nObjectFlags, CWFLAG_NOHTMLPRELOAD, XmlGetBool(a));
    else if (XmlNameIs(a, "posfromright")) SetFlag(m_nObjectFlags, CWFLAG_POSFROMRIGHT, XmlGetBool(a));
    else if (XmlNameIs(a, "posfrombottom")) SetFlag(m_nObjectFlags, CWFLAG_POSFROMBOTTOM, XmlGetBool(a));
    else if (XmlNameIs(a, "resource")) SetFieldFromId(title, XmlGetInt(a), m_pRes);
  }

  // The rectangle is only remembered here, so that "possize" wins whichever of the two elements
  // comes first.
  bool sawRect = false;
  bool sawPosSize = false;
  RECT rect{};
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "rect")) {
      XmlGetRect(c, &rect);
      sawRect = true;
    } else if (XmlNameIs(c, "cssclasses")) {
      m_strCssClasses = XmlGetText(c);
    } else if (XmlNameIs(c, "possize")) {
      POINT pt{m_nX, m_nY};
      SIZE size{m_nWidth, m_nHeight};
      XmlGetPointSize(c, &pt, &size);
      m_nX = pt.x;
      m_nY = pt.y;
      m_nWidth = size.cx;
      m_nHeight = size.cy;
      sawPosSize = true;
    }
  }
  // "rect" gives edges measured from the page's left and top, so it goes through SetRect, which
  // uses the page size of the nearest container as it stands now. "possize" is already in the
  // stored form and was copied as it is.
  if (sawRect && !sawPosSize) SetRect(rect, nullptr);
  // This also turns an unset position of -1 into 0, while an unset width or height stays -1.
  if (m_nX < 0) m_nX = 0;
  if (m_nY < 0) m_nY = 0;
}

uint32_t CCWObject::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  // If the base part fails, the answer is 0 and the fields below keep their values.
  if (!r.Part([&](uint32_t part) { return CBaseObject::ReadBinary(title, file, part); })) return 0;

  // Without a title the record is read in the newer layout, as 12 passes both tests against 8
  // below.
  const int32_t version = title ? title->m_nVersion : 12;
  POINT pt{m_nX, m_nY};
  if (r.Point(pt)) {
    m_nX = pt.x;
    m_nY = pt.y;
  }
  SIZE size{m_nWidth, m_nHeight};
  if (r.Size(size)) {
    // Older titles store the right and bottom edges.
    if (version < 8) {
      size.cx = WrapSub(size.cx, m_nX);
      size.cy = WrapSub(size.cy, m_nY);
    }
    m_nWidth = size.cx;
    m_nHeight = size.cy;
  }
  // Clamping has to follow the edge conversion: a stored left of -10 and right of 90 give a width
  // of 100, but clamping first would give 90.
  if (m_nX < 0) m_nX = 0;
  if (m_nY < 0) m_nY = 0;
  r.I32(m_bVisible);
  int32_t resourceId = 0;
  if (r.I32(resourceId)) SetFieldFromId(title, resourceId, m_pRes);
  r.I32(m_bOnTop);
  r.I32(m_bLocked);
  r.I32(m_bProportional);
  r.U32(m_nObjectFlags);

  if (r.HasMore()) {
    if (version >= 8) {
      // The transition takes its bytes straight from the file, so they are added to the reader's
      // count by hand.
      r.Add(m_transition.ReadBinary(title, file, r.Left()));
    } else {
      // In delay, in speed, out delay, out speed, as far as the part goes;
      // the fly directions are bits of the object flags.
      int32_t words[4] = {0, 0, 0, 0};
      for (int32_t& w : words) r.I32(w);
      // The object flags must have been read by now, since they are an input here and the result
      // replaces them.
      m_nObjectFlags = m_transition.SetFromFlags(m_nObjectFlags, words[0], words[1], 0, words[2], words[3], 0);
    }
  }
  return r.Consumed();
}

void CCWObject::DropReferences(const RemovedObjectSet& removed) {
  DropIfRemoved(m_pRes, removed);
  CBaseObject::DropReferences(removed);
}
