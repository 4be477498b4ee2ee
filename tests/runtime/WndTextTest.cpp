// Text windows end to end: a fixture title read by the real loader, its page
// shown in a page window of the headless host, pixels of the blocks, clicks
// on links and words injected, actions received by a recording view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "PageTitleTest.h"
#include "RecordingView.h"
#include "model/AppCommon.h"
#include "model/HostUserMessages.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "objects/Action.h"
#include "objects/ContentObjectMakers.h"
#include "objects/ObjText.h"
#include "objects/QuestionObject.h"
#include "platform/host/HeadlessHost.h"
#include "platform/richtext/TerControl.h"
#include "runtime/PageRenderer.h"
#include "runtime/PageRuntimeServicesImpl.h"
#include "runtime/WndPage.h"
#include "runtime/WndText.h"

namespace {

constexpr COLORREF kTextPageBlue = RGB(0x33, 0x66, 0x99), kTextWhite = RGB(255, 255, 255), kTextGreen = RGB(0, 128, 0),
                   kTextRed = RGB(255, 0, 0);

class TextWindow : public PageTitleTest {
 protected:
  void SetUp() override {
    LoadTitle("", "richtext/textwindow.xml");
    Show(12);
    view.records.clear();
  }

  CWndText* Window(int32_t id) { return dynamic_cast<CWndText*>(page.FindWindowByObjectId(id)); }
  // Pixels of `colour` in a rectangle of the page.
  int Count(const RECT& r, COLORREF colour) {
    auto shot = host.Screenshot(view.GetSafeHwnd());
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (ColorFromPixel(shot->PixelAt(50 + x, 50 + y)) == colour) ++n;
    return n;
  }
  // The middle of the first character of a paragraph of block 101, on the
  // screen.
  POINT OnParagraph(int para) {
    CWndText* w = Window(101);
    TerControl* c = TerControl::Find(w->GetControl());
    RECT r{};
    EXPECT_TRUE(c->Layout().CharRect(TextPos{para, 0}, &r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    c->ClientToScreen(&p);
    return p;
  }
  void Click(POINT screen) {
    host.MouseMove(screen);
    host.MouseDown(screen);
    host.MouseUp(screen);
    host.RunUntilIdle();
  }
};

TEST_F(TextWindow, BlocksShowTheirFrameBackgroundAndWords) {
  CWndText* w = Window(101);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(IsTerControl(w->GetControl()));
  // The control sits inside the border: 2 pixels in, 4 smaller.
  RECT control = ui::Window::FromHandle(w->GetControl())->GetRectInParent();
  EXPECT_EQ(control.left, 2);
  EXPECT_EQ(control.top, 2);
  EXPECT_EQ(control.Width(), 176);
  EXPECT_EQ(control.Height(), 166);

  EXPECT_EQ(At(5, 5), kTextPageBlue) << "page outside the block";
  EXPECT_EQ(At(10, 100), kTextGreen) << "border, left edge";
  EXPECT_EQ(At(100, 11), kTextGreen) << "border, top edge";
  EXPECT_EQ(At(186, 100), kTextWhite) << "background right of the words";
  EXPECT_EQ(At(189, 100), kTextGreen) << "border, right edge";
  // The red words are red; the link words are ink of another colour.
  EXPECT_GT(Count(RECT{12, 12, 188, 178}, kTextRed), 20);
  EXPECT_GT(Count(RECT{12, 12, 60, 40}, kTextWhite), 100);
  EXPECT_LT(Count(RECT{12, 12, 60, 40}, kTextWhite), 48 * 28) << "the first link's words";

  // A block without a background colour shows the page through it.
  EXPECT_EQ(At(285, 45), kTextPageBlue);
  const int ink = 90 * 40 - Count(RECT{200, 10, 290, 50}, kTextPageBlue);
  EXPECT_GT(ink, 20) << "words over the page";

  // The page picture holds the same look as the screen (the renderer and
  // transitions draw from it).
  CBmp* picture = page.GetPageBitmap();
  ASSERT_TRUE(picture->m_pDC);
  EXPECT_EQ(picture->m_pDC->GetPixel(10, 100), kTextGreen);
  EXPECT_EQ(picture->m_pDC->GetPixel(186, 100), kTextWhite);
  if (const char* out = std::getenv("VENDULE_SHOTS"))
    host.SaveScreenshot(view.GetSafeHwnd(), std::string(out) + "/textwindow.png");
}

TEST_F(TextWindow, OnlyABlockThatAnswersAClickShowsTheHandCursor) {
  // Block 103 is made after 101, which has a click action: the kit's default
  // words must not carry 101's hand cursor over to it.
  host.MouseMove(OnParagraph(4));
  host.RunUntilIdle();
  EXPECT_EQ(host.CurrentCursorId(), IDC_HAND) << "plain words of the clickable block";
  CWndText* plain = Window(103);
  ASSERT_NE(plain, nullptr);
  ui::Window* c = ui::Window::FromHandle(plain->GetControl());
  ASSERT_NE(c, nullptr);
  POINT p{5, 5};
  c->ClientToScreen(&p);
  host.MouseMove(p);
  host.RunUntilIdle();
  EXPECT_NE(host.CurrentCursorId(), IDC_HAND) << "a block without click actions";
}

TEST_F(TextWindow, AResizedBlockRedrawsItsFrameAndTextAtTheNewSize) {
  CWndText* w = Window(101);
  ASSERT_NE(w, nullptr);
  w->SetWindowPos(HWND(nullptr), 0, 0, 120, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  host.RunUntilIdle();
  const RECT control = ui::Window::FromHandle(w->GetControl())->GetRectInParent();
  EXPECT_EQ(control.Width(), 116);
  EXPECT_EQ(control.Height(), 96);
  EXPECT_EQ(At(129, 50), kTextGreen) << "border at the new right edge";
  EXPECT_EQ(At(60, 109), kTextGreen) << "border at the new bottom edge";
  EXPECT_EQ(At(150, 50), kTextPageBlue) << "the page where the block was";
  EXPECT_EQ(At(126, 50), kTextWhite);
}

TEST_F(TextWindow, TheRendererDrawsBlocksAsTheirWindowsShowThem) {
  CWndText* w = Window(101);
  ASSERT_NE(w, nullptr);
  w->SetValueText(u"ZZZZ");
  host.RunUntilIdle();
  auto picture = Bitmap::CreateColor(300, 200);
  auto dc = DC::CreateMemory();
  dc->SelectBitmap(picture);
  RenderPageToDC(dc.get(), &page, Page(12), -1, -1, 0, 0, false, false);
  auto at = [&](int x, int y) { return ColorFromPixel(picture->PixelAt(x, y)); };
  EXPECT_EQ(at(10, 100), kTextGreen);
  EXPECT_EQ(at(186, 100), kTextWhite);
  EXPECT_EQ(at(5, 5), kTextPageBlue);
  // The window's current words (one line now), nothing below them.
  int inkTop = 0, inkBelow = 0;
  for (int y = 12; y < 178; ++y)
    for (int x = 12; x < 188; ++x)
      if (at(x, y) != kTextWhite) ++(y < 45 ? inkTop : inkBelow);
  EXPECT_GT(inkTop, 50);
  EXPECT_EQ(inkBelow, 0);
}

TEST_F(TextWindow, APagePictureShowsEveryBlockPixelForPixelAsItsWindowDoes) {
  // Page text colour for text without a colour of its own, a scroll bar, a
  // scrolled block: the renderer's picture equals the screen.
  page.SetPage(Page(15));
  host.RunUntilIdle();
  CWndText* scrolling = Window(501);
  ASSERT_NE(scrolling, nullptr);
  ASSERT_TRUE(TerIsScrollBarShown(scrolling->GetControl()));
  TerSetScrollPos(scrolling->GetControl(), 20);
  host.RunUntilIdle();
  auto shot = host.Screenshot(view.GetSafeHwnd());
  auto picture = Bitmap::CreateColor(300, 200);
  auto dc = DC::CreateMemory();
  dc->SelectBitmap(picture);
  RenderPageToDC(dc.get(), &page, Page(15), -1, -1, 0, 0, false, false);
  int differ = 0, red = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      const COLORREF c = ColorFromPixel(picture->PixelAt(x, y));
      if (c != ColorFromPixel(shot->PixelAt(50 + x, 50 + y))) ++differ;
      if (GetRValue(c) > 120 && GetGValue(c) < 60 && GetBValue(c) < 60) ++red;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(red, 100) << "words in the page's text colour";
}

TEST_F(TextWindow, ARepeatedDrawCopiesTheSamePixelsAndChangesShowAtOnce) {
  CWndText* w = Window(101);
  ASSERT_NE(w, nullptr);
  RECT client{};
  w->GetClientRect(&client);
  auto draw = [&] {
    auto picture = Bitmap::CreateColor(int(client.right), int(client.bottom));
    auto dc = DC::CreateMemory();
    dc->SelectBitmap(picture);
    dc->FillSolidRect(client, RGB(0, 0, 0));
    w->Draw(dc.get(), 0, 0, 0);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < client.bottom; ++y)
      for (int x = 0; x < client.right; ++x) pixels.push_back(ColorFromPixel(picture->PixelAt(x, y)));
    return pixels;
  };
  const auto first = draw();
  EXPECT_EQ(draw(), first);
  // Pictures made again from scratch look the same.
  CObjText* text = dynamic_cast<CObjText*>(w->GetObject());
  ASSERT_NE(text, nullptr);
  w->SetFrameColours(text->m_crBackground, text->m_crBorder, text->m_crOutline, 1);
  host.RunUntilIdle();
  EXPECT_EQ(draw(), first);
  // New words show on the next draw.
  w->SetValueText(u"ZZZZ");
  host.RunUntilIdle();
  const auto changed = draw();
  EXPECT_NE(changed, first);
  EXPECT_EQ(draw(), changed);
  int inkBelow = 0;
  for (int y = 45; y < client.bottom - 12; ++y)
    for (int x = 2; x < client.right - 2; ++x)
      if (changed[size_t(y) * size_t(client.right) + size_t(x)] != kTextWhite) ++inkBelow;
  EXPECT_EQ(inkBelow, 0) << "the old words are gone";
  // So does text put into the control behind the window's back.
  ASSERT_TRUE(TerInsertTextU(w->GetControl(), u"\nWWWW", -1, -1, 0));
  EXPECT_NE(draw(), changed);
}

TEST_F(TextWindow, LinksPostTheirItemsAndDeadLinksRunNothing) {
  CWndText* w = Window(101);
  ASSERT_NE(w, nullptr);
  // "##Action 7": the block's own item, posted with the block as source.
  Click(OnParagraph(0));
  ASSERT_EQ(view.records.size(), 1u);
  EXPECT_EQ(view.records[0]->thenItem->m_nKind, ACTION_GOTO);
  EXPECT_EQ(view.records[0]->thenItem->m_nTarget, TARGET_NEXTPAGE);
  EXPECT_EQ(view.records[0]->elseItem, nullptr);
  EXPECT_EQ(view.records[0]->source->GetId(), 101);
  EXPECT_EQ(w->GetLinkCode(), u"##Action 7");

  // "##Reference 3": the next page that holds a reference list.
  Click(OnParagraph(1));
  ASSERT_EQ(view.records.size(), 2u);
  EXPECT_EQ(view.records[1]->thenItem->m_nKind, ACTION_GOTO);
  EXPECT_EQ(view.records[1]->thenItem->m_nTarget, TARGET_NEXTREFPAGE);

  // "##Reference 99" names nothing: the previous link's item is not posted
  // again, and neither is the block's click action.
  Click(OnParagraph(2));
  EXPECT_EQ(view.records.size(), 2u);

  // An action link whose item is gone runs nothing either.
  auto* text = dynamic_cast<CObjText*>(w->GetObject());
  text->m_actions.clear();
  Click(OnParagraph(0));
  EXPECT_EQ(view.records.size(), 2u);

  // Words that are no link: the block's click action.
  Click(OnParagraph(4));
  ASSERT_EQ(view.records.size(), 3u);
  EXPECT_EQ(view.records[2]->thenItem->m_strTargetString, u"Clicked");
  EXPECT_FALSE(w->HasSelection()) << "the click cleared the selection";
}

TEST_F(TextWindow, GetTextEndsInsideTheCallersBuffer) {
  CWndText* w = Window(101);
  ASSERT_NE(w, nullptr);
  const std::u16string whole = u"GO\r\nREF\r\nDEAD\r\nRED\r\nPLAIN WORDS";
  EXPECT_EQ(size_t(w->SendMessage(WM_GETTEXTLENGTH)), whole.size());
  struct Case {
    size_t size;
    size_t copied;
  };
  const Case cases[] = {
      {0, 0}, {1, 0}, {3, 2}, {whole.size(), whole.size() - 1}, {whole.size() + 1, whole.size()}, {200, whole.size()}};
  for (const Case& c : cases) {
    std::vector<char16_t> buffer(c.size + 8, u'#');
    const LRESULT n = w->SendMessage(WM_GETTEXT, c.size, LPARAM(buffer.data()));
    EXPECT_EQ(size_t(n), c.copied) << c.size;
    if (c.size > 0) {
      EXPECT_EQ(std::u16string(buffer.data(), c.copied), whole.substr(0, c.copied)) << c.size;
      EXPECT_EQ(buffer[c.copied], 0) << c.size;
    }
    for (size_t i = std::max<size_t>(c.size, 1); i < buffer.size(); ++i)
      ASSERT_EQ(buffer[i], u'#') << "written past the buffer of " << c.size;
  }
  // The selection the caller had stays.
  EXPECT_FALSE(w->HasSelection());
  SelectTerText(w->GetControl(), 0, 0, 1, 2, 0);
  EXPECT_EQ(size_t(w->SendMessage(WM_GETTEXTLENGTH)), whole.size()) << "the whole text, not the selection";
  EXPECT_TRUE(w->HasSelection()) << "kept across WM_GETTEXTLENGTH";
  // ...but never across the control's next paint.
  ui::Window::FromHandle(w->GetControl())->Invalidate(FALSE);
  host.RunUntilIdle();
  EXPECT_FALSE(w->HasSelection());
}

TEST_F(TextWindow, OutsideCallersReadSelectAndReplaceTheBlocksText) {
  CWndText* w = Window(101);
  ASSERT_NE(w, nullptr);
  const std::u16string whole = u"GO\r\nREF\r\nDEAD\r\nRED\r\nPLAIN WORDS";
  EXPECT_EQ(w->GetWindowText().str(), whole) << "the block's text, not the window's";
  EXPECT_EQ(w->GetWindowTextLength(), int(whole.size()));
  // The edit messages sent to the block window, as another program would.
  w->SendMessage(EM_SETSEL, 0, -1);
  EXPECT_TRUE(w->HasSelection());
  w->SendMessage(EM_REPLACESEL, 0, 0);
  EXPECT_EQ(w->GetWindowText().str(), whole) << "no text replaces nothing";
  w->SendMessage(EM_SETSEL, 7, 11);  // "DEAD": a line break counts one
  w->SendMessage(EM_REPLACESEL, 0, LPARAM(u"LIVE"));
  EXPECT_EQ(w->GetWindowText().str(), u"GO\r\nREF\r\nLIVE\r\nRED\r\nPLAIN WORDS");
}

TEST_F(TextWindow, CopiedTextKeepsLinksToWebAndMailAddressesOnly) {
  CWndText* w = Window(101);
  ASSERT_NE(w, nullptr);
  CActionItem* item = dynamic_cast<CObjText*>(w->GetObject())->FindAction(7);
  ASSERT_NE(item, nullptr);
  struct Case {
    int kind, target;
    const char16_t* text;
    const char* code;  // of the first link on the clipboard
  };
  const Case cases[] = {
      {ACTION_GOTO, TARGET_URL, u"http://example.test/a", "http://example.test/a"},
      {ACTION_SUBMITTEST, TARGET_URL, u"http://example.test/t", "http://example.test/t"},
      {ACTION_MAILTO, TARGET_NONE, u"someone@example.test", "MailTo:someone@example.test"},
      {ACTION_GOTO, TARGET_NEXTPAGE, u"", ""},
      {ACTION_PLAY, TARGET_OBJECT, u"", ""},
  };
  for (const Case& c : cases) {
    item->m_nKind = c.kind;
    item->m_nTarget = c.target;
    item->m_strTargetString = WString(c.text);
    ui::Window::FromHandle(w->GetControl())->SendMessage(EM_SETSEL, 0, -1);
    w->SendCommand(TER_CMD_COPY);
    std::string rtf;
    ASSERT_TRUE(host.GetClipboard("Rich Text Format", &rtf));
    EXPECT_NE(rtf.find(std::string("HYPERLINK \"") + c.code + "\""), std::string::npos) << c.code << "\n" << rtf;
    EXPECT_EQ(rtf.find("##Action"), std::string::npos) << c.code;
    EXPECT_NE(rtf.find("##Reference 3"), std::string::npos) << "references stay";
    std::string plain;
    EXPECT_TRUE(host.GetClipboard("text", &plain));
    EXPECT_NE(plain.find("PLAIN WORDS"), std::string::npos);
  }
}

TEST_F(TextWindow, ReplacedTextKeepsTheFirstCharactersFormat) {
  CWndText* w = Window(103);
  ASSERT_NE(w, nullptr);
  HWND control = w->GetControl();
  ASSERT_EQ(TerGetLine(control, 0, nullptr, nullptr), 4);
  std::vector<int> old(4, 0);
  TerGetLine(control, 0, nullptr, old.data());
  std::string face;
  int points = 0;
  UINT style = 0;
  ASSERT_TRUE(TerGetFontInfo(control, old[0], &face, &points, &style));
  EXPECT_EQ(points, 20);

  w->SetValueText(u"A\r\nB");
  EXPECT_EQ(w->GetWideCopy(), u"A\r\nB");
  const int length = TerGetLine(control, 0, nullptr, nullptr);
  ASSERT_GT(length, 0);
  std::vector<int> ids(static_cast<size_t>(length), 0);
  TerGetLine(control, 0, nullptr, ids.data());
  int newPoints = 0;
  ASSERT_TRUE(TerGetFontInfo(control, ids[0], &face, &newPoints, &style));
  EXPECT_EQ(newPoints, 20);
  std::vector<char16_t> buffer(64, 0);
  const LRESULT n = w->SendMessage(WM_GETTEXT, buffer.size(), LPARAM(buffer.data()));
  EXPECT_EQ(std::u16string(buffer.data(), size_t(n)), u"A\r\nB ") << "one space per line break";
  EXPECT_FALSE(TerIsModified(control));
}

TEST_F(TextWindow, NestedImageSitsWhereTheTextPlacesIt) {
  CWndText* holder = Window(104);
  CWndObject* image = page.FindWindowByObjectId(105);
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetParent(), holder);
  POINT at{};
  ASSERT_TRUE(TerGetWindowPos(holder->GetControl(), 105, &at));
  const RECT r = image->GetRectInParent();
  EXPECT_EQ(r.left, at.x);
  EXPECT_EQ(r.top, at.y);
  EXPECT_GT(at.x, 5) << "after the words AB";
  // On the screen: the red image at its place in the block.
  EXPECT_EQ(At(200 + at.x + 10, 100 + at.y + 10), kTextRed);

  // A block nested in the block: placed by the text too, and without a
  // background colour of its own it shows the holder's white, not the page.
  CWndText* nested = Window(106);
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->GetParent(), holder);
  ASSERT_TRUE(TerGetWindowPos(holder->GetControl(), 106, &at));
  EXPECT_EQ(nested->GetRectInParent().top, at.y);
  EXPECT_GT(at.y, 10) << "on the second line";
  EXPECT_EQ(At(200 + at.x + 35, 100 + at.y + 8), kTextWhite);
}

// An image and a button past the third line of a locked block too short for
// it, and an image on the first line of a block scrolled down: on the
// screen, in the page picture and in the page drawn without windows (as
// printing draws a page no window shows) they show inside the block's
// border, and nothing of them over the border or beyond the block.
TEST_F(TextWindow, NestedObjectsDrawOnlyInsideTheBlocksTextArea) {
  page.SetPage(Page(16));
  host.RunUntilIdle();
  CWndText* scrolled = Window(604);
  ASSERT_NE(scrolled, nullptr);
  ASSERT_TRUE(TerIsScrollBarShown(scrolled->GetControl()));
  TerSetScrollPos(scrolled->GetControl(), 8);
  host.RunUntilIdle();
  page.RedrawPage(nullptr);
  const std::shared_ptr<Bitmap> screen = host.Screenshot(view.GetSafeHwnd());
  const std::shared_ptr<Bitmap> picture = page.GetPageBitmap()->m_pDC->GetTarget();
  ASSERT_NE(picture, nullptr);
  const std::shared_ptr<Bitmap> windowless = Bitmap::CreateColor(300, 200);
  auto dc = DC::CreateMemory();
  dc->SelectBitmap(windowless);
  RenderPageToDC(dc.get(), nullptr, Page(16), -1, -1, 0, 0, false, false);
  struct Source {
    const char* name;
    std::function<uint32_t(int, int)> pixel;
  };
  const Source sources[] = {
      {"on the screen", [&](int x, int y) { return screen->PixelAt(50 + x, 50 + y); }},
      {"in the page picture", [&](int x, int y) { return picture->PixelAt(x, y); }},
      {"without windows", [&](int x, int y) { return windowless->PixelAt(x, y); }},
  };
  struct Block {
    int32_t id;
    RECT rect;  // on the page; a 4-pixel border
  };
  for (const Block& b : {Block{601, {10, 10, 110, 54}}, Block{604, {150, 60, 270, 140}}}) {
    const RECT inner{b.rect.left + 4, b.rect.top + 4, b.rect.right - 4, b.rect.bottom - 4};
    for (const Source& source : sources) {
      int inside = 0, outside = 0;
      for (int y = std::max(0, int(b.rect.top) - 20); y < std::min(200, int(b.rect.bottom) + 20); ++y)
        for (int x = std::max(0, int(b.rect.left) - 20); x < std::min(300, int(b.rect.right) + 20); ++x) {
          if (ColorFromPixel(source.pixel(x, y)) != kTextRed) continue;
          ++(x >= inner.left && x < inner.right && y >= inner.top && y < inner.bottom ? inside : outside);
        }
      EXPECT_GT(inside, 100) << "block " << b.id << " " << source.name;
      EXPECT_EQ(outside, 0) << "block " << b.id << " " << source.name;
    }
  }
  EXPECT_EQ(At(24, 52), kTextGreen) << "the short block's bottom border under its children";
  EXPECT_EQ(At(164, 61), kTextGreen) << "the scrolled block's top border over its image";
}

TEST_F(TextWindow, TextFlowsAroundAnImageAboveTheBlock) {
  page.SetPage(Page(14));
  host.RunUntilIdle();
  CWndText* w = Window(401);
  ASSERT_NE(w, nullptr);
  TerControl* c = TerControl::Find(w->GetControl());
  RECT first{}, later{};
  ASSERT_TRUE(c->Layout().CharRect(TextPos{0, 0}, &first));
  EXPECT_GE(first.left, 60) << "the first line starts right of the image";
  // Below the image the lines start at the left again.
  bool back = false;
  for (int col = 5; col < 70 && !back; col += 5)
    if (c->Layout().CharRect(TextPos{0, col}, &later) && later.top >= 40) back = later.left < 10;
  EXPECT_TRUE(back);
  EXPECT_EQ(At(30, 30), kTextRed) << "the image over the block";
}

TEST_F(TextWindow, LiveCountReturnsToZeroWhenThePageIsLeft) {
  EXPECT_EQ(g_LiveTextWindows, 4);
  page.SetPage(Page(13));
  host.RunUntilIdle();
  EXPECT_EQ(g_LiveTextWindows, 0);
}

}  // namespace
