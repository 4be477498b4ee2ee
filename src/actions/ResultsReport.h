// Helpers of the results reports of tests and surveys (the reports are
// CTest::BuildResultsXml and CTest::BuildResultsText).
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/text/WString.h"

class CBaseObject;

// The duration in seconds of a test timer object (0: untimed, or not a test
// timer).
int32_t TestTimerDuration(const CBaseObject* timer);

// Appends `text` to `out` without its carriage returns.
void AppendWithoutCR(std::u16string_view text, WString& out);
