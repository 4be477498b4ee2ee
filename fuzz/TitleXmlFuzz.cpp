// libFuzzer harness for the title XML loader: the input is a title file read
// from its path, as the viewer opens one. Every message and password dialog
// is answered with "cancel"; a failure is reported, never a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzHost.h"
#include "fuzz/FuzzScratch.h"
#include "model/TitleData.h"
#include "objects/ContentObjectMakers.h"
#include "objects/QuestionObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterContentObjectMakers(), RegisterQuestionObjectMakers(), true);
  (void)registered;
  fuzz::CancellingHost host;
  const std::string path = fuzz::WriteScratchFile("title.xml", data, size);
  {
    CTitleData title;
    title.m_strTitleFolder = WString::FromUtf8(fuzz::ScratchFolder());
    title.Load(WString::FromUtf8(path));
  }
  // A title of another version leaves a backup copy beside it.
  fuzz::ClearScratchFolder();
  return 0;
}
