// The two-page title of the on-screen benchmarks (click to page, start to
// first page) and what the plain GTK peer draws for it: a 1009 x 662 JPEG
// background, two 400 x 300 JPEG photos, a heading and three paragraphs,
// and one navigation button at the same place on both pages (Next on the
// first, Back on the second). The pictures are written with libjpeg.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>
#include <fstream>
#include <string>
#include <vector>

namespace bench_page {

// Writes a two-page title to disk: WriteTitle first generates the four pictures, then assembles
// the XML that refers to them, and gives up with an empty path as soon as one picture fails. The
// boxes, sizes and texts above it are the single source of the layout, so code that draws or
// clicks the same page can share them. Pictures come from fixed seeds and plain arithmetic, so
// repeated calls generate the same pixels. The target folder must exist beforehand, since nothing
// here creates it.
constexpr int kPageW = 1009, kPageH = 662;
// Ids of the two pages in the title (each page's eight objects follow it).
constexpr int kPageIds[2] = {20, 28};

struct Box {
  int x, y, w, h;
};

// The width and height have to agree with the 400 x 300 that WriteTitle passes to WriteJpeg, or
// the photos would no longer be shown at their own size.
constexpr Box kPhotos[2] = {{40, 110, 400, 300}, {480, 110, 400, 300}};
constexpr Box kHeading = {40, 30, 920, 60};
constexpr Box kParagraphs[3] = {{40, 430, 270, 200}, {330, 430, 270, 200}, {620, 430, 240, 200}};
constexpr Box kButton = {880, 600, 100, 32};
constexpr const char* kFont = "Liberation Sans";
// Sizes are in points; the RTF in WriteTitle doubles them, because RTF counts in half points.
constexpr int kHeadingPt = 24, kTextPt = 11;

// Texts of each page: the heading, then the three paragraphs.
inline const char* Text(int page, int which) {
  // These strings go into RTF inside XML without any escaping, so they must stay free of braces,
  // backslashes, ampersands and angle brackets.
  static const char* const texts[2][4] = {
      {"Rivers and their valleys",
       "A river shapes the land it runs through. Over thousands of years the water cuts a valley, carries "
       "sand and stones downstream and leaves them where the current slows, on the inside of a bend or at "
       "the mouth.",
       "Near its source a river is narrow and fast. The valley there is steep and shaped like a V, and the "
       "bed is full of boulders that only a flood can move.",
       "Further down the valley widens, the river meanders across a flat floor and floods it in spring, "
       "leaving the fertile soil that farms rely on."},
      {"Where rivers meet the sea",
       "At its mouth a river slows down and drops what it still carries. Where the tides are weak the "
       "sediment builds a delta that grows out into the sea, split into many channels.",
       "Where the tides are strong the mouth becomes an estuary instead: a wide funnel in which fresh and "
       "salt water mix twice a day, home to birds, fish and shellfish.",
       "Both are among the richest places for life on earth, and among the most crowded by people."}};
  // The masks keep both indexes in range by wrapping: page 2 reads page 0, and text 4 reads the
  // heading again.
  return texts[page & 1][which & 3];
}

inline const char* ButtonLabel(int page) { return page == 0 ? "Next" : "Back"; }

// Photo-like content: smooth gradients with fine noise, different per seed.
inline bool WriteJpeg(const std::string& path, int w, int h, uint32_t seed) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The error manager has to be in place before jpeg_create_compress, which may already report
  // through it.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so they come after it is set, and the quality
  // comes after the defaults, which would otherwise overwrite it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 85, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(size_t(w) * 3);
  uint32_t s = seed;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // A linear congruential generator that relies on unsigned wraparound; the same seed repeats
      // the same noise.
      s = s * 1103515245u + 12345u;
      // Takes four of the upper bits, 0 to 15, and shifts them to -8 to 7.
      const int noise = int((s >> 27) & 15) - 8;
      // The seed shifts only the red base. With seed 7 the left column starts at 7, and noise of
      // -8 makes it -1, which is why the values are clamped before they are narrowed to a byte.
      const int r = (x * 200 / w + int(seed % 50) + noise);
      const int g = (y * 180 / h + 40 + noise);
      // Noise is subtracted here and added in red and green, so blue moves the opposite way.
      const int b = ((x + 2 * y) * 120 / (w + 2 * h) + 100 - noise);
      row[size_t(x) * 3] = JSAMPLE(r < 0 ? 0 : r > 255 ? 255 : r);
      row[size_t(x) * 3 + 1] = JSAMPLE(g < 0 ? 0 : g > 255 ? 255 : g);
      row[size_t(x) * 3 + 2] = JSAMPLE(b < 0 ? 0 : b > 255 ? 255 : b);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  // Finishing writes out what libjpeg still buffers, so it must come before the file is closed.
  // Destroying the compressor frees its memory but leaves the file open.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // The result of closing counts, because a full disk may show only when the last bytes are
  // flushed.
  return std::fclose(f) == 0;
}

// The navigation button's picture: a rounded-looking plate in two tones, as
// a 24-bit BMP.
inline bool WriteButtonBmp(const std::string& path, int w, int h) {
  // BMP rows are padded to a multiple of four bytes: 100 pixels need 300 and stay at 300, while
  // 101 pixels need 303 and take 304.
  const int stride = (w * 3 + 3) & ~3;
  std::string bits(size_t(stride) * size_t(h), '\0');
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The border is two pixels wide on every side.
      const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
      const size_t at = size_t(y) * size_t(stride) + size_t(x) * 3;
      // Bytes go in the order blue, green, red. Inside a 32-pixel-high plate blue runs from 196 at
      // y = 2 down to 142 at y = 29.
      bits[at] = char(edge ? 60 : 200 - y * 2);
      bits[at + 1] = char(edge ? 40 : 120 - y);
      bits[at + 2] = char(edge ? 20 : 30);
    }
  // BMP fields are little-endian, so the low byte goes first whatever the machine's own order.
  auto u32 = [](std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char(v >> (8 * i));
  };
  auto u16 = [](std::string& out, uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
  };
  std::string file = "BM";
  // The pixels start after a 14-byte file header and a 40-byte info header, 54 in all. A 100 x 32
  // button has 9600 pixel bytes and a file size of 9654.
  u32(file, uint32_t(54 + bits.size()));
  u32(file, 0);
  u32(file, 54);
  u32(file, 40);
  u32(file, uint32_t(w));
  // A positive height means the rows are stored bottom up, so y = 0 above is the lowest row on
  // screen.
  u32(file, uint32_t(h));
  u16(file, 1);
  u16(file, 24);
  // No compression, the size of the pixel data, the resolution across and down in pixels per
  // metre, and no palette.
  for (uint32_t v : {0u, uint32_t(bits.size()), 2835u, 2835u, 0u, 0u}) u32(file, v);
  std::ofstream out(path, std::ios::binary);
  out << file << bits;
  return out.good();
}

// The index must be 0 to 3; it is not checked. The names are repeated as relative links in
// WriteTitle's XML and have to change together with them.
inline std::string Picture(const std::string& folder, int which) {
  static const char* const names[4] = {"background.jpg", "photo-a.jpg", "photo-b.jpg", "button.bmp"};
  return folder + "/" + names[which];
}

// Writes the pictures and the title into `folder`; answers the title's path
// (empty on failure).
inline std::string WriteTitle(const std::string& folder) {
  // The chain stops at the first failure and leaves the pictures already written in the folder.
  // Different seeds keep the two photos distinct.
  if (!WriteJpeg(Picture(folder, 0), kPageW, kPageH, 7) || !WriteJpeg(Picture(folder, 1), 400, 300, 21) ||
      !WriteJpeg(Picture(folder, 2), 400, 300, 33) || !WriteButtonBmp(Picture(folder, 3), kButton.w, kButton.h))
    return {};
  auto possize = [](const Box& b) {
    return "<possize><point><x>" + std::to_string(b.x) + "</x><y>" + std::to_string(b.y) + "</y></point><size><cx>" +
           std::to_string(b.w) + "</cx><cy>" + std::to_string(b.h) + "</cy></size></possize>";
  };
  // RTF font sizes are half points: 24 pt becomes \fs48 and 11 pt becomes \fs22.
  auto rtf = [](const char* text, int pt) {
    return std::string("<rtf>{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss ") + kFont + ";}}\\f0\\fs" +
           std::to_string(pt * 2) + " " + text + "}</rtf>";
  };
  // Resource ids are the Picture indexes plus one. The links are relative, so the XML has to sit
  // in the same folder as the pictures.
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<venduletitle vendulefileversion=\"12\">\n"
      "<titledata titletype=\"standard\"><currentid>100</currentid></titledata>\n<resourcedata>\n"
      "<resource id=\"1\" resourcetype=\"image\"><name>Background</name><relativelink>background.jpg"
      "</relativelink></resource>\n"
      "<resource id=\"2\" resourcetype=\"image\"><name>Photo A</name><relativelink>photo-a.jpg</relativelink>"
      "</resource>\n"
      "<resource id=\"3\" resourcetype=\"image\"><name>Photo B</name><relativelink>photo-b.jpg</relativelink>"
      "</resource>\n"
      "<resource id=\"4\" resourcetype=\"image\"><name>Button</name><relativelink>button.bmp</relativelink>"
      "</resource>\n</resourcedata>\n<objectdata>\n<title id=\"10\"><name>Rivers</name>\n"
      "<chapter id=\"11\" parent=\"10\"><name>Rivers</name>\n";
  // Ids are handed out in writing order: page 20, photos 21 and 22, texts 23 to 26, button 27,
  // then page 28. An object added to the page shifts the second page's id, and kPageIds[1] must
  // follow.
  int id = kPageIds[0];
  for (int page = 0; page < 2; ++page) {
    const int pageId = id++;
    xml += "<page id=\"" + std::to_string(pageId) + "\" parent=\"11\" bgimage=\"1\"><name>Page " +
           std::to_string(page + 1) + "</name><width>" + std::to_string(kPageW) + "</width><height>" +
           std::to_string(kPageH) + "</height>\n";
    // The photos swap places between the pages: resources 2 and 3 on the first, 3 and 2 on the
    // second.
    for (int p = 0; p < 2; ++p)
      xml += "<image id=\"" + std::to_string(id++) + "\" parent=\"" + std::to_string(pageId) + "\" resource=\"" +
             std::to_string(2 + ((p + page) & 1)) + "\"><name>Photo</name>" + possize(kPhotos[p]) + "</image>\n";
    // Text 0 is the heading; texts 1 to 3 use paragraph boxes 0 to 2.
    for (int t = 0; t < 4; ++t)
      xml += "<text id=\"" + std::to_string(id++) + "\" parent=\"" + std::to_string(pageId) + "\"><name>Text</name>" +
             rtf(Text(page, t), t == 0 ? kHeadingPt : kTextPt) + possize(t == 0 ? kHeading : kParagraphs[t - 1]) +
             "</text>\n";
    // The button's box does not depend on the page, so clicks at one point go forward and back in
    // turn.
    xml += "<button id=\"" + std::to_string(id++) + "\" parent=\"" + std::to_string(pageId) +
           "\" resource=\"4\"><name>" + ButtonLabel(page) + "</name>" + possize(kButton) +
           "<actionitem actiontaken=\"goto\" target=\"" + (page == 0 ? "nextpage" : "prevpage") +
           "\"/></button>\n</page>\n";
  }
  xml += "</chapter>\n</title>\n</objectdata>\n</venduletitle>\n";
  const std::string path = folder + "/rivers.xml";
  std::ofstream out(path, std::ios::binary);
  out << xml;
  return out.good() ? path : std::string();
}

}  // namespace bench_page
