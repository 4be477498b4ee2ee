// Laying out and drawing a text block of about three pages of mixed
// formatting (fonts, bold, colours, a table, links, numbered and bulleted
// lists with hanging indents, tab-aligned columns with leaders) at 600
// pixels, against Pango laying out and drawing the same words with one
// attribute list into the same picture; a new layout after a resize against
// the first one; and a block of one 1 MB word without a break point against
// a block of 1 MB of ordinary words, timed and, in child processes under
// callgrind, counted in instructions (at 256 KiB). The repetitions of all run
// interleaved; the medians' ratios are checked against their goals after the
// usual table (a miss or a failed run prints "GOAL MISSED" and exits non-zero).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "Callgrind.h"
#include "Goals.h"
#include "RatioReporter.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/FontSet.h"
#include "platform/richtext/RichLayout.h"
#include "platform/richtext/RtfReader.h"
#include "platform/text/Codec.h"

namespace {

constexpr int kWidth = 600, kHeight = 3200;

std::string MixedRtf() {
  std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}{\\f2\\fmodern Courier New;}}"
      "{\\colortbl;\\red200\\green0\\blue0;\\red0\\green0\\blue255;\\red230\\green230\\blue160;}\\f0\\fs22 ";
  const char* words =
      "Learners read most of a title in its text blocks, so the words must look as the author set them: "
      "fonts, sizes, colours and paragraphs as a word processor lays them out. ";
  for (int p = 0; p < 36; ++p) {
    if (p == 18) {
      for (int row = 0; row < 6; ++row) {
        rtf +=
            "\\trowd\\trgaph60\\clcbpat3\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx3000"
            "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx6000 ";
        rtf += "\\intbl Row " + std::to_string(row) +
               " {\\b first} cell\\cell \\intbl second cell with more words\\cell\\row ";
      }
    }
    if (p % 6 == 2) {
      // A numbered list, a bulleted one and tab-aligned columns.
      for (int item = 1; item <= 4; ++item)
        rtf += "\\pard\\li720\\fi-360 " + std::to_string(item) +
               ".\\tab A numbered step long enough to wrap "
               "onto a second line under its own text, not under the number.\\par ";
      for (int item = 0; item < 3; ++item) rtf += "\\pard\\li720\\fi-360 \\'95\\tab A bullet item.\\par ";
      for (int row = 0; row < 4; ++row)
        rtf +=
            "\\pard\\tx1440\\tqr\\tldot\\tx4320\\tqc\\tx5760\\tqdec\\tx7920 Item\\tab Apples\\tab Kilo"
            "\\tab Box\\tab 1" +
            std::to_string(row) + ".50\\par ";
    }
    rtf += (p % 3 == 0 ? "\\pard\\qj " : "\\pard ");
    rtf += "{\\b Paragraph " + std::to_string(p) + ".} ";
    rtf += words;
    rtf += "{\\f1\\fs26\\i set in another face} and {\\cf1 coloured words} then ";
    rtf += "{\\field{\\*\\fldinst HYPERLINK \"##Action " + std::to_string(p) + "\"}{\\fldrslt {\\ul\\cf2 a link}}} ";
    rtf += "{\\f2\\fs20 fixed pitch} ";
    rtf += words;
    rtf += "\\par ";
  }
  return rtf + "}";
}

struct Fixture {
  RichDocument doc = RtfReader::Read(MixedRtf());
  std::shared_ptr<Bitmap> picture = Bitmap::CreateColor(kWidth, kHeight);
  std::unique_ptr<DC> dc = DC::CreateMemory();
  Fixture() { dc->SelectBitmap(picture); }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void ControlLayoutAndDraw(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    RichLayout layout;
    RichLayout::Options o;
    o.width = kWidth;
    layout.Build(f.doc, o);
    if (layout.Height() < 1500) state.SkipWithError("the text did not fill three pages");
    layout.Draw(*f.dc, 0, 0, RECT{0, 0, kWidth, kHeight});
  }
}

void PangoLayoutAndDraw(benchmark::State& state) {
  Fixture& f = Shared();
  const std::string text = Utf16ToUtf8(f.doc.GetPlainText());
  PangoContext* context = FontSet::Get().Context(true);
  for (auto _ : state) {
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* desc = pango_font_description_from_string("Liberation Sans");
    pango_font_description_set_absolute_size(desc, 14.667 * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, text.data(), int(text.size()));
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_foreground_new(0, 0, 0));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    pango_layout_set_width(layout, kWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    cairo_surface_t* s = cairo_image_surface_create_for_data(f.picture->Data(), CAIRO_FORMAT_ARGB32, kWidth, kHeight,
                                                             int(f.picture->Stride()));
    cairo_t* cr = cairo_create(s);
    pango_cairo_show_layout(cr, layout);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    if (h < 1000) state.SkipWithError("the text did not fill the pages");
    g_object_unref(layout);
  }
}

void FirstLayout(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    RichLayout layout;
    RichLayout::Options o;
    o.width = kWidth;
    layout.Build(f.doc, o);
    benchmark::DoNotOptimize(layout.Height());
  }
}

void LayoutAfterResize(benchmark::State& state) {
  Fixture& f = Shared();
  RichLayout layout;
  RichLayout::Options o;
  o.width = kWidth;
  o.generation = 1;
  layout.Build(f.doc, o);
  int i = 0;
  for (auto _ : state) {
    o.width = (++i & 1) ? kWidth - 40 : kWidth;
    layout.Build(f.doc, o);
    benchmark::DoNotOptimize(layout.Height());
  }
}

// One word of `bytes` letters without a break point, or as many bytes of
// ordinary words.
std::string LongRtf(size_t bytes, bool breakable) {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs22 ";
  rtf.reserve(bytes + 64);
  for (size_t i = 0; i < bytes; ++i) rtf += breakable && i % 7 == 6 ? ' ' : char('a' + i % 26);
  return rtf + "\\par}";
}

void LongBlock(benchmark::State& state, bool breakable) {
  static const RichDocument word = RtfReader::Read(LongRtf(1 << 20, false));
  static const RichDocument words = RtfReader::Read(LongRtf(1 << 20, true));
  const RichDocument& doc = breakable ? words : word;
  for (auto _ : state) {
    RichLayout layout;
    RichLayout::Options o;
    o.width = 400;
    layout.Build(doc, o);
    // 1 MB at about 60 characters a line.
    if (layout.Height() < 100000) state.SkipWithError("the text was not laid out");
  }
}
void OneUnbreakableWord(benchmark::State& state) { LongBlock(state, false); }

// One layout of a long block, for counting its instructions.
__attribute__((noinline)) int LayOutOnce(const RichDocument& doc) {
  RichLayout layout;
  RichLayout::Options o;
  o.width = 400;
  layout.Build(doc, o);
  return layout.Height();
}

constexpr char kLayOutOnceMode[] = "--lay-out-once";

// The child's side: the block laid out once untimed (fonts and code warm),
// then once more inside LayOutOnce.
int LayOutOnceChild(bool breakable) {
  const RichDocument doc = RtfReader::Read(LongRtf(256 * 1024, breakable));
  {
    RichLayout warm;
    RichLayout::Options o;
    o.width = 400;
    warm.Build(doc, o);
  }
  return LayOutOnce(doc) < 10000 ? 1 : 0;
}
void OrdinaryWords(benchmark::State& state) { LongBlock(state, true); }

}  // namespace

BENCHMARK(ControlLayoutAndDraw)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PangoLayoutAndDraw)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(FirstLayout)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LayoutAfterResize)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(OneUnbreakableWord)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(OrdinaryWords)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kLayOutOnceMode) == 0)
    return LayOutOnceChild(std::strcmp(argv[2], "words") == 0);
  InterleavedArgs args(argc, argv);
  benchmark::Initialize(args.argc(), args.argv());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  Goals goals;
  if (reporter.failed) goals.Failed("a run failed");
  auto ratio = [&](const char* label, const char* ours, const char* peer, double goal) {
    goals.RatioAtMost(label, reporter.MedianOf(ours), reporter.MedianOf(peer), goal);
  };
  ratio("3 pages mixed RTF at 600 px vs plain Pango", "ControlLayoutAndDraw", "PangoLayoutAndDraw", 1.2);
  ratio("new layout after a resize vs first layout", "LayoutAfterResize", "FirstLayout", 1.2);
  ratio("1 MB unbreakable word vs 1 MB of ordinary words", "OneUnbreakableWord", "OrdinaryWords", 2);
  // Counted warm, so that the first layout's font loading is left out.
  auto count = [](const char* block) {
    return callgrind::CountInstructions({bench_child::SelfPath(), kLayOutOnceMode, block}, "*LayOutOnce*");
  };
  const double word = count("word"), words = count("words");
  std::printf("256 KiB laid out: one word %.0f, ordinary words %.0f instructions\n", word, words);
  goals.RatioAtMost("256 KiB unbreakable word vs ordinary words, instructions", word, words, 2);
  return goals.Finish();
}
