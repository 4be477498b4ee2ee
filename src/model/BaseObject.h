// Base of every object of a loaded title: type tag, id, place in the tree
// (parent and owned children in reading order), name, description, flags,
// last-updated time and the window that currently shows the object.
#pragma once
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "platform/text/WString.h"
#include "platform/types/Types.h"

class CBinaryFile;
class CPlate;
class CTitleData;
class CWndObject;
class TiXmlElement;

// Four letters in a u32 whose bytes in memory read the letters in order.
using ObjectTypeTag = uint32_t;

constexpr ObjectTypeTag MakeObjectTypeTag(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) | (uint32_t(uint8_t(s[2])) << 16) |
         (uint32_t(uint8_t(s[3])) << 24);
}

constexpr ObjectTypeTag TAG_TITL = MakeObjectTypeTag("TITL");
constexpr ObjectTypeTag TAG_CHAP = MakeObjectTypeTag("CHAP");
constexpr ObjectTypeTag TAG_SECT = MakeObjectTypeTag("SECT");
constexpr ObjectTypeTag TAG_PAGE = MakeObjectTypeTag("PAGE");
constexpr ObjectTypeTag TAG_FRAM = MakeObjectTypeTag("FRAM");
constexpr ObjectTypeTag TAG_ASSU = MakeObjectTypeTag("ASSU");
constexpr ObjectTypeTag TAG_TEST = MakeObjectTypeTag("TEST");
constexpr ObjectTypeTag TAG_SURV = MakeObjectTypeTag("SURV");
constexpr ObjectTypeTag TAG_TSEC = MakeObjectTypeTag("TSEC");
constexpr ObjectTypeTag TAG_TRST = MakeObjectTypeTag("TRST");
constexpr ObjectTypeTag TAG_QUST = MakeObjectTypeTag("QUST");
constexpr ObjectTypeTag TAG_OQST = MakeObjectTypeTag("OQST");
constexpr ObjectTypeTag TAG_ACTN = MakeObjectTypeTag("ACTN");
constexpr ObjectTypeTag TAG_CWOB = MakeObjectTypeTag("CWOB");
constexpr ObjectTypeTag TAG_FORM = MakeObjectTypeTag("FORM");
constexpr ObjectTypeTag TAG_OGRP = MakeObjectTypeTag("OGRP");
constexpr ObjectTypeTag TAG_RGRP = MakeObjectTypeTag("RGRP");
constexpr ObjectTypeTag TAG_TRQG = MakeObjectTypeTag("TRQG");
constexpr ObjectTypeTag TAG_NOTE = MakeObjectTypeTag("NOTE");
static_assert(TAG_TITL == 0x4C544954u);

// True for the tags of containers (TITL, CHAP, SECT, PAGE, FRAM, ASSU, TEST,
// TSEC, TRST, QUST).
bool IsContainerTag(ObjectTypeTag tag);

// Objects (and resources or variables) removed from a title; every holder of
// a reference forgets the ones it finds here.
using RemovedObjectSet = std::unordered_set<const void*>;

// Deepest an object may sit in a title's tree (the root is at depth 1). The
// loaders refuse an object that would sit deeper, so every walk over a tree
// read from a file recurses at most this far.
constexpr int kMaxObjectDepth = 128;

// Counts the changes to every title tree in the program (children added or
// taken out, objects deleted, ids changed, a page list rebuilt): a cache of a
// walk over a tree keeps the count it was made at and is good while the count
// stays the same.
uint64_t TreeStamp();
void TouchTree();
// Counts the draws of tests' pages, which change no tree: only what follows
// a test's drawn pages keeps this count too.
uint64_t DrawnPagesStamp();
void TouchDrawnPages();

// Bits of the flags word.
constexpr uint32_t OBJFLAG_AUTHORCONTROL = 0x1;
constexpr uint32_t OBJFLAG_SOCIALOBJ = 0x2000;
constexpr uint32_t OBJFLAG_STATUSINDICATOR = 0x10000;

class CBaseObject {
 public:
  CBaseObject() = default;
  // Takes the title's next id (0 while the title loads). Does not add the
  // object to the parent's children.
  CBaseObject(CTitleData* title, CBaseObject* parent, ObjectTypeTag tag, const WString& name);
  CBaseObject(const CBaseObject&) = delete;
  CBaseObject& operator=(const CBaseObject&) = delete;
  // Deletes every child.
  virtual ~CBaseObject();

  // Reads the base part of a legacy record; answers the bytes consumed.
  virtual uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length);
  virtual uint32_t GetRecordSize() const { return 0; }
  virtual uint32_t GetTreeRecordSize() const;
  // A child action fires on a mouse click or double click.
  virtual bool HasClickAction() const;
  virtual bool IsTimed() const { return false; }
  virtual void PropagateLastUpdated(uint32_t time, CBaseObject* target);
  virtual bool ReservedQuery() const { return true; }
  virtual uint32_t GetKind() const { return m_nType; }
  virtual void DetachRuntime();
  virtual void UnionBounds(RECT* rc, CPlate* page);
  virtual void ResolveReferences(CTitleData* title) {}
  virtual void DropReferences(const RemovedObjectSet& removed);
  virtual void ReadXml(CTitleData* title, const TiXmlElement* element);

  // The object of that id: from a title's root through the title's id index
  // (CTitleData::FindObjectById), else a pre-order search of this object and
  // its descendants.
  CBaseObject* FindById(int32_t id);
  // Pre-order search of this object and its descendants, without the index.
  CBaseObject* FindInSubtree(int32_t id);
  // Sets the id, keeping the title's id index in step.
  void SetId(int32_t id);
  // 1 for an object without parent, else one more than the parent's.
  int GetDepth() const;
  // Time 0 means now. Answers the stored value.
  uint32_t SetLastUpdated(uint32_t time);
  bool IsUnderAuthorControl(const CTitleData* title) const;

  ObjectTypeTag GetType() const { return m_nType; }
  int32_t GetId() const { return m_nId; }
  CBaseObject* GetParent() const { return m_pParent; }
  const std::vector<CBaseObject*>& GetChildren() const { return m_children; }
  // Appends to the children (taking ownership) and sets the parent.
  void AppendChild(CBaseObject* child);
  // Inserts among the children at `at` (taking ownership) and sets the parent.
  void InsertChild(size_t at, CBaseObject* child);
  // Takes the child out of the children without deleting it.
  bool RemoveChild(CBaseObject* child);

  WString m_strName;
  ObjectTypeTag m_nType = 0;
  int32_t m_nId = 0;
  CBaseObject* m_pParent = nullptr;
  std::vector<CBaseObject*> m_children;
  WString m_strDescription;
  uint32_t m_nFlags = 0;
  uint32_t m_nLastUpdated = 0;
  CWndObject* m_pWnd = nullptr;
  // The title whose id index holds this object, and the id it is held
  // under; none while the object is in no title's tree.
  CTitleData* m_pIndexTitle = nullptr;
  int32_t m_nIndexedId = 0;

 private:
  // Takes the child out of the children; the index is left alone.
  bool DetachChild(CBaseObject* child);
  // Adds the child's subtree to this object's title index, or takes it out
  // of the one it was in.
  void MoveIndexedSubtree(CBaseObject* child);
};

// The value -1 that some pointer fields hold in place of an object (meaning
// "inherit" or "none", as the field says).
template <class T>
T* MinusOnePtr() {
  return reinterpret_cast<T*>(intptr_t(-1));
}
template <class T>
bool IsRealPointer(const T* p) {
  return p != nullptr && p != reinterpret_cast<const T*>(intptr_t(-1));
}
// Clears `p` when it points at something in `removed`.
template <class T>
void DropIfRemoved(T*& p, const RemovedObjectSet& removed) {
  if (IsRealPointer(p) && removed.count(p)) p = nullptr;
}
