#include "model/ProgramFile.h"

// The program's one embedded-title marker, in its constant data. A
// publishing step finds it and patches its digits in place, so it stays a
// UTF-16 array of fixed length that the linker keeps.
extern const char16_t g_EmbeddedTitleMarker[15];
__attribute__((used)) const char16_t g_EmbeddedTitleMarker[15] = u"EMBED=00000000";

namespace {

struct ProgramFileState {
  std::unique_ptr<CBinaryFile> handle;
  WString path = WString(u"/proc/self/exe");
  WString marker;
};

ProgramFileState& State() {
  static ProgramFileState state;
  return state;
}

}  // namespace

CBinaryFile* ProgramFileHandle() { return State().handle.get(); }

void SetProgramFileHandle(std::unique_ptr<CBinaryFile> file) { State().handle = std::move(file); }

void CloseProgramFileHandle() { State().handle.reset(); }

WString ProgramFilePath() { return State().path; }

void SetProgramFilePath(const WString& path) { State().path = path; }

WString EmbeddedTitleMarker() {
  const WString& marker = State().marker;
  if (!marker.IsEmpty()) return marker;
  // Read through a volatile pointer so that the patched digits are seen.
  const char16_t* volatile text = g_EmbeddedTitleMarker;
  return WString(text, 14);
}

void SetEmbeddedTitleMarker(const WString& marker) { State().marker = marker; }
