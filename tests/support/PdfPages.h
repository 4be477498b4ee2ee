// Reads a PDF the way a reader sees it: its pages rendered by pdftoppm into
// pixels.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sys/Process.h"

namespace pdf {

struct Page {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // 0xRRGGBB of a pixel; 0 outside the page.
  uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  // Pixels darker than mid-grey inside [x0, x1) x [y0, y1).
  int DarkPixels(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint32_t c = At(x, y);
        if (((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) < 3 * 128) ++n;
      }
    return n;
  }
  // Runs of rows with dark pixels inside [x0, x1): lines of text.
  int DarkBands(int x0, int x1) const {
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < height; ++y) {
      const bool dark = DarkPixels(x0, y, x1, y + 1) > 0;
      if (dark && !inBand) ++bands;
      inBand = dark;
    }
    return bands;
  }
};

inline bool Run(const char* tool, const std::vector<std::string>& args) {
  const std::string program = FindProgram(tool);
  if (program.empty()) return false;
  ChildProcess child;
  return child.Start(program, args) && child.Wait(60000) && child.ExitCode() == 0;
}

// Every page of `path` at `dpi`; empty when the file is no PDF.
inline std::vector<Page> Render(const std::string& path, int dpi) {
  std::vector<Page> pages;
  const std::string prefix = path + ".page";
  if (!Run("pdftoppm", {"-r", std::to_string(dpi), path, prefix})) return pages;
  for (int i = 1;; ++i) {
    std::string file;
    for (const char* digits : {"%d", "%02d", "%03d"}) {
      char number[16];
      std::snprintf(number, sizeof number, digits, i);
      const std::string candidate = prefix + "-" + number + ".ppm";
      if (std::ifstream(candidate).good()) file = candidate;
    }
    if (file.empty()) break;
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Page page;
    in >> magic >> page.width >> page.height >> maxValue;
    in.get();
    if (magic != "P6" || maxValue != 255) break;
    page.rgb.resize(size_t(page.width) * page.height * 3);
    in.read(reinterpret_cast<char*>(page.rgb.data()), std::streamsize(page.rgb.size()));
    pages.push_back(std::move(page));
  }
  return pages;
}

// The text of `path` as a reader extracts it (pdftotext); empty when it has
// none or is no PDF.
inline std::string Text(const std::string& path) {
  const std::string out = path + ".txt";
  if (!Run("pdftotext", {"-layout", path, out})) return {};
  std::ifstream in(out, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The page count that pdfinfo reads; -1 when it reads none.
inline int PageCount(const std::string& path) {
  if (FindProgram("pdfinfo").empty() || path.find('\'') != std::string::npos) return -1;
  FILE* pipe = ::popen(("pdfinfo '" + path + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  if (::pclose(pipe) != 0) return -1;
  const size_t at = text.find("\nPages:");
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 8);
}

// The words of each sheet that begin with `prefix`, in reading order
// (pdftotext's), one list per sheet.
inline std::vector<std::vector<std::string>> SheetWords(const std::string& path, const std::string& prefix) {
  std::vector<std::vector<std::string>> sheets(1);
  const std::string text = Text(path);
  std::string word;
  auto flush = [&] {
    if (word.rfind(prefix, 0) == 0) sheets.back().push_back(word);
    word.clear();
  };
  for (char c : text) {
    if (c == '\f') {
      flush();
      sheets.emplace_back();
    } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      flush();
    } else {
      word += c;
    }
  }
  flush();
  // pdftotext ends the last sheet with a form feed too.
  if (sheets.size() > 1 && sheets.back().empty()) sheets.pop_back();
  return sheets;
}

}  // namespace pdf
