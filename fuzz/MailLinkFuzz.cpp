// libFuzzer harness for mail links and addresses: whatever a title's link
// holds, the link built again from it holds only plain addresses (when it
// passes the check), only the fields to, cc, bcc, subject and body, and reads
// back to the same parts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sys/MailAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  IsPlainMailAddress(text);
  MailLink link;
  if (!ParseMailLink(std::string("mailto:") + std::string(text), &link)) __builtin_trap();
  std::string bad;
  if (!CheckMailLink(link, &bad)) return 0;
  const std::string built = BuildMailLink(link);
  for (char c : built)
    if (c <= ' ' || c >= 0x7F || c == '\'' || c == '"' || c == '\\' || c == '`') __builtin_trap();
  MailLink again;
  if (!ParseMailLink(built, &again)) __builtin_trap();
  if (again.to != link.to || again.cc != link.cc || again.bcc != link.bcc || again.subject != link.subject ||
      again.body != link.body)
    __builtin_trap();
  const size_t question = built.find('?');
  for (size_t at = question; at != std::string::npos; at = built.find('&', at + 1)) {
    const std::string_view field = std::string_view(built).substr(at + 1);
    if (field.rfind("cc=", 0) != 0 && field.rfind("bcc=", 0) != 0 && field.rfind("subject=", 0) != 0 &&
        field.rfind("body=", 0) != 0)
      __builtin_trap();
  }
  return 0;
}
