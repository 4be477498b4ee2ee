// A picture on a page: the picture resource, a bibliographic reference and,
// for images made with one of the creator tools, that tool's data (a shape,
// a chart or a QR code), kept with the object.
#pragma once
#include <cstdint>
#include <vector>

#include "model/Reference.h"
#include "objects/CWObject.h"

// Bits of the base flags word: which creator the creator data belongs to.
constexpr uint32_t IMAGEFLAG_SHAPEDATA = 0x200;
constexpr uint32_t IMAGEFLAG_CHARTDATA = 0x400;
constexpr uint32_t IMAGEFLAG_QRCODEDATA = 0x1000;

// The QR-code block: its size and the offsets of its fields.
constexpr size_t kQrCodeBlockSize = 1832;

class CObjImage : public CCWObject {
 public:
  explicit CObjImage(CTitleData* title, CBaseObject* parent = nullptr, CRes* resource = nullptr,
                     const WString& name = WString());

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override;
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;

  // Decoders of the creator elements.
  static std::vector<uint8_t> DecodeChartData(std::u16string_view text);
  static std::vector<uint8_t> DecodeQrCodeData(std::u16string_view text);

  uint32_t m_nLegacyWord = 0;
  CReference m_reference;
  // Empty: none. Otherwise a block whose first u32 gives its total length.
  std::vector<uint8_t> m_creatorData;
};
