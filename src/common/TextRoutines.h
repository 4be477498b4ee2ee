// Small text routines shared by both programs: formatting, splitting,
// writing text lines and reading hexadecimal numbers. The string-table
// loaders (LoadResString, LoadResString2) come with this header.
#pragma once
#include <cstdio>
#include <string_view>

#include "platform/sys/StringTable.h"
#include "platform/text/WString.h"

// A new text formatted printf-style (Windows meaning: %s wide, %S narrow).
template <class... A>
WString FormatString(std::u16string_view fmt, const A&... args) {
  return WString::Format(fmt, args...);
}

// Appends the pieces of `text` between the separators to `pieces`. Every
// separator ends a piece, possibly empty, and the last piece is always
// appended: an empty text gives one empty piece.
void SplitString(std::u16string_view text, WStringArray& pieces, char16_t separator);

// Writes `text` to `file` when one is given (UTF-8, every LF written as
// CR LF, as a text-mode file does) and appends it to `out` when one is given;
// with `lineBreaks` every LF appended to `out` becomes CR LF, also one that
// already follows a CR.
void WriteTextLine(std::FILE* file, WString* out, std::u16string_view text, bool lineBreaks);

// Hexadecimal digits read from the left (case ignored, after an optional
// "0x"), up to the first other character; 0 when there is none. No sign and
// no overflow check: only the last eight digits count.
int HexToInt(std::u16string_view text);
