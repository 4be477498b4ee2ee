/*
 * Reads a picture object and turns the creator tool data found in XML into the byte blocks that
 * the object keeps. Chart and QR-code text become blocks that start with their own total length as
 * a little-endian u32, followed by UTF-16LE text or by fixed fields. ReadXml picks the decoder by
 * element name and sets the matching flag bit; ReadBinary takes the creator block from the record
 * after the base part, a legacy word and the reference.
 */
#include "objects/ObjImage.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>

#include "common/XmlReaders.h"
#include "model/RecordReader.h"
#include "objects/CreatorData.h"
#include "platform/text/Numbers.h"

namespace {

// A text field of the QR-code block: offset and capacity in characters,
// the terminating 0 included.
struct QrField {
  const char16_t* name;
  size_t offset;
  size_t capacity;
};

// The text fields lie end to end: 257 characters from offset 16 reach 16 + 514 = 530, where
// company begins, and msg ends at 1572 + 260 = 1832, the block size. Names that share an offset,
// such as addr1 and latitude, overwrite each other, so the later element in the text wins.
constexpr QrField kQrFields[] = {
    {u"text", 16, 257},       {u"address", 16, 257},      {u"company", 530, 51},    {u"phone", 632, 26},
    {u"email", 684, 129},     {u"addr1", 942, 51},        {u"location", 942, 51},   {u"latitude", 942, 51},
    {u"addr2", 1044, 51},     {u"description", 1044, 51}, {u"longitude", 1044, 51}, {u"url", 1146, 129},
    {u"startdate", 1404, 21}, {u"starttime", 1446, 21},   {u"enddate", 1488, 21},   {u"endtime", 1530, 21},
    {u"msg", 1572, 130},
};

void PutU32(std::vector<uint8_t>& block, size_t offset, uint32_t value) {
  // Lowest byte first: 1832 is 0x728 and is stored as 28 07 00 00. The block must have four bytes
  // from the offset on.
  for (size_t i = 0; i < 4; ++i) block[offset + i] = uint8_t(value >> (8 * i));
}

// Copies the text as UTF-16LE, cut to leave room for the terminating 0.
void PutText(std::vector<uint8_t>& block, const QrField& field, std::u16string_view text) {
  const size_t count = std::min(text.size(), field.capacity - 1);
  for (size_t i = 0; i < field.capacity; ++i) {
    const char16_t c = i < count ? text[i] : u'\0';
    block[field.offset + 2 * i] = uint8_t(c);
    block[field.offset + 2 * i + 1] = uint8_t(c >> 8);
  }
}

bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

}  // namespace

CObjImage::CObjImage(CTitleData* title, CBaseObject* parent, CRes* resource, const WString& name)
    : CCWObject(title, parent, CONTENT_IMAGE, resource, name), m_reference(title) {
  m_bProportional = 1;
}

uint32_t CObjImage::GetRecordSize() const {
  return CCWObject::GetRecordSize() + m_reference.GetRecordSize() + 8 + uint32_t(m_creatorData.size());
}

std::vector<uint8_t> CObjImage::DecodeChartData(std::u16string_view text) {
  std::u16string decoded;
  // One pass over the text, so a decoded character is not decoded again: &amp;lt; gives &lt; and
  // not a bracket.
  for (size_t i = 0; i < text.size();) {
    const std::u16string_view rest = text.substr(i);
    if (rest.starts_with(u"&lt;")) {
      decoded += u'<';
      i += 4;
    } else if (rest.starts_with(u"&gt;")) {
      decoded += u'>';
      i += 4;
    } else if (rest.starts_with(u"&amp;")) {
      decoded += u'&';
      i += 5;
    } else if (rest.starts_with(u"&#") && rest.size() > 2 && IsHexDigit(rest[2])) {
      // Up to three hexadecimal digits; the entity takes five characters.
      uint32_t value = 0;
      // Stops at the first character that is no hexadecimal digit: &#0D; gives 0 * 16 + 13 = 13.
      // Setting bit 0x20 turns D into d, so one formula serves both cases.
      for (size_t d = 2; d < 5 && d < rest.size() && IsHexDigit(rest[d]); ++d)
        value = value * 16 + uint32_t(rest[d] <= u'9' ? rest[d] - u'0' : (rest[d] | 0x20) - u'a' + 10);
      decoded += char16_t(value);
      // The smaller value keeps the index within the text when it ends inside the entity.
      i += std::min<size_t>(5, rest.size());
    } else {
      decoded += text[i++];
    }
  }
  // Length word, text and terminating 0: the text AB takes 4 + 2 * 3 = 10 bytes, and the length
  // counts itself.
  std::vector<uint8_t> block(4 + 2 * (decoded.size() + 1), 0);
  PutU32(block, 0, uint32_t(block.size()));
  for (size_t i = 0; i < decoded.size(); ++i) {
    block[4 + 2 * i] = uint8_t(decoded[i]);
    block[5 + 2 * i] = uint8_t(decoded[i] >> 8);
  }
  return block;
}

std::vector<uint8_t> CObjImage::DecodeQrCodeData(std::u16string_view text) {
  std::vector<uint8_t> block(kQrCodeBlockSize, 0);
  PutU32(block, 0, uint32_t(kQrCodeBlockSize));

  WString s(text);
  s.Replace(u"&amp;", u"&");
  s.Replace(u"&lt;", u"<");
  s.Replace(u"&gt;", u">");
  s.Replace(u"&#13;", u"");

  int start = 0;
  while (start <= s.GetLength()) {
    // Each piece runs from one opening bracket to the next, so a type element holding 2 yields an
    // empty piece, "type>2" and "/type>", and only the middle one is used. After the last piece
    // start passes the length, which ends the loop.
    int next = s.Find(u'<', start);
    const WString piece = next < 0 ? s.Mid(start) : s.Mid(start, next - start);
    start = next < 0 ? s.GetLength() + 1 : next + 1;
    if (piece.IsEmpty() || piece[0] == u'/') continue;
    const int close = piece.Find(u'>');
    WString name = close < 0 ? piece : piece.Left(close);
    const int blank = name.Find(u' ');
    if (blank >= 0) name = name.Left(blank);
    const WString value = close < 0 ? WString() : piece.Mid(close + 1);

    if (name.EqualsNoCase(u"type")) {
      PutU32(block, 4, uint32_t(ParseInt32(value.view())));
    } else if (name.EqualsNoCase(u"allday") || name.EqualsNoCase(u"latlong")) {
      const uint32_t on = value.EqualsNoCase(u"true") || value == u"1";
      PutU32(block, name.EqualsNoCase(u"allday") ? 12 : 8, on);
    } else {
      for (const QrField& field : kQrFields) {
        if (name.EqualsNoCase(field.name)) {
          PutText(block, field, value.view());
          break;
        }
      }
    }
  }
  return block;
}

void CObjImage::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CCWObject::ReadXml(title, element);
  // The creator elements all fill m_creatorData, so the last one read supplies the data, while
  // their flag bits add up.
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "reference")) {
      m_reference.ReadXml(title, c);
    } else if (XmlNameIs(c, "creatorshapeutildata")) {
      m_creatorData.clear();
      DecodeHexPairs(XmlGetText(c).view(), m_creatorData, false);
      m_nFlags |= IMAGEFLAG_SHAPEDATA;
    } else if (XmlNameIs(c, "creatorcharttooldata")) {
      m_creatorData = DecodeChartData(XmlGetText(c).view());
      m_nFlags |= IMAGEFLAG_CHARTDATA;
    } else if (XmlNameIs(c, "creatorqrcodedata")) {
      m_nFlags |= IMAGEFLAG_QRCODEDATA;
      m_creatorData = DecodeQrCodeData(XmlGetText(c).view());
    }
  }
}

uint32_t CObjImage::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  if (!r.Part([&](uint32_t part) { return CCWObject::ReadBinary(title, file, part); }) || !r.HasMore())
    return r.Consumed();
  r.U32(m_nLegacyWord);
  if (r.HasMore()) r.Add(m_reference.ReadBinary(file));
  if (r.HasMore()) ReadCreatorBlock(r, m_creatorData);
  return r.Consumed();
}
