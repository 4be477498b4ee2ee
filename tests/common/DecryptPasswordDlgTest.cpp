// The title password dialog, answered through the headless host.
#include <gtest/gtest.h>

#include <vector>

#include "common/Crypto.h"
#include "common/DecryptPasswordDlg.h"
#include "common/StringIds.h"
#include "platform/host/HeadlessHost.h"
#include "platform/sys/StringTable.h"
#include "platform/ui/Input.h"

namespace {

// A verifier made as titles carry it: the verifier word enciphered with the
// password as key.
std::vector<BYTE> VerifierFor(const WString& password) {
  // The word is the current settings' default key, used here as plain text; the password alone
  // serves as the key.
  const std::string& word = CurrentCipherSettings().defaultKey;
  CCrypto crypto;
  crypto.SetKey(password);
  std::vector<BYTE> out;
  EXPECT_TRUE(crypto.Encrypt(reinterpret_cast<const BYTE*>(word.data()), word.size(), out));
  return out;
}

// Scripts the user's input as steps queued on the headless host, which are carried out while the
// dialog is modal. The password member starts as "unchanged", so a test can tell whether the
// dialog wrote to it.
class PasswordDialog : public ::testing::Test {
 protected:
  host::HeadlessHost host;
  std::vector<BYTE> verifier = VerifierFor(u"Secret");
  WString password = u"unchanged";

  // Steps must be queued before DoModal, since that call returns only once the dialog has closed.
  // The last step therefore has to close it, and the check for zero pending steps catches a dialog
  // that closed too early.
  int Run(const std::vector<std::function<void()>>& steps, const BYTE* v, int length) {
    for (auto& s : steps) host.QueueStep(s);
    CDecryptPasswordDlg dlg(v, length, &password);
    int r = dlg.DoModal();
    EXPECT_EQ(host.PendingSteps(), 0u);
    return r;
  }
  int Run(const std::vector<std::function<void()>>& steps) {
    return Run(steps, verifier.data(), int(verifier.size()));
  }
  // Builds a step and types nothing yet. Only the pointer is captured, so the text must outlive
  // the run, as string literals do.
  std::function<void()> Type(const char16_t* text) {
    return [this, text] {
      host.TypeText(text);
      host.PressKey(VK_RETURN);
    };
  }
};

TEST_F(PasswordDialog, RightPasswordIsAccepted) {
  EXPECT_EQ(Run({Type(u"Secret")}), IDOK);
  EXPECT_EQ(password, u"Secret");
  EXPECT_TRUE(host.MessageBoxes().empty());
  ASSERT_EQ(host.ModalLoops().size(), 1u);
  EXPECT_EQ(host.ModalLoops()[0].caption, u"Title Password Protected");
}

TEST_F(PasswordDialog, WrongPasswordsWarnAndEmptyTheField) {
  UINT focusId = 0;
  // The starting "?" and the "no focus" fallback both differ from an empty string, so a skipped
  // step or lost focus can't pass as a cleared field.
  WString afterWrong = u"?";
  EXPECT_EQ(Run({Type(u"secret"),  // differs only in case
                 [&] {
                   // This step runs after the first wrong answer has been handled, so it sees the
                   // focus and text the dialog left behind.
                   ui::Window* field = ui::GetFocus();
                   focusId = field ? field->GetDlgCtrlID() : 0;
                   afterWrong = field ? field->GetWindowText() : WString(u"no focus");
                   host.TypeText(u"nope");
                   host.PressKey(VK_RETURN);
                 },
                 [&] { host.PressKey(VK_ESCAPE); }}),
            IDCANCEL);
  EXPECT_EQ(afterWrong, u"");
  EXPECT_EQ(focusId, CDecryptPasswordDlg::IDC_PASSWORD);
  EXPECT_EQ(password, u"unchanged");
  auto boxes = host.MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, LoadResString(IDS_WRONG_PASSWORD));
  EXPECT_EQ(boxes[0].text, u"You have entered an incorrect password.\nPlease Try Again.");
  EXPECT_EQ(boxes[0].flags & (MB_ICONWARNING | MB_TOPMOST), MB_ICONWARNING | MB_TOPMOST);
  // One beep for each wrong answer, "secret" and "nope"; Escape adds none.
  EXPECT_EQ(host.Beeps().size(), 2u);
}

TEST_F(PasswordDialog, EmptyFieldOnlyBeeps) {
  // Enter on the empty field leaves the dialog open, so the second step can still answer it.
  EXPECT_EQ(Run({[&] { host.PressKey(VK_RETURN); }, Type(u"Secret")}), IDOK);
  EXPECT_TRUE(host.MessageBoxes().empty());
  EXPECT_EQ(host.Beeps().size(), 1u);
  EXPECT_EQ(password, u"Secret");
}

TEST_F(PasswordDialog, ShortOrMissingVerifierMakesEveryPasswordWrong) {
  struct Case {
    const BYTE* data;
    int length;
  };
  const BYTE few[] = {'A', 'D', 3};
  // Covers three stray bytes, no data at all, and the first 5 bytes of a real verifier.
  for (const Case& c : {Case{few, 3}, Case{nullptr, 0}, Case{verifier.data(), 5}}) {
    EXPECT_FALSE(CDecryptPasswordDlg::IsPasswordCorrect(u"Secret", c.data, c.length));
  }
  // The same password passes with the whole verifier, so the failures above come from the data and
  // not the password.
  EXPECT_TRUE(CDecryptPasswordDlg::IsPasswordCorrect(u"Secret", verifier.data(), int(verifier.size())));
  EXPECT_EQ(Run({Type(u"Secret"), [&] { host.PressKey(VK_ESCAPE); }}, few, 3), IDCANCEL);
  EXPECT_EQ(host.MessageBoxes().size(), 1u);
}

}  // namespace
