// Typing one character into an entry field that holds 2,000 characters, from
// the key to the repainted field, against drawing the same field once: the
// keystroke should cost at most about two draws (and well under 1 ms).
//
// Opening a drop-down of 10,000 entries until its list is painted, against
// opening one of 10 entries: the list draws only the rows in view, so both
// should cost about the same (and stay well inside a 16 ms frame).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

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
    combo.SendMessage(CB_ADDSTRING, 0, LPARAM(WString::Format(u"Entry %d", i).c_str()));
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
BENCHMARK(OpenDropDown)->Arg(10000)->Arg(10)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto type = reporter.times["TypeIntoLongField/repeats:5"], draw = reporter.times["DrawLongFieldOnce/repeats:5"];
  if (!type.empty() && !draw.empty() && Median(draw) > 0)
    std::printf("Key into a %d-character field: %.1f us to the repainted field, one draw %.1f us, ratio %.2fx\n",
                kLength, Median(type), Median(draw), Median(type) / Median(draw));
  auto big = reporter.times["OpenDropDown/10000/repeats:5"], small = reporter.times["OpenDropDown/10/repeats:5"];
  if (!big.empty() && !small.empty() && Median(small) > 0)
    std::printf("Open a drop-down: 10,000 entries %.1f us, 10 entries %.1f us, ratio %.2fx (frame 16,000 us)\n",
                Median(big), Median(small), Median(big) / Median(small));
  benchmark::Shutdown();
  return reporter.failed ? 1 : 0;
}
