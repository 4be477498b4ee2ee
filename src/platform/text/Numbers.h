// Number texts, always in the C locale.
#pragma once
#include <cstdint>
#include <string_view>

// Decimal integer: leading white space, optional sign, digits up to the first
// non-digit; no digits gives 0; out of range gives the nearest 32-bit limit.
int32_t ParseInt32(std::u16string_view text);
// The same over 8-bit text; a byte of 0x80 or more counts as a non-digit.
int32_t ParseInt32(std::string_view text);
int64_t ParseInt64(std::u16string_view text);
// Hexadecimal integer in the manner of "%x": leading blanks, optional "0x".
// `ok` is false when no digit was found.
uint32_t ParseHex32(std::u16string_view text, bool* ok = nullptr);
// Decimal floating point in the C locale (strtod rules); `end` receives the
// number of units consumed (0 when nothing was a number).
double ParseDouble(std::u16string_view text, size_t* end = nullptr);
