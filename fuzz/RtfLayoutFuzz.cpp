// libFuzzer harness for the rich-text layout: any RTF is read, laid out at a
// width and zoom taken from the input, drawn into a memory picture (its top
// and its end), hit-tested and edited without a fault; every other input also goes through a control
// (load, select, replace, format, write back, print).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/gfx/DC.h"
#include "platform/richtext/RichEdit.h"
#include "platform/richtext/RichLayout.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/TerKit.h"
#include "platform/ui/Window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 3, size - 3);
  RichDocument doc = RtfReader::Read(input);
  RichLayout::Options options;
  options.width = 20 + data[0] * 3;
  options.zoom = 25 + data[1] * 2;
  if (data[2] & 1) options.frames.push_back(RECT{data[2], 0, data[2] + 40, 30});
  RichLayout layout;
  layout.Build(doc, options);
  auto picture = Bitmap::CreateColor(200, 150);
  std::unique_ptr<DC> dc = DC::CreateMemory();
  dc->SelectBitmap(picture);
  RichLayout::Selection selection{TextPos{0, 1}, richedit::End(doc)};
  layout.Draw(*dc, 0, 0, RECT{0, 0, 200, 150}, &selection);
  for (int y = 0; y < 150; y += 37) {
    TextPos pos = layout.HitTest(POINT{data[0] % 200, y});
    RECT r;
    layout.CharRect(pos, &r);
    (void)richedit::LinkAt(doc, pos);
    (void)layout.LineUpDown(pos, 1);
  }
  // The end of a long text: layouts let go are made again when drawn and hit.
  const int bottom = layout.Height() - 1;
  if (bottom > 150) {
    TextPos pos = layout.HitTest(POINT{data[1] % 200, bottom});
    RECT r;
    layout.CharRect(pos, &r);
    layout.Draw(*dc, 0, 150 - bottom, RECT{0, bottom - 150, 200, bottom}, &selection);
  }
  RichDocument part = richedit::Slice(doc, TextPos{0, 2}, TextPos{int(doc.paragraphs.size()) / 2, 3});
  richedit::DeleteRange(doc, TextPos{0, 1}, TextPos{1, 1});
  richedit::InsertText(doc, TextPos{0, 0}, u"ab\r\ncd\u0015e", CharFormat());

  if (data[2] & 2) {
    TerCreateParams p;
    p.width = options.width;
    p.height = 120;
    p.scrollBars = 1;
    p.style = TER_STYLE_HIDDEN;
    p.buffer = input.data();
    p.bufferLength = int(input.size());
    if (!CreateTerWindow(&p)) return 0;
    TerSetZoom(p.control, options.zoom);
    TerPlaceObjFrame(p.control, 1, data[0], data[1] % 50, 30, 30);
    SelectTerText(p.control, 0, data[0] % 7, data[1] % 5, data[2] % 9, 0);
    SetTerCharStyle(p.control, 7, 1, 0);
    SetTerColor(p.control, RGB(1, 2, 3), 0);
    TerReplaceSelU(p.control, u"x\u0015y");
    RECT r{0, 0, 0, 0};
    TerGetOptimalWindowRect(p.control, &r);
    std::optional<std::string> rtf = GetTerBuffer(p.control);
    if (rtf) SetTerBuffer(p.control, rtf->data(), int(rtf->size()));
    ui::Window::FromHandle(p.control)->Print(dc.get(), PRF_CLIENT);
    CloseTer(p.control);
  }
  return 0;
}
