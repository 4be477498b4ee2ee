// Who the user of this account is, as the system records it.
#pragma once
#include "platform/text/WString.h"

// The account's full name: the first field of the password entry's comment
// (GECOS) field; empty when the system records none. Tests may replace it.
WString AccountFullName();
void SetAccountFullNameForTest(const WString* name);
