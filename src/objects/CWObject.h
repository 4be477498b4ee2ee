// Base of everything placed on a page in a rectangle of its own (text,
// images, media, buttons, tables of contents, documents, form fields, ...):
// position and size in page units with optional anchoring to the right and
// bottom page edges, visibility, the resource shown, CSS classes, the in and
// out transitions (which enclosing groups override) and the run-time
// position and size that move and size actions give it.
#pragma once
#include <cstdint>

#include "model/BaseObject.h"
#include "model/Transition.h"
#include "platform/text/WString.h"
#include "platform/types/Types.h"

class CRes;

// ContentKind: which kind of content object; also the index of its XML
// element name in kContentKindNames.
enum ContentKind : int32_t {
  CONTENT_TEXT = 0,
  CONTENT_IMAGE = 1,
  CONTENT_ANIMIMAGE = 2,
  CONTENT_VIDEO = 3,
  CONTENT_AUDIO = 4,
  CONTENT_BUTTON = 5,
  CONTENT_TOC = 6,
  CONTENT_REFERENCELIST = 7,
  CONTENT_DOCUMENT = 8,
  CONTENT_IPIX = 9,
  CONTENT_OTHER = 10,
  CONTENT_FORMBASE = 11,
  CONTENT_TESTTIMER = 12,
  CONTENT_MENU = 13,
  CONTENT_EQUATION = 14,
  CONTENT_PROGRESSBAR = 15,
};

// The names of the kinds by code, then an empty string.
extern const char16_t* const kContentKindNames[17];

// Bits of CCWObject::m_nObjectFlags.
constexpr uint32_t CWFLAG_USEEMPTYALTTAG = 0x100;
constexpr uint32_t CWFLAG_NOHTMLPRELOAD = 0x200;
constexpr uint32_t CWFLAG_POSFROMRIGHT = 0x1000000;
constexpr uint32_t CWFLAG_POSFROMBOTTOM = 0x2000000;

class CPlate;

// Page-unit arithmetic on values read from a title: 32-bit, wrapping as the
// stored form does, never undefined.
inline int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t WrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

class CCWObject : public CBaseObject {
 public:
  // Tag CWOB; the loaders pass no resource.
  CCWObject(CTitleData* title, CBaseObject* parent, int32_t kind, CRes* resource, const WString& name);

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override;
  uint32_t GetKind() const override { return uint32_t(m_nContentKind); }
  void UnionBounds(RECT* rc, CPlate* page) override;
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;
  // Forgets a removed resource, then walks the children.
  void DropReferences(const RemovedObjectSet& removed) override;

  // What a kind of object can do, asked by the page runtime.
  virtual bool CanResize() const { return true; }
  virtual bool UsesStreamUrl() const { return false; }
  virtual bool HasDisplayArea() const { return true; }
  virtual bool IsPluginWindow() const { return false; }

  // Geometry in page units. `page` is the container whose page size counts
  // for anchoring; none: the object's own nearest container.
  int32_t GetLeft(CPlate* page);
  int32_t GetTop(CPlate* page);
  int32_t GetWidth(CPlate* page = nullptr) const { return m_nWidth; }
  int32_t GetHeight(CPlate* page = nullptr) const { return m_nHeight; }
  void GetRect(RECT* rc, CPlate* page);
  void GetPosition(POINT* pt, CPlate* page);
  void GetSize(SIZE* size) const;
  int32_t SetLeft(int32_t value, CPlate* page);
  int32_t SetTop(int32_t value, CPlate* page);
  void SetWidth(int32_t value, bool raw = false) { m_nWidth = value; }
  void SetHeight(int32_t value, bool raw = false) { m_nHeight = value; }
  void SetRect(const RECT& rc, CPlate* page);
  // Hook for an object window that outgrows its rectangle; leaves it as it is.
  virtual int AdjustRect(RECT* rc) { return 0; }
  // The state asked about (shown: true, hidden: false).
  virtual int GetShowState(int state) { return state; }

  // The transition of the in (true) or out (false) side, with the settings
  // of enclosing groups taking over: the outermost enclosing group whose
  // type for that side is not 0 wins. An object embedded in another content
  // object has no transition type of its own.
  virtual int32_t GetTransitionType(bool in);
  int32_t GetTransitionDelay(bool in);
  int32_t GetTransitionSpeed(bool in);
  int32_t GetTransitionEffect(bool in);

  int32_t m_bVisible = 1;
  int32_t m_bOnTop = 0;
  int32_t m_bOnTopEnabled = 1;
  int32_t m_nContentKind = CONTENT_TEXT;
  CRes* m_pRes = nullptr;  // may hold -1 (or -2 for animations) as read
  uint32_t m_nObjectFlags = 0;
  CTransition m_transition;
  int32_t m_bLocked = 0;
  int32_t m_bProportional = 0;
  // Run-time rectangle of move and size actions, valid while m_bMoved or
  // m_bResized is set.
  int32_t m_nRuntimeX = -1;
  int32_t m_nRuntimeY = -1;
  int32_t m_nRuntimeWidth = -1;
  int32_t m_nRuntimeHeight = -1;
  int32_t m_bMoved = 0;
  int32_t m_bResized = 0;
  WString m_strCssClasses;
  // Stored position and size; -1 = not set. Anchored to an edge, x (y) is
  // the distance of the left (top) edge from the page's right (bottom) edge.
  int32_t m_nX = -1;
  int32_t m_nY = -1;
  int32_t m_nWidth = -1;
  int32_t m_nHeight = -1;

 private:
  CPlate* PageFor(CPlate* page);
  // The value of the enclosing groups for one side, starting from `own`.
  template <class Get>
  int32_t ResolveFromGroups(bool in, int32_t own, Get get);
};
