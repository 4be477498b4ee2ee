// libFuzzer harness for restoring saved state into variables: each line of
// the input is a value as the profile stores it ("<type>-<value>") and is
// given to a variable of every kind of value (text, number, date, time,
// elapsed time). Nothing may fault and a variable keeps a readable value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/TitleData.h"
#include "model/Variable.h"
#include "shell/App.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CTitleData title;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  int kind = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const WString saved = WString::FromUtf8(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    CVariable var(&title);
    static constexpr int32_t kKinds[] = {TIMEKIND_NONE, TIMEKIND_DATE, TIMEKIND_TIMEOFDAY, TIMEKIND_ELAPSED};
    var.m_nTimeKind = kKinds[kind++ % 4];
    ApplySavedVariableValue(&var, saved);
    (void)var.GetValue().ToUtf8();
  }
  return 0;
}
