// The check of a process-wide registration: a set one passes through; an
// unset one stops a debug build with a message that names its setter.
#include <gtest/gtest.h>

#include "platform/sys/Registration.h"

namespace {

int Seven() { return 7; }

TEST(Registration, ASetRegistrationPassesThrough) {
  int value = 1;
  EXPECT_EQ(sys::Registered(&value, "SetValue"), &value);
  EXPECT_EQ(sys::Registered(&Seven, "SetSeven")(), 7);
  EXPECT_TRUE(sys::Registered(true, "SetFlag"));
}

#ifndef NDEBUG
TEST(RegistrationDeathTest, AnUnsetRegistrationStopsADebugBuildNamingItsSetter) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int* none = nullptr;
  int (*noFunction)() = nullptr;
  EXPECT_DEATH(sys::Registered(none, "SetSomeService"), "SetSomeService was not called");
  EXPECT_DEATH(sys::Registered(noFunction, "SetSomeHook"), "SetSomeHook was not called");
  EXPECT_DEATH(sys::Registered(false, "SetSomeFlag"), "SetSomeFlag was not called");
}
#endif

}  // namespace
