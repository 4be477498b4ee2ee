// The formatter's numbers: in the C locale whatever the process locale is,
// never cut short by a wide field, and never a huge allocation from a width
// or precision written in a format.
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <string>

#include "platform/text/WString.h"

namespace {

// The process locale switched for the while, as a desktop toolkit would.
class ProcessLocale {
 public:
  explicit ProcessLocale(const char* name) : old_(std::setlocale(LC_ALL, nullptr)) {
    ok_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~ProcessLocale() { std::setlocale(LC_ALL, old_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string old_;
  bool ok_ = false;
};

TEST(FormatLimits, NumbersIgnoreTheProcessLocale) {
  ProcessLocale german("de_DE.UTF-8");
  if (!german.ok()) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/deps.sh makes it)";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  ASSERT_STREQ(probe, "1,5");  // the locale is in force for the C library
  EXPECT_EQ(WString::Format(u"%f", 1.5).str(), u"1.500000");
  EXPECT_EQ(WString::Format(u"%.2e", 12345.678).str(), u"1.23e+04");
  EXPECT_EQ(WString::Format(u"%g|%d", 0.25, 1234567).str(), u"0.25|1234567");
}

TEST(FormatLimits, WideFieldsAreWholeAndHugeOnesBounded) {
  EXPECT_EQ(WString::Format(u"%600d", 7).GetLength(), 600);
  EXPECT_EQ(WString::Format(u"%.700f", 1.0).GetLength(), 702);
  EXPECT_EQ(WString::Format(u"%-900s|", u"x").GetLength(), 901);
  // Past the bound a width counts as the bound, also when it overflows 32 bits.
  EXPECT_EQ(WString::Format(u"%99999999999999999999d", 7).GetLength(), 4096);
  EXPECT_EQ(WString::Format(u"%*d", INT_MAX, 7).GetLength(), 4096);
  EXPECT_EQ(WString::Format(u"%*d|", INT_MIN, 7).GetLength(), 4097);  // left-justified
  EXPECT_EQ(WString::Format(u"%.*f", -3, 0.5).str(), u"0.500000");    // a negative precision is none
  EXPECT_EQ(WString::Format(u"%.99999999999s", u"abc").str(), u"abc");
}

}  // namespace
