/*
 * Checks that setting an empty marker brings back the default one, and that no program file handle
 * is held at the start.
 */
#include <gtest/gtest.h>

#include "model/ProgramFile.h"

namespace {

TEST(ProgramFile, EmbeddedTitleMarker) {
  EXPECT_EQ(EmbeddedTitleMarker(), u"EMBED=00000000");
  SetEmbeddedTitleMarker(u"EMBED=00690000");
  EXPECT_EQ(EmbeddedTitleMarker(), u"EMBED=00690000");
  SetEmbeddedTitleMarker(WString());
  EXPECT_EQ(EmbeddedTitleMarker(), u"EMBED=00000000");
  EXPECT_EQ(ProgramFileHandle(), nullptr);
  EXPECT_EQ(ProgramFilePath(), u"/proc/self/exe");
}

}  // namespace
