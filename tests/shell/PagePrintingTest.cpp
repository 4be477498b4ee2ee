// Printing a page with a form, in the viewer started on a fixture title in
// the headless host: what the learner typed into a field of the page shown
// is printed; a page that no window shows prints as it rests, and printing
// it changes no variable.
#include <gtest/gtest.h>

#include <string>

#include "RunningTitle.h"
#include "actions/RunActionRecord.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/ActionItem.h"
#include "platform/sys/TempFolder.h"
#include "runtime/WndPage.h"
#include "shell/ActionHandler.h"
#include "shell/PagePrinting.h"
#include "support/PdfPages.h"

namespace {

class PagePrinting : public RunningTitle {
 protected:
  // Dark pixels inside the number field (10, 40, 120 x 22 on the 300 x 200
  // page, centred on the sheet) of the first sheet printed now.
  int PrintedFieldInk(const std::string& name) {
    const std::string path = out_.GetPath() + "/" + name + ".pdf";
    host_.QueuePrintToPdf(path);
    PrintPages(nullptr);
    const auto sheets = pdf::Render(path, 150);
    EXPECT_EQ(sheets.size(), 2u);
    if (sheets.empty()) return -1;
    auto device = [](double units) { return int(37.5 + units * 1.875); };
    return sheets[0].DarkPixels(device(183), device(358), device(297), device(374));
  }
  // The title's own variables (the reserved ones follow the clock).
  std::string Variables() {
    std::string text;
    for (const char16_t* name : {u"Name", u"Colour", u"Fruits", u"Size", u"Agree", u"Secret"}) {
      CVariable* v = app_.g_TitleData.FindVariableByName(name);
      text += WString(name).ToUtf8() + "=" + (v ? v->GetValue().ToUtf8() : std::string("<none>")) + "\n";
    }
    return text;
  }

  TempFolder out_{"VendulePrint-"};
};

TEST_F(PagePrinting, TypedTextIsPrintedAndPrintingChangesNoVariable) {
  Start(std::string(VENDULE_FIXTURES) + "/runtime", "forms.xml", {"pictures"});
  InstallActionHandler();
  ASSERT_EQ(PageName(), u"Form");
  Click(70, 51);
  host_.TypeText(u"123456789");
  host_.RunUntilIdle();
  const int typed = PrintedFieldInk("typed");

  // Away from the page, its field shows its default again.
  auto* record = new RunActionRecord;
  record->thenItem = std::make_unique<CActionItem>();
  record->thenItem->m_nKind = ACTION_GOTO;
  record->thenItem->m_nTarget = TARGET_NEXTPAGE;
  PostRunAction(g_pMainView, std::unique_ptr<RunActionRecord>(record), g_pMainView->GetActivePageWindow());
  host_.RunUntilIdle();
  ASSERT_EQ(PageName(), u"Second");
  const std::string before = Variables();
  const int resting = PrintedFieldInk("resting");
  EXPECT_EQ(Variables(), before);
  EXPECT_GT(resting, 10);                                    // "7"
  EXPECT_GT(typed, resting * 4) << typed << " " << resting;  // nine digits
}

}  // namespace
