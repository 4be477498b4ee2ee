// The sender in the installed language: its pack beside the program gives
// the texts of its messages and dialogs; texts the pack lacks, and texts
// whose format conversions differ from the built-in ones, stay built-in.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "actions/SubmitFile.h"
#include "common/InstalledLanguage.h"
#include "common/StringIds.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/Profile.h"
#include "platform/sys/StringTable.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/MessageLoop.h"
#include "sender/ResultSenderDlg.h"
#include "sender/SenderApp.h"
#include "sender/SenderStrings.h"
#include "sender/SubmitResultsDlg.h"

namespace {

TEST(FormatCheck, PackTextsKeepTheBuiltInConversions) {
  struct Case {
    const char16_t* builtIn;  // null: no built-in text
    const char16_t* pack;
    bool taken;
  } cases[] = {
      {u"%d tests submitted", u"%d Tests \u00fcbermittelt", true},
      {u"%d tests, %d failed", u"%d Tests, davon %d fehlgeschlagen", true},
      {u"Done: 100%% of %d", u"%d erledigt (100%%)", true},
      {u"%d tests submitted", u"%s Tests", false},                // another type
      {u"%d tests submitted", u"%d Tests %n", false},             // a write through the arguments
      {u"%d tests submitted", u"Tests \u00fcbermittelt", false},  // one less
      {u"%d tests submitted", u"%d %d Tests", false},             // one more
      {u"%d tests submitted", u"%5d Tests", false},               // another width
      {u"%d tests submitted", u"%.1000000d Tests", false},
      {u"%d tests submitted", u"%I64d Tests", false},
      {u"No tests.", u"Keine Tests.", true},
      {u"No tests.", u"Keine Tests %s%s%s%s", false},
      {u"No tests.", u"Keine Tests %", false},  // a conversion cut short
      {nullptr, u"Nur Text", true},
      {nullptr, u"%x", false},
  };
  std::map<uint32_t, WString> texts;
  std::map<uint32_t, const char16_t*> builtIn;
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    texts[i + 1] = cases[i].pack;
    if (cases[i].builtIn) builtIn[i + 1] = cases[i].builtIn;
  }
  const std::vector<uint32_t> refused = vendule::sys::SetLanguageStrings(texts, [&](uint32_t id) {
    auto it = builtIn.find(id);
    return it == builtIn.end() ? nullptr : it->second;
  });
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(WString(cases[i].pack).ToUtf8());
    EXPECT_EQ(vendule::sys::FindLanguageString(i + 1).has_value(), cases[i].taken);
    EXPECT_EQ(std::count(refused.begin(), refused.end(), i + 1), cases[i].taken ? 0 : 1);
  }
  vendule::sys::ClearLanguageStrings();
  EXPECT_FALSE(vendule::sys::FindLanguageString(1).has_value());
}

class SenderLanguage : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", (folder_.GetPath() + "/config").c_str(), 1);
    AppProfile().WriteString(LanguageSettingsSection(u"Ostrabyte", u"Vendule Orator").str(), u"LANGUAGE", u"DEU");
    program_ = folder_.GetPath() + "/ResultSender";
  }
  void TearDown() override {
    vendule::sys::ClearLanguageStrings();
    unsetenv("XDG_CONFIG_HOME");
  }
  void WritePack(const std::string& text) { std::ofstream(program_ + "Res.DEU", std::ios::binary) << text; }

  host::HeadlessHost host_;
  TempFolder folder_{"VenduleSenderLanguage-"};
  std::string program_;
};

// The pack's texts in the completion dialog: its caption, its buttons and
// the count message; a message whose conversions were tampered with and
// one the pack lacks come out built-in.
TEST_F(SenderLanguage, ThePacksTextsAreShownInTheDialogs) {
  WritePack(
      "# ResultSender, Deutsch\n"
      "57351\t%d Tests wurden \xc3\xbc"
      "bermittelt!\\n\\nZum Beenden Fertig dr\xc3\xbc"
      "cken.\n"
      "57352\tDer Test wurde %s%s%s%n \xc3\xbc"
      "bermittelt!\n"
      "132.0\t\xc3\x9c"
      "bermittelt!\n"
      "132.1\tFertig\n"
      "102.2\tAbbrechen\n"
      "57344\tVendule Test\xc3\xbc"
      "bermittlung\n");
  CSenderApp app;
  app.m_programPath = program_;
  const std::vector<uint32_t> refused = app.LoadLanguagePack();
  EXPECT_EQ(refused, std::vector<uint32_t>{57352});
  EXPECT_EQ(app.m_strLanguagePack.ToUtf8(), program_ + "Res.DEU");
  app.m_bShowRemoveIcon = false;
  for (int submitted : {3, 1}) {
    CSubmitResultsDlg dialog(&app, submitted);
    WString caption, text, done;
    host_.QueueStep([&] {
      caption = dialog.GetWindowText();
      text = dialog.GetDlgItemText(IDC_RESULT_TEXT);
      done = dialog.GetDlgItemText(IDOK);
      dialog.EndDialog(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(caption, u"\u00dcbermittelt!");
    EXPECT_EQ(done, u"Fertig");
    if (submitted == 3) EXPECT_EQ(text, u"3 Tests wurden \u00fcbermittelt!\n\nZum Beenden Fertig dr\u00fccken.");
    else EXPECT_EQ(text, u"The test has been successfully submitted!\n\nPress Done to finish.");
  }
  // The main dialog's button; the message of a text the pack lacks.
  EXPECT_EQ(LoadSenderString(IDS_SENDER_TITLE), u"Vendule Test\u00fcbermittlung");
  EXPECT_EQ(LoadSenderString(IDS_SENDER_NO_TEST_RESULTS), u"No test results were found to be submitted!");
  const std::string dir = folder_.GetPath() + "/results";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  ASSERT_TRUE(WriteSubmitFile(WString::FromUtf8(dir + "/T_1.qzr"), u"<venduletest/>", u"http://h/x", 3, false));
  app.m_strTitle = u"T";
  app.m_strDir = WString::FromUtf8(dir);
  CResultSenderDlg main(&app);
  // The worker holds its one file until the dialog has been looked at.
  std::atomic<bool> seen{false};
  main.Worker().SetTestSubmitter([&](std::u16string_view) {
    for (int i = 0; i < 500 && !seen; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
  });
  WString cancel;
  host_.QueueStep([&] {
    cancel = main.GetDlgItemText(IDCANCEL);
    seen = true;
    ui::PostMessage(main.GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
  });
  main.DoModal();
  EXPECT_EQ(cancel, u"Abbrechen");
}

// The whole run: a message box of the run in the pack's words; English, a
// pack that is no text, and none at all give the built-in texts.
TEST_F(SenderLanguage, ARunUsesThePackAndFallsBack) {
  WritePack("2\tUng\xc3\xbcltige Startparameter!\n");
  CSenderApp app;
  app.m_programPath = program_;
  EXPECT_EQ(app.Run({}), SENDER_CANCELLED);
  ASSERT_FALSE(host_.MessageBoxes().empty());
  EXPECT_EQ(host_.MessageBoxes().back().text, u"Ung\u00fcltige Startparameter!");
  // Given up at the end of the run.
  EXPECT_EQ(LoadSenderString(IDS_SENDER_BAD_TEST_ARGUMENTS), BuiltInSenderString(IDS_SENDER_BAD_TEST_ARGUMENTS));

  const WString builtIn(BuiltInSenderString(IDS_SENDER_BAD_TEST_ARGUMENTS));
  WritePack("2\tUng\xfcltig\n");  // Latin-1, not UTF-8
  CSenderApp notText;
  notText.m_programPath = program_;
  EXPECT_EQ(notText.Run({}), SENDER_CANCELLED);
  EXPECT_EQ(host_.MessageBoxes().back().text, builtIn);
  EXPECT_TRUE(notText.m_strLanguagePack.IsEmpty());

  AppProfile().WriteString(LanguageSettingsSection(u"Ostrabyte", u"Vendule Orator").str(), u"LANGUAGE", u"eng");
  CSenderApp english;
  english.m_programPath = program_;
  EXPECT_EQ(english.Run({}), SENDER_CANCELLED);
  EXPECT_EQ(host_.MessageBoxes().back().text, builtIn);
}

}  // namespace
