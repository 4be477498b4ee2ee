// The sender's own texts. Ids that the viewer uses for other texts (the
// application name among them) have their sender meaning here; every other
// id comes from the shared string table.
#pragma once
#include <cstdint>

#include "common/StringIds.h"
#include "platform/text/WString.h"
#include "platform/ui/Dialog.h"

// Ids of the sender's own texts. Two of them share an id with a viewer
// string of another meaning: the sender's text is taken for that id.
constexpr uint32_t IDS_SENDER_CANCELLING = 1;
constexpr uint32_t IDS_SENDER_BAD_TEST_ARGUMENTS = 2;
constexpr uint32_t IDS_SENDER_BAD_COURSE_ARGUMENTS = 6;
constexpr uint32_t IDS_SENDER_COURSE_TITLE = 9;
constexpr uint32_t IDS_SENDER_PRODUCT_NAME = 32368;
constexpr uint32_t IDS_SENDER_TITLE = 57344;
constexpr uint32_t IDS_SENDER_TESTS_SUBMITTED_REMOVE_ICON = 57346;
constexpr uint32_t IDS_SENDER_TEST_SUBMITTED_REMOVE_ICON = 57347;
constexpr uint32_t IDS_SENDER_TESTS_PARTLY_SUBMITTED = 57348;
constexpr uint32_t IDS_SENDER_TESTS_NOT_SUBMITTED = 57349;
constexpr uint32_t IDS_SENDER_NO_TEST_RESULTS = 57350;
constexpr uint32_t IDS_SENDER_TESTS_SUBMITTED = 57351;
constexpr uint32_t IDS_SENDER_TEST_SUBMITTED = 57352;
constexpr uint32_t IDS_SENDER_SUBMITTING_TESTS = 57353;
constexpr uint32_t IDS_SENDER_SUBMITTING_COURSE = 57354;
constexpr uint32_t IDS_SENDER_COURSE_SUBMITTED_REMOVE_ICON = 57355;
constexpr uint32_t IDS_SENDER_COURSE_SUBMITTED = 57356;
constexpr uint32_t IDS_SENDER_NO_COURSE_RESULTS = 57357;
constexpr uint32_t IDS_SENDER_RESULTS_PARTLY_SUBMITTED = 57358;
constexpr uint32_t IDS_SENDER_RESULTS_NOT_SUBMITTED = 57359;
constexpr uint32_t IDS_SENDER_NOT_SENDABLE = 57360;
constexpr uint32_t IDS_SENDER_SOME_SUBMITTED = 57361;

// The built-in text of `id` (the sender's own, else the shared table's);
// null when there is none.
const char16_t* BuiltInSenderString(uint32_t id);
// The text of `id`: the language pack's when it has one, else the built-in.
WString LoadSenderString(uint32_t id);
// A dialog template with the language pack's caption and control texts.
ui::DialogTemplate WithLanguageTexts(uint32_t dialogId, ui::DialogTemplate dialog);
