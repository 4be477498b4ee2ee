// Typing one character into an entry field that holds 2,000 characters, from
// the key to the repainted field, against drawing the same field once: the
// keystroke costs at most two draws, and reaches the screen within one 16 ms
// frame.
//
// Opening a drop-down of 10,000 entries until its list is painted, against
// opening one of 100 entries: both fill their box and scroll, with labels of
// one length, and the list draws only the rows in view, so the large one
// costs at most 1.5 times the small one, within one 16 ms frame.
// The repetitions of all run interleaved; a missed goal or a failed run
// prints "GOAL MISSED" and exits non-zero.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Goals.h"
#include "RatioReporter.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "objects/ObjFormFields.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/WindowClass.h"
#include "runtime/TabNotifyControls.h"
#include "runtime/WndFormEntry.h"
#include "runtime/WndPage.h"

namespace {

constexpr int kLength = 2000;
constexpr double kFrameMs = 16;

struct EntryPage {
  host::HeadlessHost host;
  CTitleData title;
  CPlate* page = nullptr;
  ui::Window view;
  CWndPage window;
  CWndFormEntry* entry = nullptr;

  EntryPage() {
    page = new CPlate(&title, nullptr, TAG_PAGE, u"Bench");
    title.m_pRoot = page;
    page->m_nWidth = 640;
    page->m_nHeight = 200;
    auto* field = new CObjFormEntry(&title, page);
    field->m_nX = 10;
    field->m_nY = 10;
    field->m_nWidth = 600;
    field->m_nHeight = 24;
    field->m_nMaxChars = 10 * kLength;
    page->AppendChild(field);
    view.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 640, 200}, nullptr, 0);
    if (window.CreatePageWindow(&view, page)) entry = dynamic_cast<CWndFormEntry*>(window.FindObjectWindow(field));
    host.RunUntilIdle();
  }
  ~EntryPage() {
    window.DestroyWindow();
    view.DestroyWindow();
  }
  void Fill() {
    entry->GetEdit()->SetWindowText(WString(std::u16string(kLength, u'w')));
    entry->GetEdit()->SetSel(kLength, kLength);
    entry->GetEdit()->SetFocus();
    host.RunUntilIdle();
  }
};

void TypeIntoLongField(benchmark::State& state) {
  EntryPage p;
  if (!p.entry) {
    state.SkipWithError("no entry field");
    return;
  }
  p.Fill();
  int typed = 0;
  for (auto _ : state) {
    p.host.TypeText(u"x");
    p.host.RunUntilIdle();
    if (++typed == 200) {
      state.PauseTiming();
      p.Fill();
      typed = 0;
      state.ResumeTiming();
    }
  }
  if (p.entry->GetEdit()->GetWindowTextLength() <= kLength) state.SkipWithError("typing changed nothing");
}

void DrawLongFieldOnce(benchmark::State& state) {
  EntryPage p;
  if (!p.entry) {
    state.SkipWithError("no entry field");
    return;
  }
  p.Fill();
  for (auto _ : state) {
    p.entry->GetEdit()->Invalidate();
    p.entry->GetEdit()->UpdateWindow();
  }
}

void OpenDropDown(benchmark::State& state) {
  host::HeadlessHost host;
  ui::Window parent;
  parent.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 400}, nullptr, 0);
  ui::ComboBox combo;
  combo.Create(ui::kComboBoxClass, u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | CBS_DROPDOWNLIST,
               RECT{10, 10, 210, 230}, &parent, 1);
  for (int i = 0; i < int(state.range(0)); ++i)
    combo.SendMessage(CB_ADDSTRING, 0, LPARAM(WString::Format(u"Entry %05d", i).c_str()));
  combo.SendMessage(CB_SETCURSEL, WPARAM(state.range(0) / 2));
  combo.SetFocus();
  host.RunUntilIdle();
  for (auto _ : state) {
    combo.ShowDropDown(true);
    if (!combo.IsDropped()) state.SkipWithError("did not drop");
    combo.DroppedList()->UpdateWindow();
    state.PauseTiming();
    combo.ShowDropDown(false);
    host.RunUntilIdle();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(TypeIntoLongField)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(DrawLongFieldOnce)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(OpenDropDown)->Arg(10000)->Arg(100)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int main(int argc, char** argv) {
  InterleavedArgs args(argc, argv);
  benchmark::Initialize(args.argc(), args.argv());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  Goals goals;
  if (reporter.failed) goals.Failed("a run failed");
  const double type = reporter.MedianOf("TypeIntoLongField"), draw = reporter.MedianOf("DrawLongFieldOnce");
  std::printf("Key into a %d-character field: %.1f us to the repainted field, one draw %.1f us\n", kLength, type, draw);
  goals.RatioAtMost("key into a long field / one draw of the field", type, draw, 2);
  goals.AtMost("key into a long field, to the repainted field", type / 1000, kFrameMs, " ms");
  const double big = reporter.MedianOf("OpenDropDown/10000"), small = reporter.MedianOf("OpenDropDown/100");
  std::printf("Open a drop-down: 10,000 entries %.1f us, 100 entries %.1f us\n", big, small);
  goals.RatioAtMost("open a drop-down of 10,000 entries / of 100", big, small, 1.5);
  goals.AtMost("open a drop-down of 10,000 entries", big / 1000, kFrameMs, " ms");
  return goals.Finish();
}
