#include "sender/SenderStrings.h"

#include "platform/sys/StringTable.h"

namespace {

struct Entry {
  uint32_t id;
  const char16_t* text;
};

const Entry kSenderStrings[] = {
    {1, u"Cancelling.... One moment please."},
    {2, u"Invalid startup parameters! The test results cannot be submitted. "},
    {6, u"Invalid startup parameters! The course results cannot be submitted. "},
    {9, u"Vendule Results Submission"},
    {32368, u"Vendule Orator"},
    {57344, u"Vendule Test Submission"},
    {57346,
     u"%d tests have been successfully submitted!\n\nPress Done to finish.\n\nIf you have submitted all of the tests "
     u"from the course, you can remove the \"Submit\" icon from your desktop by clicking on the \"Remove Icon\" "
     u"button."},
    {57347,
     u"The test has been successfully submitted!\n\nPress Done to finish.\n\nIf you have submitted all of the tests "
     u"from the course, you can remove the \"Submit\" icon from your desktop by clicking on the \"Remove Icon\" "
     u"button."},
    {57348,
     u"There were errors encountered submitting your tests. %d tests were successfully submitted, %d tests could not "
     u"be submitted. Please try to submit the results again later."},
    {57349, u"There were errors encountered submitting your tests. Please try to submit the results again later."},
    {57350, u"No test results were found to be submitted!"},
    {57351, u"%d tests have been successfully submitted!\n\nPress Done to finish."},
    {57352, u"The test has been successfully submitted!\n\nPress Done to finish."},
    {57353, u"Your test results are being submitted."},
    {57354, u"Your course results are being submitted."},
    {57355,
     u"The course results have been successfully submitted!\n\nPress Done to finish.\n\nIf you have completed all "
     u"the assignable units from the course, you can remove the \"Submit\" icon from your desktop by clicking on the "
     u"\"Remove Icon\" button."},
    {57356, u"The course results have been successfully submitted!\n\nPress Done to finish."},
    {57357, u"No course results were found to be submitted!"},
    {57358,
     u"There were errors encountered submitting your results. %d results were successfully submitted, %d results "
     u"could not be submitted. Please try to submit the results again later."},
    {57359, u"There were errors encountered submitting your results. Please try to submit the results again later."},
};

}  // namespace

const char16_t* BuiltInSenderString(uint32_t id) {
  for (const Entry& e : kSenderStrings)
    if (e.id == id) return e.text;
  return vendule::sys::FindString(id);
}

WString LoadSenderString(uint32_t id) {
  if (std::optional<WString> pack = vendule::sys::FindLanguageString(id)) return *pack;
  const char16_t* text = BuiltInSenderString(id);
  return WString(text ? text : u"String Resource Not Found");
}

ui::DialogTemplate WithLanguageTexts(uint32_t dialogId, ui::DialogTemplate dialog) {
  if (std::optional<WString> caption = vendule::sys::FindLanguageDialogText(dialogId, 0)) dialog.caption = *caption;
  for (ui::DialogItem& item : dialog.items)
    if (item.id != 0xFFFF)
      if (std::optional<WString> text = vendule::sys::FindLanguageDialogText(dialogId, item.id)) item.text = *text;
  return dialog;
}
