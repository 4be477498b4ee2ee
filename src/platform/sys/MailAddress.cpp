/*
 * Checks mail addresses and converts between "mailto:" links and a MailLink. Parsing splits the
 * link into fields and decodes them, but does not judge the addresses; that is left to
 * CheckMailLink, which a caller runs between parsing and use. Building encodes the fields again
 * and does no checking either. The helpers work on bytes and ASCII ranges, so the locale has no
 * influence.
 */
#include "platform/sys/MailAddress.h"

#include <cstring>

namespace {

bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// strchr also finds the terminating NUL, so a zero byte has to be excluded first.
bool IsLocalChar(char c) { return IsAsciiAlnum(c) || (c && std::strchr("!#$&*+-/=?^_{|}~", c)); }

// Dot-separated runs, none empty, each of `allowed` characters.
template <typename Allowed>
bool IsDotSeparated(std::string_view text, Allowed allowed) {
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '.') {
      // Reading i + 1 stays in range because the text is known not to end in a dot.
      if (text[i + 1] == '.') return false;
    } else if (!allowed(text[i])) {
      return false;
    }
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes once only: "%41" gives "A", and "%2541" gives "%41". A percent sign without two hex
// digits after it is kept as it stands.
std::string PercentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    int hi = 0, lo = 0;
    if (text[i] == '%' && i + 2 < text.size() && (hi = HexValue(text[i + 1])) >= 0 &&
        (lo = HexValue(text[i + 2])) >= 0) {
      out += char(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string PercentEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken unsigned so that b >> 4 stays within 0 to 15 for UTF-8 bytes above 127. A
  // blank, 0x20, becomes "%20".
  for (unsigned char b : text) {
    if (IsAsciiAlnum(char(b)) || b == '@' || b == '.' || b == '-' || b == '_' || b == '~') {
      out += char(b);
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

void AddAddresses(std::string_view list, std::vector<std::string>* to) {
  // Decoding comes before splitting, so "%2C" separates addresses just like a plain comma. Blanks
  // around an address and empty entries are dropped.
  const std::string decoded = PercentDecode(list);
  size_t start = 0;
  while (start <= decoded.size()) {
    size_t comma = decoded.find(',', start);
    if (comma == std::string::npos) comma = decoded.size();
    std::string_view one = std::string_view(decoded).substr(start, comma - start);
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
    if (!one.empty()) to->emplace_back(one);
    start = comma + 1;
  }
}

// Only `text` is lowered; `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsPlainMailAddress(std::string_view address) {
  // Splitting at the last "@" leaves an earlier one in the local part, where IsLocalChar refuses
  // it.
  const size_t at = address.rfind('@');
  if (at == std::string_view::npos || at == 0 || at > 64) return false;
  const std::string_view local = address.substr(0, at);
  const std::string_view domain = address.substr(at + 1);
  if (domain.size() > 253 || !IsDotSeparated(local, IsLocalChar)) return false;
  if (!IsDotSeparated(domain, [](char c) { return IsAsciiAlnum(c) || c == '-'; })) return false;
  size_t start = 0;
  while (start < domain.size()) {
    size_t dot = domain.find('.', start);
    if (dot == std::string_view::npos) dot = domain.size();
    // IsDotSeparated has ruled out empty labels, so dot - 1 is never before start. A label may
    // have at most 63 bytes.
    if (domain[start] == '-' || domain[dot - 1] == '-' || dot - start > 63) return false;
    start = dot + 1;
  }
  return true;
}

bool ParseMailLink(std::string_view link, MailLink* out) {
  if (!StartsWithNoCase(link, "mailto:")) return false;
  link.remove_prefix(7);
  // The result is collected here and moved out at the end, so `*out` is untouched when the scheme
  // does not match.
  MailLink parts;
  const size_t question = link.find('?');
  AddAddresses(link.substr(0, question), &parts.to);
  if (question != std::string_view::npos) {
    std::string_view fields = link.substr(question + 1);
    while (!fields.empty()) {
      size_t amp = fields.find('&');
      std::string_view field = fields.substr(0, amp);
      fields = amp == std::string_view::npos ? std::string_view() : fields.substr(amp + 1);
      const size_t eq = field.find('=');
      // A field without "=" has no value and is skipped.
      if (eq == std::string_view::npos) continue;
      const std::string name = PercentDecode(field.substr(0, eq));
      const std::string_view value = field.substr(eq + 1);
      auto is = [&](const char* wanted) {
        // Equal length plus a matching prefix makes this a whole-name comparison, so "Subject"
        // matches and "subjects" does not.
        return name.size() == std::strlen(wanted) && StartsWithNoCase(name, wanted);
      };
      if (is("to")) AddAddresses(value, &parts.to);
      else if (is("cc")) AddAddresses(value, &parts.cc);
      else if (is("bcc")) AddAddresses(value, &parts.bcc);
      else if (is("subject")) parts.subject = PercentDecode(value);
      else if (is("body")) parts.body = PercentDecode(value);
    }
  }
  *out = std::move(parts);
  return true;
}

bool CheckMailLink(const MailLink& link, std::string* bad) {
  if (link.to.empty() && link.cc.empty() && link.bcc.empty()) {
    if (bad) bad->clear();
    return false;
  }
  // The lists are checked in the order to, cc, bcc, which decides the address reported; `bad` may
  // be null.
  for (const auto* list : {&link.to, &link.cc, &link.bcc})
    for (const std::string& address : *list)
      if (!IsPlainMailAddress(address)) {
        if (bad) *bad = address;
        return false;
      }
  return true;
}

std::string BuildMailLink(const MailLink& link) {
  auto joined = [](const std::vector<std::string>& list) {
    std::string text;
    // Each address is encoded by itself, so the commas put between them stay plain while one
    // inside an address becomes "%2C".
    for (const std::string& address : list) text += (text.empty() ? "" : ",") + PercentEncode(address);
    return text;
  };
  std::string out = "mailto:" + joined(link.to);
  char separator = '?';
  auto add = [&](const char* name, const std::string& value) {
    if (value.empty()) return;
    out += separator;
    out += name;
    out += '=';
    out += value;
    separator = '&';
  };
  add("cc", joined(link.cc));
  add("bcc", joined(link.bcc));
  add("subject", PercentEncode(link.subject));
  add("body", PercentEncode(link.body));
  return out;
}
