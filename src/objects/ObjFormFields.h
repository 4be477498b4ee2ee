// The form fields by class: entry fields, lists (drop lists and list boxes,
// with their items) and radio buttons or check boxes.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "objects/ObjFormBase.h"

class CObjFormEntry : public CObjFormBase {
 public:
  explicit CObjFormEntry(CTitleData* title, CBaseObject* parent = nullptr, const WString& name = WString());

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;

  int32_t m_nMaxChars = 40;
  WString m_strInitialText;
  COLORREF m_crBackground = COLORREF(-1);
};

// One item of a list field.
class CCheckListItem {
 public:
  // Answers the bytes consumed: the length word, the selected word and the
  // text when the length word leaves room for one.
  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file);
  void ReadXml(CTitleData* title, const TiXmlElement* element);

  bool operator==(const CCheckListItem& other) const {
    return m_bSelected == other.m_bSelected && m_strText == other.m_strText;
  }

  WString m_strText;
  int32_t m_bSelected = 0;
};

class CObjFormList : public CObjFormBase {
 public:
  // A drop list (COMB) or list box (LIST).
  explicit CObjFormList(CTitleData* title, CBaseObject* parent = nullptr, uint32_t subKind = FIELD_LIST,
                        const WString& name = WString());

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;

  // The texts of the selected items joined by ","; only the first one
  // unless several may be selected.
  WString GetSelectedText() const;

  std::vector<std::unique_ptr<CCheckListItem>> m_items;
  COLORREF m_crBackground = COLORREF(-1);
};

class CObjFormRadio : public CObjFormBase {
 public:
  // A radio button (RADO) or check box (CHKB).
  explicit CObjFormRadio(CTitleData* title, CBaseObject* parent = nullptr, uint32_t subKind = FIELD_RADO,
                         const WString& name = WString());

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;
  // Radio buttons and check boxes keep their size.
  bool CanResize() const override { return false; }

  WString m_strLabel;
};
