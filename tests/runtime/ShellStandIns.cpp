// What the shell registers at the program's start and the page windows of
// these tests use without a shell: a page window that goes away has no
// action records waiting to be dropped, and pictures scale by the zoom of a
// view at 100 percent.
#include <gtest/gtest.h>

#include "actions/RunActionRecord.h"
#include "media/BmpScale.h"

namespace {

class ShellStandIns : public ::testing::Environment {
 public:
  void SetUp() override {
    SetPageWindowDestroyedListener([](const void*) {});
    SetZoomPercentSource([] { return 100; });
  }
  void TearDown() override {
    SetPageWindowDestroyedListener(nullptr);
    SetZoomPercentSource(nullptr);
  }
};

[[maybe_unused]] const ::testing::Environment* const kShellStandIns =
    ::testing::AddGlobalTestEnvironment(new ShellStandIns);

}  // namespace
