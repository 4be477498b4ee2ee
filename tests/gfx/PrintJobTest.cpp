// Print jobs into PDF files, read back as a reader sees them: the pixels
// where the page's drawing put them behind the paper's margin, its text as
// text, one sheet per page; outputs that cannot be written fail.
#include <gtest/gtest.h>

#include <string>

#include "../support/PdfPages.h"
#include "platform/gfx/PrintJob.h"
#include "platform/sys/TempFolder.h"

namespace {

TEST(PrintJob, PagesLandBehindTheMarginWithTheirTextAsText) {
  TempFolder folder("VenduleJob-");
  const std::string path = folder.GetPath() + "/job.pdf";
  // Letter with a half-inch margin at 100 dpi: 50 pixels of margin.
  auto job = PrintJob::ToPdfFile(path, PaperSize{612, 792, 36}, 100);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->PageSize().cx, 750);
  EXPECT_EQ(job->PageSize().cy, 1000);
  EXPECT_EQ(job->StartPage(), nullptr);  // no document yet
  ASSERT_TRUE(job->StartDoc(u"Job"));
  auto font = Font::Create(u"Arial", -30);
  ASSERT_TRUE(font);
  for (const char16_t* line : {u"Hello printer", u"Second sheet"}) {
    DC* dc = job->StartPage();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(job->StartPage(), dc);  // the open page
    dc->FillSolidRect(RECT{100, 100, 200, 150}, RGB(255, 0, 0));
    dc->SelectFont(font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 255));
    dc->TextOut(100, 300, line);
    // Text clipped away draws nothing.
    dc->ExtTextOut(100, 600, ETO_CLIPPED, nullptr, u"");
    const RECT none{0, 0, 0, 0};
    dc->ExtTextOut(100, 700, ETO_CLIPPED, &none, u"Hidden words");
    EXPECT_TRUE(job->EndPage());
  }
  EXPECT_TRUE(job->EndDoc());
  EXPECT_EQ(job->PagesPrinted(), 2);

  const auto sheets = pdf::Render(path, 100);
  ASSERT_EQ(sheets.size(), 2u);
  for (const pdf::Page& sheet : sheets) {
    EXPECT_EQ(sheet.width, 850);
    EXPECT_EQ(sheet.At(152, 152), 0xFF0000u);
    EXPECT_EQ(sheet.At(248, 198), 0xFF0000u);
    EXPECT_EQ(sheet.At(147, 152), 0xFFFFFFu);
    EXPECT_EQ(sheet.At(252, 152), 0xFFFFFFu);
    // The text in its colour, from 100 pixels in and 300 down, about 30
    // pixels tall, and nothing where the clipped line was.
    int blue = 0;
    for (int y = 340; y < 390; ++y)
      for (int x = 150; x < 450; ++x)
        if ((sheet.At(x, y) & 0xFF) > 200 && (sheet.At(x, y) >> 16) < 100) ++blue;
    EXPECT_GT(blue, 200);
    EXPECT_EQ(sheet.DarkPixels(0, 740, sheet.width, sheet.height), 0);
  }
  const std::string text = pdf::Text(path);
  const size_t first = text.find("Hello printer"), sheetBreak = text.find('\f'), second = text.find("Second sheet");
  EXPECT_LT(first, sheetBreak) << text;
  EXPECT_LT(sheetBreak, second) << text;
  EXPECT_NE(second, std::string::npos);
  EXPECT_EQ(text.find("Hidden"), std::string::npos);
}

// Five pages labelled P1 to P5, printed with a layout, read back sheet by
// sheet: the labels each sheet shows, in reading order.
std::vector<std::vector<std::string>> PrintFive(const PrintLayout& layout, const std::string& path, int* sheets) {
  auto job = PrintJob::ToPdfFile(path, PaperSize{612, 792, 36}, 100);
  job->SetLayout(layout);
  EXPECT_TRUE(job->StartDoc(u"Five"));
  auto font = Font::Create(u"Arial", -80);
  for (int n = 1; n <= 5; ++n) {
    DC* dc = job->StartPage();
    dc->SelectFont(font);
    dc->SetBkMode(TRANSPARENT);
    dc->TextOut(200, 400, WString::FromUtf8("P" + std::to_string(n)).view());
    EXPECT_TRUE(job->EndPage());
  }
  EXPECT_TRUE(job->EndDoc());
  EXPECT_EQ(job->PagesPrinted(), 5);
  *sheets = job->SheetsPrinted();
  return pdf::SheetWords(path, "P");
}

using Sheets = std::vector<std::vector<std::string>>;

// Page ranges, odd and even sheets, reverse order, copies collated or not and
// pages per sheet, alone and together, as a reader of the PDF finds them.
TEST(PrintJob, LayoutsChooseOrderAndGatherThePages) {
  TempFolder folder("VenduleJob-");
  using Set = PrintLayout::PageSet;
  struct Case {
    const char* name;
    PrintLayout layout;
    Sheets want;
  };
  auto with = [](auto change) {
    PrintLayout l;
    change(l);
    return l;
  };
  const Case cases[] = {
      {"plain", {}, {{"P1"}, {"P2"}, {"P3"}, {"P4"}, {"P5"}}},
      {"ranges 1,3",
       with([](PrintLayout& l) {
         l.ranges = {{1, 1}, {3, 3}};
       }),
       {{"P1"}, {"P3"}}},
      {"range 2-4 odd sheets",
       with([](PrintLayout& l) {
         l.ranges = {{2, 4}}, l.pageSet = Set::Odd;
       }),
       {{"P2"}, {"P4"}}},
      {"even sheets", with([](PrintLayout& l) { l.pageSet = Set::Even; }), {{"P2"}, {"P4"}}},
      {"odd sheets", with([](PrintLayout& l) { l.pageSet = Set::Odd; }), {{"P1"}, {"P3"}, {"P5"}}},
      {"reverse", with([](PrintLayout& l) { l.reverse = true; }), {{"P5"}, {"P4"}, {"P3"}, {"P2"}, {"P1"}}},
      {"2 copies collated",
       with([](PrintLayout& l) {
         l.ranges = {{1, 2}}, l.copies = 2;
       }),
       {{"P1"}, {"P2"}, {"P1"}, {"P2"}}},
      {"2 copies not collated",
       with([](PrintLayout& l) {
         l.ranges = {{1, 2}}, l.copies = 2, l.collate = false;
       }),
       {{"P1"}, {"P1"}, {"P2"}, {"P2"}}},
      {"2 per sheet", with([](PrintLayout& l) { l.pagesPerSheet = 2; }), {{"P1", "P2"}, {"P3", "P4"}, {"P5"}}},
      {"4 per sheet", with([](PrintLayout& l) { l.pagesPerSheet = 4; }), {{"P1", "P2", "P3", "P4"}, {"P5"}}},
      {"4 per sheet from the right",
       with([](PrintLayout& l) { l.pagesPerSheet = 4, l.leftToRight = false; }),
       {{"P2", "P1", "P4", "P3"}, {"P5"}}},
      {"4 per sheet down the columns",
       with([](PrintLayout& l) { l.pagesPerSheet = 4, l.rowsFirst = false; }),
       {{"P1", "P3", "P2", "P4"}, {"P5"}}},
      {"2 per sheet, even sheets, reversed",
       with([](PrintLayout& l) { l.pagesPerSheet = 2, l.pageSet = Set::Even, l.reverse = true; }),
       {{"P3", "P4"}}},
      {"2 per sheet reversed",
       with([](PrintLayout& l) { l.pagesPerSheet = 2, l.reverse = true; }),
       {{"P5"}, {"P3", "P4"}, {"P1", "P2"}}},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.GetPath() + "/layout" + std::to_string(i++) + ".pdf";
    int sheets = 0;
    EXPECT_EQ(PrintFive(c.layout, path, &sheets), c.want);
    EXPECT_EQ(sheets, int(c.want.size()));
    EXPECT_EQ(pdf::PageCount(path), int(c.want.size()));
  }
  // Pages on a shared sheet are smaller, side by side within the margin.
  const std::string path = folder.GetPath() + "/two.pdf";
  int sheets = 0;
  PrintFive(with([](PrintLayout& l) { l.pagesPerSheet = 4; }), path, &sheets);
  const auto rendered = pdf::Render(path, 100);
  ASSERT_EQ(rendered.size(), 2u);
  // The label of P1 at (200, 400) of a 750 x 1000 page lands at half that
  // in the top left quarter, P2 in the top right one.
  EXPECT_GT(rendered[0].DarkPixels(50 + 100, 50 + 200, 50 + 200, 50 + 250), 50);
  EXPECT_GT(rendered[0].DarkPixels(50 + 375 + 100, 50 + 200, 50 + 375 + 200, 50 + 250), 50);
  EXPECT_EQ(rendered[0].DarkPixels(0, 0, 850, 50), 0);
}

// A document that cannot be started gives no pages; writes that fail part
// way (a full disk) fail the job; a page left open is ended with the job.
TEST(PrintJob, OutputsThatCannotBeWrittenFail) {
  TempFolder folder("VenduleJob-");
  auto missing = PrintJob::ToPdfFile(folder.GetPath() + "/no/folder/job.pdf", PaperSize{}, 72);
  EXPECT_FALSE(missing->StartDoc(u"Job"));
  EXPECT_EQ(missing->StartPage(), nullptr);
  EXPECT_FALSE(missing->EndPage());
  EXPECT_FALSE(missing->EndDoc());

  auto full = PrintJob::ToPdfFile("/dev/full", PaperSize{}, 72);
  if (full->StartDoc(u"Job")) {
    for (int i = 0; i < 3; ++i) {
      DC* dc = full->StartPage();
      ASSERT_NE(dc, nullptr);
      dc->FillSolidRect(RECT{0, 0, 100, 100}, RGB(0, 0, 0));
      full->EndPage();
    }
    EXPECT_FALSE(full->EndDoc());
  }

  const std::string path = folder.GetPath() + "/open.pdf";
  auto open = PrintJob::ToPdfFile(path, PaperSize{}, 72);
  ASSERT_TRUE(open->StartDoc(u"Job"));
  DC* dc = open->StartPage();
  ASSERT_NE(dc, nullptr);
  dc->SelectFont(Font::Create(u"Arial", -12));
  dc->TextOut(10, 10, u"Left open");
  EXPECT_TRUE(open->EndDoc());
  EXPECT_EQ(open->PagesPrinted(), 1);
  EXPECT_NE(pdf::Text(path).find("Left open"), std::string::npos);

  // A job dropped with a page open lets its text go.
  auto dropped = PrintJob::ToPdfFile(folder.GetPath() + "/dropped.pdf", PaperSize{}, 72);
  ASSERT_TRUE(dropped->StartDoc(u"Job"));
  dc = dropped->StartPage();
  dc->SelectFont(Font::Create(u"Arial", -12));
  dc->TextOut(10, 10, u"Never printed");
}

}  // namespace
