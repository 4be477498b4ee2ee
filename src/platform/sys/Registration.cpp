/*
 * Turns a missing setup call into an immediate abort in debug builds and a plain false under
 * NDEBUG.
 */
#include "platform/sys/Registration.h"

#include <cstdio>
#include <cstdlib>

namespace sys {

bool Registered(bool set, const char* setter) {
#ifndef NDEBUG
  if (!set) {
    std::fprintf(stderr, "A registration is used unset: %s was not called (or was undone) before this use\n", setter);
    std::fflush(stderr);
    std::abort();
  }
#endif
  return set;
}

}  // namespace sys
