// A table of contents on a page: the chapters, sections, tests and,
// optionally, pages of part of the title, for the learner to jump to.
#pragma once
#include <cstdint>

#include "objects/CWObject.h"
#include "objects/PageScope.h"
#include "objects/TextStyleObj.h"

class TiXmlAttribute;

// Appearance
constexpr int32_t TOCLOOK_INDENTEDLIST = 0;
constexpr int32_t TOCLOOK_TREEVIEW = 1;
constexpr int32_t TOCLOOK_DROPDOWNLIST = 2;

// The scope of an attribute value among "title", "chapter", "section",
// "test" and "testsection"; another value throws naming "scope".
ObjectTypeTag ReadPlateScope(const TiXmlAttribute* attribute);

class CObjTOC : public CCWObject, public CTextStyleObj {
 public:
  // The title's default font when there is a title.
  explicit CObjTOC(CTitleData* title, CBaseObject* parent = nullptr, const WString& name = WString());

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override { return CCWObject::GetRecordSize() + 128; }
  void PropagateLastUpdated(uint32_t time, CBaseObject* target) override;
  void ResolveReferences(CTitleData* title) override;
  void DropReferences(const RemovedObjectSet& removed) override;
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;

  // The container the table covers.
  CPlate* GetScopePlate(CTitleData* title);

  int32_t m_bShowPages = 1;
  int32_t m_bUseIcons = 1;
  int32_t m_nAppearance = TOCLOOK_TREEVIEW;
  int32_t m_bTransparentFrame = 0;
  int32_t m_nFrameObjectId = 0;
  CBaseObject* m_pFrameObject = nullptr;  // not owned
  ObjectTypeTag m_nScope = TAG_TITL;
  CExcludedPages m_excluded;
  CRes* m_pInProgressImage = nullptr;
  CRes* m_pNotStartedImage = nullptr;
};
