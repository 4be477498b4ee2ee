/*
 * Splits text, writes it with CR LF line ends to a file, a string or both, and reads hexadecimal
 * numbers.
 */
#include "common/TextRoutines.h"

#include <string>

#include "platform/text/Codec.h"

void SplitString(std::u16string_view text, WStringArray& pieces, char16_t separator) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == separator) {
      pieces.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // When the text ends in a separator, start equals its size, which substr accepts and answers
  // with an empty piece: "a,,b," gives "a", "", "b" and "".
  pieces.emplace_back(text.substr(start));
}

void WriteTextLine(std::FILE* file, WString* out, std::u16string_view text, bool lineBreaks) {
  if (file) {
    std::string bytes = Utf16ToUtf8(text);
    std::string crlf;
    crlf.reserve(bytes.size());
    for (char b : bytes) {
      if (b == '\n') crlf += '\r';
      crlf += b;
    }
    std::fwrite(crlf.data(), 1, crlf.size(), file);
  }
  if (out) {
    if (!lineBreaks) {
      *out += WString(text);
      return;
    }
    // A reference to the string's own buffer, so the characters are appended in place.
    std::u16string& s = out->str();
    for (char16_t c : text) {
      if (c == u'\n') s += u'\r';
      s += c;
    }
  }
}

int HexToInt(std::u16string_view text) {
  size_t i = 0;
  if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) i = 2;
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    char16_t c = ToUpperChar(text[i]);
    int digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else {
      break;
    }
    // Each digit shifts the earlier ones up by four bits: "0x1F" gives 1, then 16 + 15 = 31. With
    // a ninth digit the first is shifted out, so "123456789" gives 0x23456789.
    value = (value << 4) | uint32_t(digit);
  }
  return int(value);
}
