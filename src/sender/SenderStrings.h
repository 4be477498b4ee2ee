// The sender's own texts. Ids that the viewer uses for other texts (the
// application name among them) have their sender meaning here; every other
// id comes from the shared string table.
#pragma once
#include <cstdint>

#include "platform/text/WString.h"
#include "platform/ui/Dialog.h"

// The built-in text of `id` (the sender's own, else the shared table's);
// null when there is none.
const char16_t* BuiltInSenderString(uint32_t id);
// The text of `id`: the language pack's when it has one, else the built-in.
WString LoadSenderString(uint32_t id);
// A dialog template with the language pack's caption and control texts.
ui::DialogTemplate WithLanguageTexts(uint32_t dialogId, ui::DialogTemplate dialog);
