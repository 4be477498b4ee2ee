// The results of a disconnected learning-management run turned into the
// system's form requests (LMSSetValue, LMSCommit, LMSFinish) and posted.
#pragma once
#include <string_view>

#include "platform/text/WString.h"

// Appends one address and one form body per request, in sending order.
int FormatLmsData(std::u16string_view text, WStringArray& addresses, WStringArray& bodies);

// Posts the requests in order. 0 all delivered; 1 one failed and the run
// stopped there (the user was told); 2 a network error was met for at least
// one request (the others were still sent).
int PostLmsData(std::u16string_view text, bool debug);
