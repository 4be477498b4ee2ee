/*
 * Turns parsed XML nodes into typed values. Dynamic casts find out whether a node is an element or
 * an attribute, and the value then comes from the attribute or from the element's first text
 * child. Integers, enumeration names and well-formed hexadecimal blocks are read straight from the
 * parser's UTF-8 bytes, while colours and irregular blocks go through XmlGetText and its wide
 * copy. Fail and LookUp throw on values they refuse, so a reader that fills a structure field by
 * field can leave it partly filled. Nothing is kept between calls.
 */
#include "common/XmlReaders.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/text/Codec.h"
#include "platform/text/Numbers.h"
#include "platform/types/Screen.h"

namespace {

WString FromUtf8(const char* s) { return WString(Utf8ToUtf16(s ? std::string_view(s) : std::string_view())); }

// dynamic_cast answers null for a null node, so a caller may pass one on and simply match neither
// kind.
const TiXmlElement* AsElement(const TiXmlBase* node) { return dynamic_cast<const TiXmlElement*>(node); }
const TiXmlAttribute* AsAttribute(const TiXmlBase* node) { return dynamic_cast<const TiXmlAttribute*>(node); }

// The element's text: the value of its first child when that child is text.
const TiXmlText* FirstText(const TiXmlElement* element) {
  // Dereferences the element, so callers check it first. Only the first child counts: text that
  // follows a comment or a nested element is not found.
  const TiXmlNode* first = element->FirstChild();
  return first ? first->ToText() : nullptr;
}

WString RawName(const TiXmlBase* node) {
  if (const TiXmlElement* e = AsElement(node)) return FromUtf8(e->Value());
  if (const TiXmlAttribute* a = AsAttribute(node)) return FromUtf8(a->Name());
  return WString();
}

// Being noreturn, it lets readers end in a call to Fail without a return value. A null node is
// accepted and gives an error with an empty name.
[[noreturn]] void Fail(const TiXmlBase* node) { throw CXMLParsingError(XMLERROR_INVALIDDATA, RawName(node)); }

struct EnumEntry {
  const char* name;
  int value;
};

// Matches the whole value, case included. The error carries the field name given by the caller
// rather than going through Fail, so it names the font property that was wrong.
int LookUp(const TiXmlAttribute* attribute, const EnumEntry* table, size_t count, const char16_t* field) {
  const char* value = attribute->Value();
  for (size_t i = 0; i < count; ++i)
    if (std::strcmp(value, table[i].name) == 0) return table[i].value;
  throw CXMLParsingError(XMLERROR_INVALIDDATA, field);
}

// These tables map lower-case spellings of the Win32 font constants to their values. An attribute
// holds one name, so flags such as those for clipping cannot be combined, and a name not listed
// makes LookUp throw.
constexpr EnumEntry kWeights[] = {
    {"fw_dontcare", 0}, {"fw_thin", 100},     {"fw_extralight", 200}, {"fw_light", 300},     {"fw_normal", 400},
    {"fw_medium", 500}, {"fw_semibold", 600}, {"fw_bold", 700},       {"fw_extrabold", 800}, {"fw_black", 900},
};
constexpr EnumEntry kCharsets[] = {
    {"ansi_charset", 0},          {"default_charset", 1},  {"symbol_charset", 2},    {"mac_charset", 77},
    {"shiftjis_charset", 128},    {"hangul_charset", 129}, {"johab_charset", 130},   {"gb2312_charset", 134},
    {"chinesebig5_charset", 136}, {"greek_charset", 161},  {"turkish_charset", 162}, {"hebrew_charset", 177},
    {"arabic_charset", 178},      {"baltic_charset", 186}, {"russian_charset", 204}, {"thai_charset", 222},
    {"easteurope_charset", 238},  {"oem_charset", 255},
};
constexpr EnumEntry kOutPrecision[] = {
    {"out_default_precis", 0}, {"out_string_precis", 1}, {"out_stroke_precis", 3},  {"out_tt_precis", 4},
    {"out_device_precis", 5},  {"out_raster_precis", 6}, {"out_tt_only_precis", 7}, {"out_outline_precis", 8},
};
constexpr EnumEntry kClipPrecision[] = {
    {"clip_default_precis", 0},
    {"clip_stroke_precis", 2},
    {"clip_lh_angles", 16},
    {"clip_embedded", 128},
};
constexpr EnumEntry kQuality[] = {
    {"default_quality", 0},        {"draft_quality", 1},       {"proof_quality", 2},
    {"nonantialiased_quality", 3}, {"antialiased_quality", 4},
};
// Pitch and family share one LOGFONTW byte: pitch uses the low bits and family the high four.
// XmlGetLogFont ORs them in, so their order does not matter; variable_pitch with ff_swiss gives
// 0x02 | 0x20 = 0x22.
constexpr EnumEntry kPitch[] = {{"default_pitch", 0}, {"fixed_pitch", 1}, {"variable_pitch", 2}};
constexpr EnumEntry kFamily[] = {
    {"ff_dontcare", 0x00}, {"ff_roman", 0x10},  {"ff_swiss", 0x20},
    {"ff_modern", 0x30},   {"ff_script", 0x40}, {"ff_decorative", 0x50},
};

template <size_t N>
int LookUp(const TiXmlAttribute* a, const EnumEntry (&table)[N], const char16_t* field) {
  return LookUp(a, table, N, field);
}

// Compares ranges instead of indexing kHex, because a wide character can lie beyond that table's
// 256 entries.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

void XmlParseText(TiXmlDocument& document, std::string_view text, TiXmlEncoding encoding) {
  // A UTF-8 lead byte makes the parser step up to 4 bytes at once.
  std::string padded;
  padded.reserve(text.size() + 4);
  padded.append(text);
  // A 4-byte lead as the last byte of a 10-byte text stands at offset 9, and the parser's step
  // takes it to 13, the last of the NULs added at 10 to 13. With fewer NULs the step could pass
  // the terminator.
  padded.append(4, '\0');
  document.Parse(padded.c_str(), nullptr, encoding);
}

void XmlParseBuffer(TiXmlDocument& document, std::string& text, TiXmlEncoding encoding) {
  const size_t size = text.size();
  // The append can move the string's storage, so pointers and views into `text` taken before the
  // call may no longer hold after it.
  text.append(4, '\0');
  document.Parse(text.c_str(), nullptr, encoding);
  text.resize(size);
}

WString XmlGetNodeName(const TiXmlBase* node) { return XmlDupText(RawName(node)); }

namespace {

void FixLineFeeds(std::u16string& s) {
  // Must run forwards, since each test needs the next character still unchanged: three line feeds
  // become two carriage returns and a line feed, whereas backwards the first would stay. Writing
  // the bound as i + 1 < size keeps an empty text from wrapping below zero.
  for (size_t i = 0; i + 1 < s.size(); ++i)
    if (s[i] == u'\n' && s[i + 1] == u'\n') s[i] = u'\r';
}

// FromUtf8 and XmlDupText in one copy.
WString DupUtf8(const char* s) {
  std::u16string text = Utf8ToUtf16(s ? std::string_view(s) : std::string_view());
  FixLineFeeds(text);
  return WString(std::move(text));
}

}  // namespace

WString XmlDupText(std::u16string_view text) {
  std::u16string s(text);
  FixLineFeeds(s);
  return WString(std::move(s));
}

WString XmlGetText(const TiXmlBase* node) {
  if (const TiXmlAttribute* a = AsAttribute(node)) return XmlGetText(a);
  if (const TiXmlElement* e = AsElement(node)) return XmlGetText(e);
  return WString();
}

WString XmlGetText(const TiXmlElement* element) {
  if (!element || !element->FirstChild()) return WString();
  const TiXmlText* t = FirstText(element);
  // A first child that is not text is an error here, while an element without children was
  // answered as empty above.
  if (!t) Fail(element);
  return DupUtf8(t->Value());
}

WString XmlGetText(const TiXmlAttribute* attribute) { return attribute ? DupUtf8(attribute->Value()) : WString(); }

// Unlike XmlGetText this neither throws nor fixes line feeds, so a caller can tell a missing text
// from an empty one.
bool XmlTryGetText(const TiXmlBase* node, WString* out) {
  if (const TiXmlAttribute* a = AsAttribute(node)) {
    *out = FromUtf8(a->Value());
    return true;
  }
  if (const TiXmlElement* e = AsElement(node)) {
    if (const TiXmlText* t = FirstText(e)) {
      *out = FromUtf8(t->Value());
      return true;
    }
  }
  return false;
}

// No white space is trimmed here, so the text has to be the bare word or digit. `node` serves only
// to name the culprit in the error.
bool XmlParseBool(const TiXmlBase* node, std::u16string_view text) {
  WString t(text);
  if (t.CompareNoCase(u"true") == 0 || text == u"1") return true;
  if (t.CompareNoCase(u"false") == 0 || text == u"0") return false;
  Fail(node);
}

bool XmlGetBool(const TiXmlBase* node) {
  WString text;
  if (!XmlTryGetText(node, &text)) Fail(node);
  return XmlParseBool(node, text);
}

int32_t XmlGetInt(const TiXmlBase* node) {
  if (const TiXmlElement* e = AsElement(node)) return XmlGetInt(e);
  if (const TiXmlAttribute* a = AsAttribute(node)) return XmlGetInt(a);
  Fail(node);
}

// Only ASCII takes part in a number, and the text's ASCII bytes are its ASCII
// characters; the line feed fix keeps white space white space. So the UTF-8
// text is read as it is.
int32_t XmlGetInt(const TiXmlElement* element) {
  const TiXmlText* t = element ? FirstText(element) : nullptr;
  // An element without text is an error here, although XmlGetText answers empty text for one
  // without children.
  if (!t) Fail(element);
  return ParseInt32(std::string_view(t->Value()));
}

int32_t XmlGetInt(const TiXmlAttribute* attribute) {
  if (!attribute) Fail(attribute);
  return ParseInt32(std::string_view(attribute->Value()));
}

COLORREF XmlGetColor(const TiXmlBase* node) {
  WString text = XmlGetText(node);
  // A view into `text`, which has to outlive it. "#FF8000" loses its '#' and gives the parts 255,
  // 128 and 0, so the result is 0x0080FF with red in the low byte. Seven characters without a
  // leading '#' fail the length check.
  std::u16string_view digits = text;
  if (digits.size() == 7 && digits[0] == u'#') digits.remove_prefix(1);
  if (digits.size() != 6) Fail(node);
  // A pair that is not two hexadecimal digits gives 0 for its component.
  int parts[3];
  for (int i = 0; i < 3; ++i) {
    int hi = HexDigit(digits[2 * size_t(i)]);
    int lo = HexDigit(digits[2 * size_t(i) + 1]);
    parts[i] = (hi < 0 || lo < 0) ? 0 : hi * 16 + lo;
  }
  return RGB(parts[0], parts[1], parts[2]);
}

namespace {

// Hexadecimal digit values by character; -1 for any other character.
struct HexTable {
  // Signed, so that -1 keeps its sign when XmlDecodeHexBlock ORs many entries together and tests
  // the result once.
  signed char value[256];
  constexpr HexTable() : value() {
    for (int c = 0; c < 256; ++c) value[c] = -1;
    for (int c = 0; c < 10; ++c) value['0' + c] = static_cast<signed char>(c);
    for (int c = 0; c < 6; ++c) {
      value['a' + c] = static_cast<signed char>(10 + c);
      value['A' + c] = static_cast<signed char>(10 + c);
    }
  }
};
constexpr HexTable kHex;

// Sixteen hexadecimal digits a step, as one value of sixteen lanes.
using Lanes = uint8_t __attribute__((vector_size(16)));

// Whether every lane holds a digit ('0'-'9', 'A'-'F', 'a'-'f'); `values`
// receives their values.
inline bool HexLanes(Lanes text, Lanes& values) {
  // Lanes are unsigned, so a character below the range wraps to a large value and one comparison
  // checks both ends: '/' - '0' is 255, which is not below 10. Setting bit 0x20 folds upper case
  // onto lower: 'B' becomes 'b', letter is 1 and the value 11.
  const Lanes digit = text - '0';
  const Lanes letter = (text | 0x20) - 'a';
  const Lanes isDigit = Lanes(digit < 10), isLetter = Lanes(letter < 6);
  // A comparison yields all ones or all zeros in a lane, so it serves as a mask. No character is
  // both digit and letter, so at most one side adds bits; a lane that is neither gives 0.
  values = (digit & isDigit) | ((letter + 10) & isLetter);
  const Lanes ok = isDigit | isLetter;
  uint64_t low, high;
  std::memcpy(&low, &ok, 8);
  std::memcpy(&high, reinterpret_cast<const char*>(&ok) + 8, 8);
  // True only when all 128 mask bits are set, tested as two 64-bit halves.
  return (low & high) == ~uint64_t(0);
}

// The eight bytes that sixteen digit values spell: lanes taken in pairs, the
// first of a pair (the low byte in little-endian order) the high half.
inline void PackHexLanes(Lanes values, BYTE* out) {
  using Pairs = uint16_t __attribute__((vector_size(16)));
  using Bytes = uint8_t __attribute__((vector_size(8)));
  const Pairs pairs = Pairs(values);
  // For the digits "4B" a pair holds 0x0B04: the low byte shifted up gives 0x40, the high byte
  // 0x0B, together 0x4B. The result fits in 8 bits, so the narrowing loses nothing.
  const Bytes bytes = __builtin_convertvector(((pairs & 0xFF) << 4) | (pairs >> 8), Bytes);
  std::memcpy(out, &bytes, 8);
}

}  // namespace

bool XmlDecodeHexBlock(std::string_view text, BYTE* out) {
  if (text.size() <= 4 || text.size() % 2 != 0 || !text.ends_with("xx08")) return false;
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  // Half the characters, less two for the four of "xx08". A text of 44 characters gives n = 20
  // bytes: two vector steps take 32 digits for bytes 0 to 15, and the table takes the last 8
  // digits for bytes 16 to 19.
  const size_t n = text.size() / 2 - 2;
  // Sixteen digits a step where the byte order allows; the rest by table.
  const size_t steps = std::endian::native == std::endian::little ? 2 * n / 16 : 0;
  // Checked whole first: nothing is written for text that is not a block.
  Lanes values;
  for (size_t i = 0; i < steps; ++i) {
    Lanes lanes;
    std::memcpy(&lanes, in + 16 * i, 16);
    if (!HexLanes(lanes, values)) return false;
  }
  int bad = 0;
  // Valid entries are 0 to 15, so `bad` turns negative as soon as one character is no digit and
  // stays so, without a branch per character.
  for (size_t i = 16 * steps; i < 2 * n; ++i) bad |= kHex.value[in[i]];
  if (bad < 0) return false;
  // Each step reads sixteen digits before writing their eight bytes, at or
  // before them.
  for (size_t i = 0; i < steps; ++i) {
    Lanes lanes;
    std::memcpy(&lanes, in + 16 * i, 16);
    HexLanes(lanes, values);
    PackHexLanes(values, out + 8 * i);
  }
  // Also works when `out` is the start of the text: byte i is written after digits 2i and 2i + 1
  // are read, and later digits lie beyond it.
  for (size_t i = 8 * steps; i < n; ++i) out[i] = BYTE((kHex.value[in[2 * i]] << 4) | kHex.value[in[2 * i + 1]]);
  return true;
}

std::vector<BYTE> XmlGetBinary(const TiXmlBase* node) {
  // A block as written is decoded directly from the parsed text.
  const char* raw = nullptr;
  if (const TiXmlAttribute* a = AsAttribute(node)) raw = a->Value();
  else if (const TiXmlElement* e = AsElement(node); e && FirstText(e)) raw = FirstText(e)->Value();
  if (raw) {
    const std::string_view text(raw);
    // Sized at half the text, as XmlDecodeHexBlock asks; on success the last two bytes stand for
    // the ending and are dropped.
    std::vector<BYTE> block(text.size() / 2);
    if (XmlDecodeHexBlock(text, block.data())) {
      block.resize(block.size() - 2);
      return block;
    }
  }
  // Reached when there is no raw text or the direct decoder refused it, for instance over a
  // character that is no hexadecimal digit. Such a block is still read pair by pair through
  // ParseHex32 rather than rejected.
  WString text = XmlGetText(node);
  std::u16string_view t = text;
  // Tested before the ending, so a text of odd length throws even when it would otherwise count as
  // having no block.
  if (t.size() % 2 != 0) Fail(node);
  if (t.size() <= 4 || t.substr(t.size() - 4) != u"xx08") return {};
  size_t n = t.size() / 2 - 2;
  std::vector<BYTE> block(n);
  for (size_t i = 0; i < n; ++i) block[i] = BYTE(ParseHex32(t.substr(2 * i, 2)) & 0xFF);
  return block;
}

void XmlGetLogFont(const TiXmlBase* node, LOGFONTW* font) {
  *font = LOGFONTW{};
  const TiXmlElement* element = AsElement(node);
  if (!element) {
    const char* value = nullptr;
    if (const TiXmlAttribute* a = AsAttribute(node)) value = a->Value();
    else if (const TiXmlNode* n = dynamic_cast<const TiXmlNode*>(node)) value = n->Value();
    // A node that is neither element nor attribute is still reported by its value, and a null node
    // by an empty text.
    throw CXMLParsingError(XMLERROR_INVALIDDATA, FromUtf8(value));
  }
  // Attributes with other names are passed over, and fields without an attribute keep the zero set
  // above.
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    const char* name = a->Name();
    if (!std::strcmp(name, "escapement")) font->lfEscapement = XmlGetInt(a);
    else if (!std::strcmp(name, "orientation")) font->lfOrientation = XmlGetInt(a);
    else if (!std::strcmp(name, "weight")) font->lfWeight = LookUp(a, kWeights, u"weight");
    else if (!std::strcmp(name, "italic")) font->lfItalic = XmlGetBool(a);
    else if (!std::strcmp(name, "underline")) font->lfUnderline = XmlGetBool(a);
    else if (!std::strcmp(name, "strikeout")) font->lfStrikeOut = XmlGetBool(a);
    else if (!std::strcmp(name, "charset")) font->lfCharSet = BYTE(LookUp(a, kCharsets, u"charset"));
    else if (!std::strcmp(name, "outprecision")) font->lfOutPrecision = BYTE(LookUp(a, kOutPrecision, u"outprecision"));
    else if (!std::strcmp(name, "clipprecision"))
      font->lfClipPrecision = BYTE(LookUp(a, kClipPrecision, u"clipprecision"));
    else if (!std::strcmp(name, "quality")) font->lfQuality = BYTE(LookUp(a, kQuality, u"quality"));
    else if (!std::strcmp(name, "pitch")) font->lfPitchAndFamily |= BYTE(LookUp(a, kPitch, u"pitch"));
    else if (!std::strcmp(name, "family")) font->lfPitchAndFamily |= BYTE(LookUp(a, kFamily, u"family"));
  }
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "width")) {
      font->lfWidth = XmlGetInt(c);
    } else if (XmlNameIs(c, "height")) {
      // Points to pixels, negated (a character height); kept in 32 bits.
      const int64_t pixels = MulDiv(XmlGetInt(c), kScreenPixelsPerInch, 72);
      // The negation happens in 64 bits: minus INT32_MIN is 2147483648, which a 32-bit value
      // cannot hold and the clamp brings down to 2147483647.
      font->lfHeight = LONG(std::clamp<int64_t>(-pixels, INT32_MIN, INT32_MAX));
    } else if (XmlNameIs(c, "facename")) {
      // The face name field holds 31 characters and the terminator; longer
      // names are cut.
      WString face = XmlGetText(c);
      size_t n = std::min<size_t>(face.str().size(), LF_FACESIZE - 1);
      // Clears what an earlier "facename" child may have left, since a shorter second name would
      // otherwise keep the tail of the first. At most 31 characters follow, so the last one stays
      // NUL.
      std::memset(font->lfFaceName, 0, sizeof(font->lfFaceName));
      std::copy_n(face.str().data(), n, font->lfFaceName);
    }
  }
}

void XmlGetPoint(const TiXmlElement* element, POINT* pt) {
  *pt = POINT{};
  // Other children are ignored and a repeated one overrides the earlier. A child without text
  // makes XmlGetInt throw, with the fields read so far already stored.
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "x")) pt->x = XmlGetInt(c);
    else if (XmlNameIs(c, "y")) pt->y = XmlGetInt(c);
  }
}

void XmlGetRect(const TiXmlElement* element, RECT* rc) {
  *rc = RECT{};
  // The edges are stored as given; nothing here orders left and right or top and bottom.
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "left")) rc->left = XmlGetInt(c);
    else if (XmlNameIs(c, "top")) rc->top = XmlGetInt(c);
    else if (XmlNameIs(c, "right")) rc->right = XmlGetInt(c);
    else if (XmlNameIs(c, "bottom")) rc->bottom = XmlGetInt(c);
  }
}

void XmlGetSize(const TiXmlElement* element, SIZE* size) {
  *size = SIZE{};
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "cx")) size->cx = XmlGetInt(c);
    else if (XmlNameIs(c, "cy")) size->cy = XmlGetInt(c);
  }
}

// Each child found goes to a reader that zeroes its output first, so a "point" holding only "x"
// also resets y to 0.
void XmlGetPointSize(const TiXmlElement* element, POINT* pt, SIZE* size) {
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (XmlNameIs(c, "point")) XmlGetPoint(c, pt);
    else if (XmlNameIs(c, "size")) XmlGetSize(c, size);
  }
}

const TiXmlAttribute* XmlFindAttribute(const TiXmlBase* node, std::u16string_view name) {
  // The temporary UTF-8 string lives until the call returns, and the attribute answered does not
  // point into it.
  return XmlFindAttribute(node, Utf16ToUtf8(name).c_str());
}

const TiXmlAttribute* XmlFindAttribute(const TiXmlBase* node, const char* name) {
  const TiXmlElement* element = AsElement(node);
  if (!element) throw CXMLParsingError(XMLERROR_INVALIDDATA, u"");
  // Names are compared byte for byte, case included. The pointer answered refers to the element's
  // own attribute, so it is valid only while that attribute exists.
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
    if (!std::strcmp(a->Name(), name)) return a;
  return nullptr;
}
