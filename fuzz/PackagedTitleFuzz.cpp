// libFuzzer harness for start-up's path through a packaged program: the
// container is read from a program file and its title entry opened by the
// title loader (binary or XML by its bytes, with a title file's limits), as
// the application does; the opened tree is then queried (page list, ids,
// navigation roots). Nothing may fault, however the container or the title
// is damaged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "FuzzScratch.h"
#include "actions/TitleObjectMakers.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "objects/QuestionObject.h"
#include "shell/TitleContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterTitleObjectMakers(), true);
  (void)registered;
  fuzz::PasswordHost host;
  const std::string path = fuzz::WriteScratchFile("program", data, size);
  CTitleData title;
  WString name;
  std::string error;
  ReadTitleContainer(
      path, 0, &name,
      [&](CFileEntry& entry) {
        if (entry.attributes & kEntryTitle) {
          title.Clear();
          title.LoadBytes(entry.data);
        }
        return true;
      },
      &error);
  if (CPlate* root = title.m_pRoot) {
    title.m_pageList.clear();
    title.GetPageList(nullptr, nullptr, 1, false);
    for (CBaseObject* page : title.m_pageList)
      if (title.FindObjectById(page->GetId()) == nullptr) __builtin_trap();
    (void)root->FindFirstPage();
  }
  return 0;
}
