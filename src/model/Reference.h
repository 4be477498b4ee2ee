// The bibliographic reference of something shown in a title: author, title,
// publishing house and date. Media objects embed one; text objects keep a
// list that their "##Reference " links point to.
#pragma once
#include <cstdint>

#include "platform/text/WString.h"

class CBinaryFile;
class CTitleData;
class TiXmlElement;

class CReference {
 public:
  // Takes the title's next id (0 while the title loads or without a title).
  explicit CReference(CTitleData* title = nullptr);
  CReference(const CReference& other) = default;
  CReference& operator=(const CReference& other) = default;
  virtual ~CReference() = default;

  bool operator==(const CReference& other) const;
  bool operator!=(const CReference& other) const { return !(*this == other); }

  // Reads a "reference" element; every reference read this way is present.
  void ReadXml(CTitleData* title, const TiXmlElement* element);
  // Reads a legacy record that begins with its own length; answers the
  // bytes consumed.
  virtual uint32_t ReadBinary(CBinaryFile& file);
  virtual uint32_t GetRecordSize() const { return 0; }

  int32_t m_nId = 0;
  int32_t m_bPresent = 0;
  WString m_strAuthor;
  WString m_strTitle;
  WString m_strPublisher;
  WString m_strDate;
};
