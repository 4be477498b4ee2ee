// libFuzzer harness for the disconnected mode's information file: any bytes,
// decoded as the viewer decodes them, are read without a crash; every value
// comes from one line (it holds no line break) and names one of the unit
// variables the file may set.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "actions/SubmitFile.h"
#include "model/ReservedVariables.h"
#include "shell/DisconnectedInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = DecodeStoredText(std::string_view(reinterpret_cast<const char*>(data), size), u"<?xml");
  const DisconnectedInfo info = ParseDisconnectedInfo(text);
  for (const auto& [id, value] : info.values) {
    if (id > RVID_AICC_STUDENT_ID || id < RVID_AICC_COURSE_ID) __builtin_trap();
    if (value.Find(u'\n') >= 0 || value.Find(u'\r') >= 0) __builtin_trap();
  }
  if (info.submitTo.Find(u'\n') >= 0) __builtin_trap();
  return 0;
}
