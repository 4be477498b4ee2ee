// The sender's own texts. Ids that the viewer uses for other texts (the
// application name among them) have their sender meaning here; every other
// id comes from the shared string table.
#pragma once
#include <cstdint>

#include "platform/text/WString.h"

WString LoadSenderString(uint32_t id);
