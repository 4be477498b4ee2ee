/*
 * Converts text between UTF-8, UTF-16 and code pages. UTF-8 and UTF-16 are handled by hand, while
 * code pages go through iconv with UTF-16LE bytes as the other side. The code page calls settle on
 * an iconv name first, with the ANSI name as the fallback, then pass it to DecodeNamed or
 * EncodeNamed, which run Convert with their own rule for bad input. The ANSI name is shared by the
 * process, and one that iconv cannot open makes those conversions come out empty.
 */
#include "platform/text/Codec.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/text/ByteOrder.h"
#include "platform/text/Utf16.h"

std::u16string Utf8ToUtf16(std::string_view in) {
  std::u16string out;
  out.reserve(in.size());
  size_t i = 0, n = in.size();
  while (i < n) {
    uint8_t b = uint8_t(in[i]);
    if (b < 0x80) {
      // A run of ASCII at once.
      size_t end = i + 1;
      while (end < n && uint8_t(in[end]) < 0x80) ++end;
      const size_t at = out.size();
      out.resize(at + (end - i));
      for (size_t k = i; k < end; ++k) out[at + (k - i)] = char16_t(uint8_t(in[k]));
      i = end;
      continue;
    }
    int len;
    uint32_t cp;
    uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // Leads C0 and C1 could only start overlong forms of ASCII, so two-byte sequences begin at C2.
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      cp = b & 0x0F;
      // After E0, a second byte below A0 would be an overlong form; after ED, one above 9F would
      // encode a surrogate.
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      cp = b & 0x07;
      // After F0, a second byte below 90 would be an overlong form; after F4, one above 8F would
      // pass U+10FFFF.
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool ok = true;
    for (int k = 1; k < len; ++k, ++j) {
      if (j >= n) {
        ok = false;
        break;
      }
      uint8_t c = uint8_t(in[j]);
      uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
      if (c < l || c > h) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      out += u'\uFFFD';
      // E2 82 41 thus gives one U+FFFD for the first two bytes and then "A". As j is at least i +
      // 1, the loop always moves on.
      i = j;  // resume at the byte that broke the sequence
      continue;
    }
    AppendUtf16(out, cp);
    i = j;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    uint32_t cp = in[i];
    if (cp < 0x80) {
      // A run of ASCII at once.
      size_t end = i + 1;
      while (end < in.size() && in[end] < 0x80) ++end;
      const size_t at = out.size();
      out.resize(at + (end - i));
      for (size_t k = i; k < end; ++k) out[at + (k - i)] = char(in[k]);
      // The loop's own ++i steps past the last character of the run.
      i = end - 1;
      continue;
    }
    const CodePoint c = CodePointAt(in, i);
    // The loop adds the last unit itself, so a surrogate pair moves i by one here.
    i += c.units - 1;
    AppendUtf8(out, IsSurrogate(c.value) ? U'\uFFFD' : c.value);
  }
  return out;
}

std::u16string Utf16LeToText(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) out += char16_t(LoadLe16(&bytes[i]));
  return out;
}

std::string TextToUtf16Le(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    out += char(c & 0xFF);
    out += char(c >> 8);
  }
  return out;
}

namespace {

std::mutex g_ansiMutex;
std::string g_ansiName = "WINDOWS-1252";

// Runs iconv over `in`; on a byte or character it cannot convert, calls
// `onBad` with the remaining input and lets it append a replacement and say
// how many input bytes to skip.
template <class Bad>
std::string Convert(const char* to, const char* from, std::string_view in, Bad onBad) {
  std::string out;
  iconv_t cd = iconv_open(to, from);
  if (cd == (iconv_t)-1) return out;
  // Only a first guess at the size; E2BIG below doubles it when it falls short.
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  while (srcLeft > 0) {
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // Without an error iconv has taken all the input.
    if (r != (size_t)-1) break;
    if (errno == E2BIG) {
      // resize may move the buffer, so the write position is kept as an offset. iconv has already
      // moved src past what it converted, and the next call resumes there.
      size_t used = size_t(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dstLeft = out.size() - used;
      continue;
    }
    // EILSEQ or EINVAL: let the caller decide.
    size_t used = size_t(dst - out.data());
    // Cut to the bytes written so far, so that what onBad appends lands right behind them; room
    // for the remaining input is added again afterwards.
    out.resize(used);
    size_t skip = onBad(std::string_view(src, srcLeft), out);
    // A skip of 0 would loop forever and one past the end would wrap srcLeft, so both drop the
    // rest of the input.
    if (skip == 0 || skip > srcLeft) skip = srcLeft;
    src += skip;
    srcLeft -= skip;
    used = out.size();
    out.resize(used + srcLeft * 4 + 16);
    dst = out.data() + used;
    dstLeft = out.size() - used;
  }
  out.resize(size_t(dst - out.data()));
  iconv_close(cd);
  return out;
}

}  // namespace

void SetAnsiCodePage(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_ansiMutex);
  g_ansiName = name.empty() ? "WINDOWS-1252" : name;
}

const std::string& AnsiCodePage() { return g_ansiName; }

namespace {

// Hands out a copy, so a conversion runs without the lock and a later SetAnsiCodePage cannot
// change the name under it.
std::string AnsiName() {
  std::lock_guard<std::mutex> lock(g_ansiMutex);
  return g_ansiName;
}

std::u16string DecodeNamed(const std::string& name, std::string_view bytes) {
  // A bad byte is written as a UTF-16LE unit with a zero high byte: 81 becomes 81 00, which is
  // U+0081. Only that byte is skipped, and the next one is tried afresh.
  std::string le = Convert("UTF-16LE", name.c_str(), bytes, [](std::string_view rest, std::string& out) {
    out += char(uint8_t(rest[0]));
    out += char(0);
    return size_t(1);
  });
  return Utf16LeToText(le);
}

std::string EncodeNamed(const std::string& name, std::u16string_view text) {
  std::string le = TextToUtf16Le(text);
  return Convert(name.c_str(), "UTF-16LE", le, [](std::string_view rest, std::string& out) {
    out += '?';
    // Skip one UTF-16 unit, or a whole surrogate pair; a lone high surrogate
    // leaves the unit after it to be converted.
    if (rest.size() >= 4 && IsHighSurrogate(LoadLe16(rest.data())) && IsLowSurrogate(LoadLe16(rest.data() + 2)))
      return size_t(4);
    return size_t(2);
  });
}

// The iconv name of a Windows code page number, or "" when iconv lacks it.
std::string CodePageName(uint32_t cp) {
  // The empty name sends the callers to the ANSI code page.
  if (cp == 0) return std::string();
  std::string name;
  switch (cp) {
    case 10000:
      name = "MACINTOSH";
      break;
    case 10007:
      name = "MAC-CYRILLIC";
      break;
    case 20127:
      name = "ASCII";
      break;
    case 1361:
      name = "JOHAB";
      break;
    case 65001:
      name = "UTF-8";
      break;
    default:
      // These numbers run parallel to the ISO parts: 28591 gives ISO-8859-1 and 28605 gives
      // ISO-8859-15.
      if (cp >= 28591 && cp <= 28606) name = "ISO-8859-" + std::to_string(cp - 28590);
      else name = "CP" + std::to_string(cp);
  }
  static std::mutex cacheMutex;
  // Remembers for each number whether iconv could open it, failures included, to spare a trial
  // iconv_open per conversion.
  static std::vector<std::pair<uint32_t, bool>> cache;
  std::lock_guard<std::mutex> lock(cacheMutex);
  for (const auto& [n, ok] : cache)
    if (n == cp) return ok ? name : std::string();
  iconv_t cd = iconv_open("UTF-16LE", name.c_str());
  bool ok = cd != (iconv_t)-1;
  if (ok) iconv_close(cd);
  // Once 256 numbers are stored, further ones are tried anew each time, which bounds the memory
  // and the search.
  if (cache.size() < 256) cache.emplace_back(cp, ok);
  return ok ? name : std::string();
}

}  // namespace

std::u16string AnsiToUtf16(std::string_view bytes) { return DecodeNamed(AnsiName(), bytes); }

std::string Utf16ToAnsi(std::u16string_view text) { return EncodeNamed(AnsiName(), text); }

std::u16string CodePageToUtf16(uint32_t codePage, std::string_view bytes) {
  std::string name = CodePageName(codePage);
  return DecodeNamed(name.empty() ? AnsiName() : name, bytes);
}

std::string Utf16ToCodePage(uint32_t codePage, std::u16string_view text) {
  std::string name = CodePageName(codePage);
  return EncodeNamed(name.empty() ? AnsiName() : name, text);
}
