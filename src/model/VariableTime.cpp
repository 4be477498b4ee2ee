// Date, time-of-day and elapsed-time texts of variables. Dates and times are
// shown in the user's locale through a locale object of their own; the
// program's locale is never switched, so number texts stay in the C locale.
#include <langinfo.h>
#include <locale.h>
#include <time.h>
#include <wchar.h>

#include <string>

#include "model/Variable.h"
#include "platform/text/Clock.h"
#include "platform/text/Utf16.h"

namespace {

// The user's locale for time texts (LC_TIME and LC_CTYPE from the
// environment), the C locale when the environment names none that exists.
locale_t UserTimeLocale() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", (locale_t)0);
    if (!l) l = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
    if (!l) l = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", (locale_t)0);
    return l;
  }();
  return loc;
}

WString FromWide(const wchar_t* s) {
  std::u16string out;
  for (; *s; ++s) {
    const uint32_t c = uint32_t(*s);
    if (c <= 0x10FFFF) AppendUtf16(out, c);
    else out += char16_t(c);
  }
  return WString(std::move(out));
}

// strftime of the local time in the user's locale.
WString FormatLocalTime(int64_t time, const wchar_t* format) {
  const LocalTime lt = GetClock().ToLocal(time);
  struct tm tm {};
  tm.tm_year = lt.year - 1900;
  tm.tm_mon = lt.month - 1;
  tm.tm_mday = lt.day;
  tm.tm_wday = lt.dayOfWeek;
  tm.tm_hour = lt.hour;
  tm.tm_min = lt.minute;
  tm.tm_sec = lt.second;
  tm.tm_isdst = -1;
  wchar_t buf[256];
  locale_t loc = UserTimeLocale();
  size_t n = loc ? wcsftime_l(buf, sizeof buf / sizeof buf[0], format, &tm, loc)
                 : wcsftime(buf, sizeof buf / sizeof buf[0], format, &tm);
  if (n == 0) return WString();
  return FromWide(buf);
}

// The long date with the weekday: its order follows the locale's short date
// format (day first, year first, or month first).
const wchar_t* LongDateFormat() {
  locale_t loc = UserTimeLocale();
  const char* fmt = loc ? nl_langinfo_l(D_FMT, loc) : "%m/%d/%y";
  int day = -1, month = -1, year = -1;
  for (int i = 0; fmt && fmt[i]; ++i) {
    if (fmt[i] != '%' || !fmt[i + 1]) continue;
    int j = i + 1;
    while (fmt[j] == '-' || fmt[j] == '_' || fmt[j] == '0' || fmt[j] == 'E' || fmt[j] == 'O') ++j;
    const char c = fmt[j];
    if ((c == 'd' || c == 'e') && day < 0) day = i;
    if ((c == 'm' || c == 'b' || c == 'B' || c == 'h') && month < 0) month = i;
    if ((c == 'y' || c == 'Y') && year < 0) year = i;
    if (c == 'D' || c == 'x') month = i, day = i + 1, year = i + 2;
    if (c == 'F') year = i, month = i + 1, day = i + 2;
    i = j;
  }
  if (year >= 0 && (month < 0 || year < month) && (day < 0 || year < day)) return L"%A, %Y %B %-d";
  if (day >= 0 && month >= 0 && day < month) return L"%A, %-d %B %Y";
  return L"%A, %B %-d, %Y";
}

}  // namespace

int64_t MakeTimeSpan(int32_t kind, int64_t n) {
  switch (kind) {
    case TIMEKIND_DATE:
      return n * 86400;
    case TIMEKIND_ELAPSED:
      return n;
    default:
      return n * 60;
  }
}

WString FormatDateText(int64_t time) {
  const WString weekday = FormatLocalTime(time, L"%A");
  const WString longDate = FormatLocalTime(time, LongDateFormat());
  // Drop the weekday name and the separator after it.
  WString out;
  const int n = longDate.GetLength(), w = weekday.GetLength();
  int i = 0;
  auto isSep = [&](int k) { return k < n && (longDate[k] == u' ' || longDate[k] == u','); };
  while (i < n) {
    if (w > 0 && n - i >= w && longDate.view().substr(size_t(i), size_t(w)) == weekday.view()) {
      const int j = i + w;
      if (isSep(j)) i = isSep(j + 2) ? j + 3 : j + 1;
      else i = j;
      continue;
    }
    if (!(out.IsEmpty() && longDate[i] == u' ')) out += longDate[i];
    ++i;
  }
  return out;
}

WString FormatTimeText(int64_t time) {
  const char16_t sep = GetTimeSeparator();
  const WString full = FormatLocalTime(time, L"%X");
  // Copy all but the seconds: the second separator and the two characters
  // after it.
  WString out;
  int seen = 0;
  for (int i = 0; i < full.GetLength(); ++i) {
    if (full[i] == sep && ++seen == 2) {
      i += 2;
      continue;
    }
    out += full[i];
  }
  return out;
}

WString FormatElapsedTime(int64_t span) {
  const char16_t sep = GetTimeSeparator();
  const int64_t hours = span / 3600;
  const int64_t minutes = span / 60 - 60 * hours;
  const int64_t seconds = span - 60 * (span / 60);
  return WString::Format(u"%02I64d%c%02I64d%c%02I64d", hours, sep, minutes, sep, seconds);
}

// The locale's time separator: the first character of its time format that
// is neither part of a conversion nor a blank; ":" when there is none.
char16_t GetTimeSeparator() {
  static const char16_t sep = [] {
    locale_t loc = UserTimeLocale();
    const char* fmt = loc ? nl_langinfo_l(T_FMT, loc) : nullptr;
    if (!fmt) return u':';
    for (int i = 0; fmt[i]; ++i) {
      if (fmt[i] == '%') {
        if (!fmt[i + 1]) break;
        ++i;
        while (fmt[i] == '-' || fmt[i] == '_' || fmt[i] == '0' || fmt[i] == 'E' || fmt[i] == 'O') ++i;
        if (!fmt[i]) break;
        continue;
      }
      if (fmt[i] != ' ' && static_cast<unsigned char>(fmt[i]) < 0x80) return char16_t(fmt[i]);
    }
    return u':';
  }();
  return sep;
}
