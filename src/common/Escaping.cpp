/*
 * Turns text into forms that fit in URLs and XML, and pulls single property values out of XML by
 * plain text search. The URL side works on bytes and the XML side on UTF-16 units; the functions
 * share no mutable state.
 */
#include "common/Escaping.h"

#include <cstring>
#include <string>

#include "platform/text/Utf16.h"

const char UrlEscapeSet[] = "\"<>%\\^[]`+$,@:;/!#?=&";

namespace {
constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";
}

// Zero is kept from strchr, which would match the terminator, but still counts as unsafe by
// falling below '!'. Everything above 'z' is unsafe too, including '~' and all bytes of multi-byte
// UTF-8 characters.
bool IsUrlUnsafeChar(unsigned char byte, bool keepBlank) {
  if (keepBlank && byte == ' ') return false;
  if (byte != 0 && std::strchr(UrlEscapeSet, byte)) return true;
  return byte < '!' || byte > 'z';
}

WString ByteToHex(unsigned char byte, int radix) {
  // A radix outside 2 to 16 falls back to 16, as the digit table has 16 entries.
  if (radix < 2 || radix > 16) radix = 16;
  std::u16string digits;
  unsigned v = byte;
  // Digits come out lowest first, hence the insertion at the front: 10 in radix 2 gives 1010.
  // Running at least once gives zero a digit, padded to 00.
  do {
    digits.insert(digits.begin(), kHexDigits[v % unsigned(radix)]);
    v /= unsigned(radix);
  } while (v > 0);
  if (digits.size() == 1) digits.insert(digits.begin(), u'0');
  return WString(std::move(digits));
}

WString PercentByte(unsigned char byte) { return WString(u"%") + ByteToHex(byte, 16); }

WString UrlEncodeUtf8(std::string_view bytes, bool keepBlank) {
  std::u16string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could give a negative table
    // index.
    unsigned char b = static_cast<unsigned char>(ch);
    if (IsUrlUnsafeChar(b, keepBlank)) {
      out += u'%';
      out += kHexDigits[b >> 4];
      out += kHexDigits[b & 0xF];
    } else {
      out += char16_t(b);
    }
  }
  return WString(std::move(out));
}

void XmlEscape(std::u16string_view text, WString& out) {
  std::u16string s;
  s.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    switch (c) {
      case u'\r':
        s += u"<br />";
        // CR LF makes one break, not two; a lone LF becomes a space further down.
        if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        continue;
      case u'&':
        s += u"&amp;";
        continue;
      case u'<':
        s += u"&lt;";
        continue;
      case u'>':
        s += u"&gt;";
        continue;
      default:
        break;
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF) {
      s += u' ';
    } else if (CodePointAt(text, i).units == 2) {
      s += c;
      s += text[++i];
    } else if (IsSurrogate(c)) {
      s += u' ';
    } else {
      s += c;
    }
  }
  // Assigned last, so `text` may view the old content of `out`.
  out = WString(std::move(s));
}

WString XmlEscape(std::u16string_view text) {
  WString out;
  XmlEscape(text, out);
  return out;
}

WString ExtractXmlProperty(std::u16string_view xml, std::u16string_view id, std::u16string_view type) {
  if (xml.empty() || id.empty()) return WString();
  if (type.empty()) type = u"string";
  // The match is literal: different spacing or an extra attribute means not found, which looks the
  // same as an empty value. The value is returned raw, with entities left undecoded.
  std::u16string open = u"<property id=\"";
  open.append(id).append(u"\"><").append(type).append(u">");
  size_t start = xml.find(open);
  if (start == std::u16string_view::npos) return WString();
  start += open.size();
  std::u16string close = u"</";
  close.append(type).append(u">");
  size_t end = xml.find(close, start);
  if (end == std::u16string_view::npos) return WString();
  return WString(xml.substr(start, end - start));
}
