/*
 * Reads the full name from the password entry of the real user id, unless an override is set; the
 * mutex guards only that override.
 */
#include "platform/sys/UserAccount.h"

#include <pwd.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

std::mutex g_mutex;
std::optional<WString> g_override;

}  // namespace

WString AccountFullName() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_override) return *g_override;
  }
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it knows no limit. The entry's strings point into this buffer, so it
  // must outlive their use.
  std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_gecos)
    return WString();
  std::string gecos = found->pw_gecos;
  gecos = gecos.substr(0, gecos.find(','));
  return WString::FromUtf8(gecos);
}

void SetAccountFullNameForTest(const WString* name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (name) g_override = *name;
  else g_override.reset();
}
