// Process-wide registrations: a service, handler or hook that the program
// sets at start (SetPageRuntimeServices, SetRunActionHandler, ...) for code
// of a lower library to call. Code that uses one takes it through
// Registered: when it was never set (the program's start or a test forgot
// it), a debug build stops with a message naming its setter; a release
// build answers "none" and the caller goes on with its quiet fallback.
#pragma once

namespace sys {

// Whether `set`. When not, a debug build stops naming `setter`.
bool Registered(bool set, const char* setter);

// `registration` (a pointer or function pointer), checked as above.
template <class T>
T* Registered(T* registration, const char* setter) {
  return Registered(registration != nullptr, setter) ? registration : nullptr;
}

}  // namespace sys
