// Escaping of text that leaves the program inside a URL, a form body or
// markup, and the reading of one property value out of a player's XML reply.
#pragma once
#include <string_view>

#include "platform/text/WString.h"

// The characters that are always percent-encoded: " < > % \ ^ [ ] ` + $ , @
// : ; / ! # ? = &
extern const char UrlEscapeSet[];

// True when the byte must be percent-encoded: one of UrlEscapeSet, or below
// "!" or above "z". With `keepBlank` a blank is safe.
bool IsUrlUnsafeChar(unsigned char byte, bool keepBlank);
// The byte's value in `radix` (2 .. 16; any other radix counts as 16), most
// significant digit first, upper case, at least two digits.
WString ByteToHex(unsigned char byte, int radix = 16);
// "%" and the byte's two upper-case hexadecimal digits.
WString PercentByte(unsigned char byte);
// Percent-encodes every unsafe byte of `bytes` (callers pass UTF-8); a blank
// becomes "%20" unless `keepBlank` is set. Never produces "+".
WString UrlEncodeUtf8(std::string_view bytes, bool keepBlank);

// Escapes text for element content: CR (and an LF right after it) becomes
// "<br />"; "&", "<", ">" become entities; control characters (a lone LF
// included), lone surrogates and U+FFFE/U+FFFF become a blank. Quotes stay.
WString XmlEscape(std::u16string_view text);
void XmlEscape(std::u16string_view text, WString& out);

// The text between '<property id="ID"><TYPE>' and the next '</TYPE>' in
// `xml`; empty when the XML or the id is empty or either tag is missing. An
// empty type means "string".
WString ExtractXmlProperty(std::u16string_view xml, std::u16string_view id, std::u16string_view type = u"string");
