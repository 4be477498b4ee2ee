// Conversions between UTF-8, UTF-16, UTF-16LE bytes and the ANSI code page.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Invalid UTF-8 (bad lead or continuation bytes, overlong forms, surrogates,
// values above U+10FFFF, cut-off sequences) becomes U+FFFD, one per maximal
// invalid subpart, as the system code-page conversion does.
std::u16string Utf8ToUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// UTF-16LE bytes, as files store them. An odd trailing byte is dropped.
std::u16string Utf16LeToText(std::string_view bytes);
std::string TextToUtf16Le(std::u16string_view text);

// The ANSI code page (default "WINDOWS-1252"; set once at start-up from the
// settings). Bytes the code page does not define map to the same code point;
// characters it cannot hold become '?'.
void SetAnsiCodePage(const std::string& name);
const std::string& AnsiCodePage();
std::u16string AnsiToUtf16(std::string_view bytes);
std::string Utf16ToAnsi(std::u16string_view text);

// Windows code pages by number (1252, 1251, 932, 936, 949, 950, 10000, 65001,
// ...), for texts that name their own code page. 0, or a number iconv does not
// know, means the ANSI code page above. Undefined bytes and unmappable
// characters are handled as in AnsiToUtf16 and Utf16ToAnsi.
std::u16string CodePageToUtf16(uint32_t codePage, std::string_view bytes);
std::string Utf16ToCodePage(uint32_t codePage, std::u16string_view text);
