// The plain object group (tag OGRP) that keeps objects together on a page.
// On a results page a group may be marked as its header or footer.
#pragma once
#include <cstdint>

#include "objects/GroupObject.h"

// Bits of CObjGroup::m_nGroupFlags.
constexpr uint32_t GROUPFLAG_HEADER = 0x1;
constexpr uint32_t GROUPFLAG_FOOTER = 0x2;

class CObjGroup : public CGroupObject {
 public:
  explicit CObjGroup(CTitleData* title, CBaseObject* parent = nullptr, const WString& name = WString());

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override { return 0; }
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;

  uint32_t m_nGroupFlags = 0;
};
