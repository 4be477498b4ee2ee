// Memory and time of showing a large rich text, per byte of RTF: a read-only
// text control of the headless host, 600 pixels wide with a scroll bar, made
// on the RTF and drawn (its first screen, then its last), as a text block of
// a page is. Sizes of 1 to 4 MB of mixed formatting (the three-page text of
// the richtext bench, repeated; at 600 pixels 4 MB stays below the layout's
// height limit). The peak is the process's resident high-water mark, reset
// before each size; "kept" is the heap in use while the control stands.
// Goal: at most 20 bytes of peak memory per byte of RTF at every size, and
// time and memory per byte at 4 MB within 1.5 times those at 1 MB (linear).
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/HeadlessHost.h"
#include "platform/richtext/TerKit.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

namespace {

std::string Block(int p) {
  const char* words =
      "Learners read most of a title in its text blocks, so the words must look as the author set them: "
      "fonts, sizes, colours and paragraphs as a word processor lays them out. ";
  std::string rtf;
  if (p % 6 == 2)
    for (int item = 1; item <= 4; ++item)
      rtf += "\\pard\\li720\\fi-360 " + std::to_string(item) +
             ".\\tab A numbered step long enough to wrap "
             "onto a second line under its own text.\\par ";
  rtf += (p % 3 == 0 ? "\\pard\\qj " : "\\pard ");
  rtf += "{\\b Paragraph " + std::to_string(p) + ".} ";
  rtf += words;
  rtf += "{\\f1\\fs26\\i set in another face} and {\\cf1 coloured words} then ";
  rtf += "{\\field{\\*\\fldinst HYPERLINK \"##Action " + std::to_string(p % 50) + "\"}{\\fldrslt {\\ul\\cf2 a link}}} ";
  rtf += "{\\f2\\fs20 fixed pitch} ";
  rtf += words;
  rtf += "\\par ";
  return rtf;
}

std::string MixedRtf(size_t bytes) {
  std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}{\\f2\\fmodern Courier New;}}"
      "{\\colortbl;\\red200\\green0\\blue0;\\red0\\green0\\blue255;}\\f0\\fs22 ";
  for (int p = 0; rtf.size() < bytes; ++p) rtf += Block(p);
  return rtf + "}";
}

long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, std::strlen(field), field) == 0) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

size_t HeapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

struct Result {
  double peakPerByte, keptPerByte, nsPerByte;
};

Result Measure(host::HeadlessHost& host, ui::Window& parent, size_t bytes, bool print) {
  std::string rtf = MixedRtf(bytes);
  malloc_trim(0);
  const long baseKb = StatusKb("VmRSS:");
  const size_t heap = HeapInUse();
  ResetPeak();
  const auto start = std::chrono::steady_clock::now();
  TerCreateParams p;
  p.width = 600;
  p.height = 400;
  p.readOnly = true;
  p.scrollBars = 1;
  p.buffer = rtf.data();
  p.bufferLength = int(rtf.size());
  p.parent = parent.GetSafeHwnd();
  p.style = WS_CHILD | WS_VISIBLE;
  p.fontFace = "Arial";
  p.pointSize = 12;
  if (!CreateTerWindow(&p)) std::abort();
  host.RunUntilIdle();
  auto first = host.Screenshot(p.control);
  ui::Window::FromHandle(p.control)->SendMessage(WM_VSCROLL, ui::SB_BOTTOM, 0);
  host.RunUntilIdle();
  auto last = host.Screenshot(p.control);
  const auto end = std::chrono::steady_clock::now();
  const size_t kept = HeapInUse() - heap;
  const long peakKb = StatusKb("VmHWM:") - baseKb;
  RECT optimal{0, 0, 600, 400};
  TerGetOptimalWindowRect(p.control, &optimal);
  CloseTer(p.control);
  host.RunUntilIdle();
  Result r{double(peakKb) * 1024 / double(rtf.size()), double(kept) / double(rtf.size()),
           double(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count()) / double(rtf.size())};
  if (print)
    std::printf("%6.1f MB RTF: %6.1f bytes/byte peak, %6.1f kept, %6.1f ns/byte, text height %ld px\n",
                double(rtf.size()) / 1e6, r.peakPerByte, r.keptPerByte, r.nsPerByte,
                long(optimal.bottom - optimal.top));
  if (!first || !last) std::abort();
  return r;
}

}  // namespace

int main() {
  host::HeadlessHost host;
  ui::Window parent;
  if (!parent.CreateEx(0, u"", u"host", WS_POPUP | WS_VISIBLE, RECT{0, 0, 640, 480}, nullptr, 0)) return 1;
  Measure(host, parent, 1 << 18, false);  // fonts and caches of the first layout
  std::vector<Result> results;
  for (size_t mb : {1, 2, 4}) results.push_back(Measure(host, parent, mb << 20, true));
  bool missed = false;
  for (const Result& r : results) missed = missed || r.peakPerByte > 20;
  const double memGrowth = results.back().peakPerByte / results.front().peakPerByte;
  const double timeGrowth = results.back().nsPerByte / results.front().nsPerByte;
  std::printf(
      "peak memory per byte: at most %.1f (goal <= 20); 4 MB vs 1 MB: memory %.2fx, time %.2fx (goal <= 1.5x)\n",
      std::max({results[0].peakPerByte, results[1].peakPerByte, results[2].peakPerByte}), memGrowth, timeGrowth);
  missed = missed || memGrowth > 1.5 || timeGrowth > 1.5;
  if (missed) std::printf("GOAL MISSED\n");
  return missed ? 1 : 0;
}
