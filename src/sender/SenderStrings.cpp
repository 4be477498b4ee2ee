/*
 * Supplies the sender's texts from three sources in a fixed order: the loaded language pack, the
 * table below, then the shared string table. Message texts are looked up at each call, while a
 * dialog's texts are copied into its template before the dialog is built. The pack must therefore
 * be loaded before either is asked for, or the built-in wording is used.
 */
#include "sender/SenderStrings.h"

#include "common/StringIds.h"
#include "platform/sys/StringTable.h"

namespace {

struct Entry {
  uint32_t id;
  const char16_t* text;
};

// The order of entries does not matter, but the conversions do: callers pass arguments by
// position, as with the sent count and then the failed count for the partly submitted texts. A
// pack string is refused when its conversions differ from those here.
const Entry kSenderStrings[] = {
    {IDS_SENDER_CANCELLING, u"Cancelling.... One moment please."},
    {IDS_SENDER_BAD_TEST_ARGUMENTS, u"Invalid startup parameters! The test results cannot be submitted. "},
    {IDS_SENDER_BAD_COURSE_ARGUMENTS, u"Invalid startup parameters! The course results cannot be submitted. "},
    {IDS_SENDER_COURSE_TITLE, u"Vendule Results Submission"},
    {IDS_SENDER_PRODUCT_NAME, u"Vendule Orator"},
    {IDS_SENDER_TITLE, u"Vendule Test Submission"},
    {IDS_SENDER_TESTS_SUBMITTED_REMOVE_ICON,
     u"%d tests have been successfully submitted!\n\nPress Done to finish.\n\nIf you have submitted all of the tests "
     u"from the course, you can remove the \"Submit\" icon from your desktop by clicking on the \"Remove Icon\" "
     u"button."},
    {IDS_SENDER_TEST_SUBMITTED_REMOVE_ICON,
     u"The test has been successfully submitted!\n\nPress Done to finish.\n\nIf you have submitted all of the tests "
     u"from the course, you can remove the \"Submit\" icon from your desktop by clicking on the \"Remove Icon\" "
     u"button."},
    {IDS_SENDER_TESTS_PARTLY_SUBMITTED,
     u"There were errors encountered submitting your tests. %d tests were successfully submitted, %d tests could not "
     u"be submitted. Please try to submit the results again later."},
    {IDS_SENDER_TESTS_NOT_SUBMITTED,
     u"There were errors encountered submitting your tests. Please try to submit the results again later."},
    {IDS_SENDER_NO_TEST_RESULTS, u"No test results were found to be submitted!"},
    {IDS_SENDER_TESTS_SUBMITTED, u"%d tests have been successfully submitted!\n\nPress Done to finish."},
    {IDS_SENDER_TEST_SUBMITTED, u"The test has been successfully submitted!\n\nPress Done to finish."},
    {IDS_SENDER_SUBMITTING_TESTS, u"Your test results are being submitted."},
    {IDS_SENDER_SUBMITTING_COURSE, u"Your course results are being submitted."},
    {IDS_SENDER_COURSE_SUBMITTED_REMOVE_ICON,
     u"The course results have been successfully submitted!\n\nPress Done to finish.\n\nIf you have completed all "
     u"the assignable units from the course, you can remove the \"Submit\" icon from your desktop by clicking on the "
     u"\"Remove Icon\" button."},
    {IDS_SENDER_COURSE_SUBMITTED, u"The course results have been successfully submitted!\n\nPress Done to finish."},
    {IDS_SENDER_NO_COURSE_RESULTS, u"No course results were found to be submitted!"},
    {IDS_SENDER_RESULTS_PARTLY_SUBMITTED,
     u"There were errors encountered submitting your results. %d results were successfully submitted, %d results "
     u"could not be submitted. Please try to submit the results again later."},
    {IDS_SENDER_RESULTS_NOT_SUBMITTED,
     u"There were errors encountered submitting your results. Please try to submit the results again later."},
    {IDS_SENDER_NOT_SENDABLE,
     u"These results cannot be sent, however often they are tried: the title gave an unusable address for them. "
     u"They were kept in %s:"},
    {IDS_SENDER_SOME_SUBMITTED, u"%d results were submitted."},
};

}  // namespace

// The sender's table is searched first, so id 1 gives the cancelling text whatever the shared
// table holds for it. The pack is left out on purpose of this lookup: loading a pack uses it for
// the names that find the pack and for the texts its strings are checked against.
const char16_t* BuiltInSenderString(uint32_t id) {
  for (const Entry& e : kSenderStrings)
    if (e.id == id) return e.text;
  return vendule::sys::FindString(id);
}

// A pack entry wins even when its text is empty, since only its presence is tested. An id found
// nowhere gives a fixed message, so callers need no null check.
WString LoadSenderString(uint32_t id) {
  if (std::optional<WString> pack = vendule::sys::FindLanguageString(id)) return *pack;
  const char16_t* text = BuiltInSenderString(id);
  return WString(text ? text : u"String Resource Not Found");
}

// The caption is stored under control id 0 of the dialog. A text that the pack lacks keeps the
// template's wording, so a partial pack gives a mixed dialog.
ui::DialogTemplate WithLanguageTexts(uint32_t dialogId, ui::DialogTemplate dialog) {
  if (std::optional<WString> caption = vendule::sys::FindLanguageDialogText(dialogId, 0)) dialog.caption = *caption;
  // Items with id 0xFFFF, such as the sender's icon, are passed over. For dialog 102, the Cancel
  // button is looked up as control 2, the value of IDCANCEL.
  for (ui::DialogItem& item : dialog.items)
    if (item.id != 0xFFFF)
      if (std::optional<WString> text = vendule::sys::FindLanguageDialogText(dialogId, item.id)) item.text = *text;
  return dialog;
}
