// An external object: content the title does not draw itself (an applet, a
// movie, HTML or script, a style sheet, a server page or a web widget).
#pragma once
#include <cstdint>
#include <vector>

#include "objects/CWObject.h"

class CVariable;

enum ExternalType : int32_t {
  EXTERNAL_JAVA = 0,
  EXTERNAL_JAVASCRIPT = 1,
  EXTERNAL_SHOCKWAVE = 2,
  EXTERNAL_FLASH = 3,
  EXTERNAL_OTHER = 4,
  EXTERNAL_ASP = 5,
  EXTERNAL_JSP = 6,
  EXTERNAL_METATAGS = 7,
  EXTERNAL_TOPFILESCRIPT = 8,
  EXTERNAL_PHP = 9,
  EXTERNAL_CSS = 10,
  EXTERNAL_COLDFUSION = 11,
  EXTERNAL_ASPX = 12,
  EXTERNAL_BOTTOMFILESCRIPT = 13,
  EXTERNAL_LEGACY99 = 99,  // only in legacy titles: no transitions
};

class CObjOther : public CCWObject {
 public:
  explicit CObjOther(CTitleData* title, CBaseObject* parent = nullptr, CRes* resource = nullptr,
                     const WString& name = WString());
  // The fields of this kind; objects of the tree are not copied.
  bool operator==(const CObjOther& other) const;
  bool operator!=(const CObjOther& other) const { return !(*this == other); }

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override { return 0; }
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;
  bool HasDisplayArea() const override;
  bool IsPluginWindow() const override { return true; }
  int32_t GetTransitionType(bool in) override;
  void DropReferences(const RemovedObjectSet& removed) override;

  WString m_strClass;
  WString m_strHtml;
  int32_t m_nExternalType = EXTERNAL_OTHER;
  std::vector<WString> m_paramNames;
  std::vector<WString> m_paramValues;
  std::vector<CRes*> m_supportFiles;  // the title's
  int32_t m_bUseJar = 0;
  int32_t m_nSubtype = -1;
  std::vector<CVariable*> m_requiredVars;  // the title's
};

// Name of an external type in the title XML; null for codes outside the table.
const char* ExternalTypeName(int32_t type);
