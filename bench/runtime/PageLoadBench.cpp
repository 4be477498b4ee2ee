// A learner's first visit to a page: a 1009 x 662 JPEG background, two
// photos of about 400 x 300 (one drawn scaled) and four paragraphs, from
// SetPage to the composed page picture with the picture caches emptied
// and the pictures' files out of the system's cache before every visit,
// against libjpeg-turbo, Cairo and Pango decoding and drawing the same into a
// page surface. Both pages are compared pixel by pixel, so both sides do the
// same work. Pairs of visits in alternating order, medians of every pair
// (goal at most 1.2x, and within one 16 ms frame). A missed goal prints
// "GOAL MISSED" and the program exits non-zero.
//
// One 10 ms step of every page entry transition type on a 1009 x 662 page,
// against one copy of the whole page onto the window, the repetitions of
// both interleaved; a step has to stay well inside its 10 ms tick (goal:
// under 2 ms and at most twice the copy).
// One step of a move animation of a 300 x 200 picture (goal: under 1 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <cairo.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include "Goals.h"
#include "RatioReporter.h"
#include "actions/TitleObjectMakers.h"
#include "media/Bmp.h"
#include "model/AppCommon.h"
#include "model/HostUserMessages.h"
#include "model/Plate.h"
#include "model/Res.h"
#include "model/TitleData.h"
#include "objects/ObjButton.h"
#include "objects/ObjImage.h"
#include "objects/ObjText.h"
#include "objects/QuestionObject.h"
#include "platform/gfx/Bitmap.h"
#include "platform/host/HeadlessHost.h"
#include "runtime/PageRuntimeServicesImpl.h"
#include "runtime/ResourcePicture.h"
#include "runtime/WndObject.h"
#include "runtime/WndPage.h"

namespace {

constexpr int kPageW = 1009, kPageH = 662, kObjects = 50;

constexpr int kPictureW = 300, kPictureH = 200;

std::string Fixture(const char* name) { return std::string(VENDULE_FIXTURES) + "/runtime/pictures/" + name; }

// A 24-bit BMP of photo-like noise and gradients in the temporary folder.
std::string MakePicture(const char* name, int w, int h) {
  std::string path = (std::filesystem::temp_directory_path() / name).string();
  const int stride = (w * 3 + 3) & ~3;
  std::string bits(size_t(stride) * size_t(h), '\0');
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245 + 12345;
      const size_t at = size_t(y) * size_t(stride) + size_t(x) * 3;
      bits[at] = char(x * 255 / w ^ (seed >> 28));
      bits[at + 1] = char(y * 255 / h);
      bits[at + 2] = char((x + y) & 0xFF);
    }
  auto u32 = [](std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char(v >> (8 * i));
  };
  auto u16 = [](std::string& out, uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
  };
  std::string file = "BM";
  u32(file, uint32_t(54 + bits.size()));
  u32(file, 0);
  u32(file, 54);
  u32(file, 40);
  u32(file, uint32_t(w));
  u32(file, uint32_t(h));
  u16(file, 1);
  u16(file, 24);
  u32(file, 0);
  u32(file, uint32_t(bits.size()));
  u32(file, 2835);
  u32(file, 2835);
  u32(file, 0);
  u32(file, 0);
  std::ofstream(path, std::ios::binary) << file << bits;
  return path;
}

const std::string& PhotoPath() {
  static const std::string path = MakePicture("vendule-bench-photo.bmp", kPictureW, kPictureH);
  return path;
}
const std::string& BackgroundPath() {
  static const std::string path = MakePicture("vendule-bench-background.bmp", kPageW, kPageH);
  return path;
}

struct PageTitle {
  CTitleData title;
  CPlate* page = nullptr;
  std::vector<std::unique_ptr<CRes>> resources;

  PageTitle() {
    page = new CPlate(&title, nullptr, TAG_PAGE, u"Bench");
    title.m_pRoot = page;
    page->m_nWidth = kPageW;
    page->m_nHeight = kPageH;
    CRes* picture = AddResource(PhotoPath());
    CRes* photo = AddResource(Fixture("half.png"));
    CRes* normal = AddResource(Fixture("normal.bmp"));
    CRes* over = AddResource(Fixture("over.bmp"));
    page->m_pBgImage = AddResource(BackgroundPath());
    for (int i = 0; i < kObjects; ++i) {
      const int x = (i % 10) * 100, y = (i / 10) * 130;
      CCWObject* o;
      if (i % 3 == 0) {
        o = new CObjImage(&title, page, i % 2 ? picture : photo);
      } else if (i % 3 == 1) {
        o = new CObjButton(&title, page, normal, WString(), over, nullptr);
      } else {
        auto* text = new CObjText(&title, page);
        const std::string rtf = "{\\rtf1\\ansi Press Next to go on to the following page.}";
        text->m_strText = CUString(rtf.data(), int(rtf.size()));
        o = text;
      }
      o->m_nX = x;
      o->m_nY = y;
      // Photos at their own size, the rest as small as before.
      const bool big = i % 3 == 0 && i % 2;
      o->m_nWidth = big ? kPictureW : 90;
      o->m_nHeight = big ? kPictureH : 60;
      page->AppendChild(o);
    }
  }
  CRes* AddResource(const std::string& path) {
    resources.push_back(std::make_unique<CRes>());
    resources.back()->m_nType = RESTYPE_IMAGE;
    resources.back()->m_strFullPath = WString::FromUtf8(path);
    return resources.back().get();
  }
};

// ---- First visit ----
//
// The page a learner opens for the first time: a 1009 x 662 JPEG background,
// a 400 x 300 photo at its own size, a 480 x 360 photo drawn at 400 x 300 and
// four paragraphs. The pictures come from ImageMagick (made at build time).

constexpr int kPairs = 40, kWarmUp = 3;
// The first visit: at most this much slower than the peer, and within one frame.
constexpr double kFirstVisitGoal = 1.2, kFrameMs = 16;
constexpr int kPhotoX = 40, kPhotoY = 40, kPhotoW = 400, kPhotoH = 300;
constexpr int kStretchX = 560, kStretchY = 40;
constexpr int kTextW = 440, kTextH = 130;
constexpr int kParagraphs = 4;
constexpr const char* kFontFamily = "Liberation Sans";
constexpr int kFontPoints = 12;
constexpr const char* kParagraph[kParagraphs] = {
    "The river rises in the hills to the north and reaches the sea after a long journey through farmland, "
    "forest and three small towns built along its banks.",
    "Look at the two photographs above. Each shows the same valley at a different time of year; notice how "
    "the colours of the fields change with the seasons.",
    "Answer the questions on the next page in your own words. You may come back to this page at any time "
    "with the Back button.",
    "When you are ready, press Next to go on to the following page, where a short test checks what you "
    "have learned so far."};

RECT TextRect(int i) {
  const int x = 40 + (i % 2) * 500, y = 370 + (i / 2) * 140;
  return RECT{x, y, x + kTextW, y + kTextH};
}

std::string BenchPicture(const char* name) { return std::string(VENDULE_BENCH_PICTURES) + "/" + name; }

// The pictures' files out of the system's cache, as a learner's first visit
// meets them (each side's visit reads them from the disk).
void EvictPictures() {
  for (const char* name : {"page-background.jpg", "photo-a.jpg", "photo-b.jpg"}) {
    const int fd = open(BenchPicture(name).c_str(), O_RDONLY);
    if (fd < 0) continue;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
  }
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes.clear();
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok && !bytes.empty();
}

// The title, read by the title loader like any other: the page comes after
// a plain one, its pictures are files beside the title.
std::string VisitTitleXml() {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<venduletitle vendulefileversion=\"12\">\n"
      "<titledata titletype=\"standard\"><currentid>900</currentid></titledata>\n<resourcedata>\n"
      "<resource id=\"1\" resourcetype=\"image\"><name>Valley</name><relativelink>page-background.jpg"
      "</relativelink></resource>\n"
      "<resource id=\"2\" resourcetype=\"image\"><name>Spring</name><relativelink>photo-a.jpg</relativelink>"
      "</resource>\n"
      "<resource id=\"3\" resourcetype=\"image\"><name>Autumn</name><relativelink>photo-b.jpg</relativelink>"
      "</resource>\n</resourcedata>\n<objectdata>\n<title id=\"10\"><name>Visit</name>\n"
      "<chapter id=\"11\" parent=\"10\"><name>Chapter</name>\n";
  auto possize = [](int x, int y, int w, int h) {
    return "<possize><point><x>" + std::to_string(x) + "</x><y>" + std::to_string(y) + "</y></point><size><cx>" +
           std::to_string(w) + "</cx><cy>" + std::to_string(h) + "</cy></size></possize>";
  };
  const std::string size =
      "<width>" + std::to_string(kPageW) + "</width><height>" + std::to_string(kPageH) + "</height>";
  xml += "<page id=\"12\" parent=\"11\"><name>Before</name>" + size + "</page>\n";
  xml += "<page id=\"13\" parent=\"11\" bgimage=\"1\"><name>Valley</name>" + size + "\n";
  xml += "<image id=\"101\" parent=\"13\" resource=\"2\"><name>Spring</name>" +
         possize(kPhotoX, kPhotoY, kPhotoW, kPhotoH) + "</image>\n";
  xml += "<image id=\"102\" parent=\"13\" resource=\"3\"><name>Autumn</name>" +
         possize(kStretchX, kStretchY, kPhotoW, kPhotoH) + "</image>\n";
  for (int i = 0; i < kParagraphs; ++i) {
    const RECT r = TextRect(i);
    xml += "<text id=\"" + std::to_string(103 + i) + "\" parent=\"13\"><name>Paragraph</name>" +
           possize(r.left, r.top, kTextW, kTextH) + "<rtf>{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss " + kFontFamily +
           ";}}\\f0\\fs" + std::to_string(kFontPoints * 2) + " " + kParagraph[i] + "\\par}</rtf></text>\n";
  }
  xml += "</page>\n</chapter>\n</title>\n</objectdata>\n</venduletitle>\n";
  return xml;
}

struct VisitTitle {
  VisitTitle() {
    static const bool registered = (RegisterTitleObjectMakers(), true);
    (void)registered;
    SetUserMessages(&messages);
    RegisterPageRuntimeServices();
    const std::string path = (std::filesystem::temp_directory_path() / "vendule-bench-visit.xml").string();
    std::ofstream(path, std::ios::binary) << VisitTitleXml();
    title.m_strTitleFolder = WString::FromUtf8(std::string(VENDULE_BENCH_PICTURES) + "/");
    if (!title.Load(WString::FromUtf8(path))) return;
    before = dynamic_cast<CPlate*>(title.m_pRoot->FindById(12));
    page = dynamic_cast<CPlate*>(title.m_pRoot->FindById(13));
  }
  ~VisitTitle() {
    SetPageRuntimeServices(nullptr);
    SetUserMessages(nullptr);
  }
  CHostUserMessages messages;
  CAppCommon app;
  CTitleData title;
  CPlate* before = nullptr;  // the page the learner comes from
  CPlate* page = nullptr;
};

// The peer: libjpeg-turbo decodes each file straight into a Cairo surface,
// Cairo draws the pictures (the second scaled with its good filter) and
// Pango lays out and draws the paragraphs, into a page surface kept from
// visit to visit as the viewer keeps its page picture.
cairo_surface_t* DecodeJpeg(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadFile(path, bytes)) return nullptr;
  jpeg_decompress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&info);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(info.output_width), int(info.output_height));
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = data + ptrdiff_t(info.output_scanline) * stride;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  cairo_surface_mark_dirty(s);
  return s;
}

bool PeerVisit(cairo_surface_t* target) {
  cairo_surface_t* background = DecodeJpeg(BenchPicture("page-background.jpg"));
  cairo_surface_t* photoA = DecodeJpeg(BenchPicture("photo-a.jpg"));
  cairo_surface_t* photoB = DecodeJpeg(BenchPicture("photo-b.jpg"));
  const bool ok = background && photoA && photoB;
  if (ok) {
    cairo_t* cr = cairo_create(target);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, background, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr, photoA, kPhotoX, kPhotoY);
    cairo_rectangle(cr, kPhotoX, kPhotoY, kPhotoW, kPhotoH);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, kStretchX, kStretchY);
    cairo_scale(cr, double(kPhotoW) / cairo_image_surface_get_width(photoB),
                double(kPhotoH) / cairo_image_surface_get_height(photoB));
    cairo_set_source_surface(cr, photoB, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(photoB), cairo_image_surface_get_height(photoB));
    cairo_fill(cr);
    cairo_restore(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_cairo_context_set_resolution(pango_layout_get_context(layout), 96);
    PangoFontDescription* font =
        pango_font_description_from_string((std::string(kFontFamily) + " " + std::to_string(kFontPoints)).c_str());
    pango_layout_set_font_description(layout, font);
    pango_layout_set_width(layout, kTextW * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int i = 0; i < kParagraphs; ++i) {
      const RECT r = TextRect(i);
      pango_layout_set_text(layout, kParagraph[i], -1);
      cairo_move_to(cr, r.left, r.top);
      pango_cairo_show_layout(cr, layout);
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_flush(target);
  }
  for (cairo_surface_t* s : {background, photoA, photoB})
    if (s) cairo_surface_destroy(s);
  return ok;
}

// Both pages must show the same: the background and the photo at its own
// size alike to the pixel, the scaled photo alike within resampling
// differences, and about as much ink in each paragraph's place.
bool SamePage(const Bitmap& ours, cairo_surface_t* peer, cairo_surface_t* background, std::string* why) {
  if (ours.Width() != kPageW || ours.Height() != kPageH) return *why = "page picture of the wrong size", false;
  const unsigned char* data = cairo_image_surface_get_data(peer);
  const int stride = cairo_image_surface_get_stride(peer);
  auto peerAt = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(data + ptrdiff_t(y) * stride)[x]; };
  auto diff = [](uint32_t a, uint32_t b) {
    int d = 0;
    for (int s = 0; s < 24; s += 8) d = std::max(d, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
    return d;
  };
  auto inside = [](int x, int y, const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
  const RECT stretched{kStretchX, kStretchY, kStretchX + kPhotoW, kStretchY + kPhotoH};
  double stretchedSum = 0;
  long long plainDiffs = 0, ink[kParagraphs][2] = {};
  for (int y = 0; y < kPageH; ++y)
    for (int x = 0; x < kPageW; ++x) {
      const uint32_t a = ours.PixelAt(x, y), b = peerAt(x, y);
      int text = -1;
      for (int i = 0; i < kParagraphs; ++i)
        if (inside(x, y, TextRect(i))) text = i;
      if (text >= 0) {
        // Ink: pixels far from the background there.
        const uint32_t under = reinterpret_cast<const uint32_t*>(
            cairo_image_surface_get_data(background) + ptrdiff_t(y) * cairo_image_surface_get_stride(background))[x];
        ink[text][0] += diff(a, under) > 96;
        ink[text][1] += diff(b, under) > 96;
      } else if (inside(x, y, stretched)) {
        stretchedSum += diff(a, b);
      } else if (diff(a, b) > 1) {
        ++plainDiffs;
      }
    }
  if (plainDiffs > 0) return *why = std::to_string(plainDiffs) + " pixels of background or photo differ", false;
  const double stretchedMean = stretchedSum / (double(kPhotoW) * kPhotoH);
  if (stretchedMean > 4)
    return *why = "the scaled photo differs by " + std::to_string(stretchedMean) + " on average", false;
  for (int i = 0; i < kParagraphs; ++i) {
    const double ours = double(ink[i][0]), theirs = double(ink[i][1]);
    if (theirs < 500 || ours < 0.75 * theirs || ours > 1.33 * theirs)
      return *why = "paragraph " + std::to_string(i + 1) + " has " + std::to_string(ink[i][0]) +
                    " dark pixels, the peer " + std::to_string(ink[i][1]),
             false;
  }
  return true;
}

bool SavePeer(cairo_surface_t* s, const std::string& path) {
  return cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// Pairs of first visits, the order alternating; every pair kept, medians
// reported. VENDULE_BENCH_SAVE=<folder> writes both pages as PNG files.
bool RunFirstVisits() {
  using Clock = std::chrono::steady_clock;
  host::HeadlessHost host;
  VisitTitle t;
  if (!t.page || !t.before) {
    std::fprintf(stderr, "First visit: the title did not load\n");
    return false;
  }
  ui::Window view;
  view.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, kPageW, kPageH}, nullptr, 0);
  CWndPage page;
  if (!page.CreatePageWindow(&view, t.before)) {
    std::fprintf(stderr, "First visit: no page window\n");
    return false;
  }
  cairo_surface_t* peer = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPageW, kPageH);
  cairo_surface_t* peerWindow = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPageW, kPageH);
  // The background alone, to tell the paragraphs' ink from it.
  cairo_surface_t* background = DecodeJpeg(BenchPicture("page-background.jpg"));
  if (!background) {
    std::fprintf(stderr, "First visit: the pictures are missing in %s\n", VENDULE_BENCH_PICTURES);
    return false;
  }
  auto ours = [&] {
    page.SetPage(t.before, {.force = true, .skipChecks = true});
    host.RunUntilIdle();
    ClearPictureCache();
    EvictPictures();
    const auto start = Clock::now();
    page.SetPage(t.page, {.force = true, .skipChecks = true});
    host.RunUntilIdle();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  auto theirs = [&](bool* ok) {
    EvictPictures();
    const auto start = Clock::now();
    *ok = PeerVisit(peer);
    // Shown: the page copied onto the window's surface.
    cairo_t* cr = cairo_create(peerWindow);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, peer, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(peerWindow);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  std::vector<double> ourTimes, peerTimes, ratios;
  bool ok = true;
  std::string why;
  for (int i = 0; i < kWarmUp + kPairs && ok; ++i) {
    bool peerOk = true;
    double a, b;
    if (i % 2) {
      b = theirs(&peerOk);
      a = ours();
    } else {
      a = ours();
      b = theirs(&peerOk);
    }
    const std::shared_ptr<Bitmap> screen = host.Screenshot(view.GetSafeHwnd());
    if (!peerOk) ok = false, why = "the peer could not decode the pictures";
    else if (!screen) ok = false, why = "no page on the screen";
    else if (!SamePage(*screen, peerWindow, background, &why)) ok = false;
    if (i == 0 || !ok)
      if (const char* dir = std::getenv("VENDULE_BENCH_SAVE")) {
        if (screen) screen->SavePng(std::string(dir) + "/first-visit-ours.png");
        SavePeer(peerWindow, std::string(dir) + "/first-visit-peer.png");
      }
    if (i < kWarmUp) continue;
    ourTimes.push_back(a);
    peerTimes.push_back(b);
    ratios.push_back(a / b);
  }
  page.SetPage(nullptr, {.force = true, .skipChecks = true});
  page.DestroyWindow();
  cairo_surface_destroy(peer);
  cairo_surface_destroy(peerWindow);
  cairo_surface_destroy(background);
  if (!ok) {
    std::fprintf(stderr, "First visit: the pages differ: %s\n", why.c_str());
    return false;
  }
  const double ratio = Median(ourTimes) / Median(peerTimes);
  const bool missed = ratio > kFirstVisitGoal || Median(ourTimes) > kFrameMs;
  std::printf(
      "First visit of a page (1009 x 662 JPEG background, two photos, four paragraphs; files read cold), "
      "%d pairs: viewer %.2f ms, libjpeg-turbo + Cairo + Pango %.2f ms, ratio %.2fx (median of pair ratios "
      "%.2fx; goal <= %.1fx and within one %.0f ms frame)%s\n",
      kPairs, Median(ourTimes), Median(peerTimes), ratio, Median(ratios), kFirstVisitGoal, kFrameMs,
      missed ? "  (missed)" : "");
  return !missed;
}

// A page with an entry transition of `type` at speed 1 (500 steps).
void TransitionStep(benchmark::State& state) {
  host::HeadlessHost host;
  PageTitle t;
  CPlate* next = new CPlate(&t.title, nullptr, TAG_PAGE, u"Next");
  t.page->AppendChild(next);  // owned by the tree; shown alone
  next->m_nWidth = kPageW;
  next->m_nHeight = kPageH;
  next->m_crBackground = RGB(20, 120, 200);
  next->m_transition.m_nInType = int32_t(state.range(0));
  next->m_transition.m_nInSpeed = 1;
  ui::Window view;
  view.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, kPageW, kPageH}, nullptr, 0);
  CWndPage page;
  if (!page.CreatePageWindow(&view, t.page)) state.SkipWithError("no page window");
  auto restart = [&] {
    page.SetPage(t.page, {.force = true, .skipChecks = true});
    page.SetPage(next);
    if (page.GetTransitionType() == 0) state.SkipWithError("no transition started");
  };
  restart();
  for (auto _ : state) {
    if (page.GetTransitionType() == 0 || page.GetTransitionStep() >= page.GetTransitionSteps()) {
      state.PauseTiming();
      restart();
      state.ResumeTiming();
    }
    page.StepPageTransition();
  }
  page.DestroyWindow();
}

// A 300 x 200 picture moved back and forth across the page at speed 1
// (100 steps), one step per iteration.
void MoveStep(benchmark::State& state) {
  host::HeadlessHost host;
  CTitleData title;
  auto* plate = new CPlate(&title, nullptr, TAG_PAGE, u"Move");
  title.m_pRoot = plate;
  plate->m_nWidth = kPageW;
  plate->m_nHeight = kPageH;
  CRes res;
  res.m_nType = RESTYPE_IMAGE;
  res.m_strFullPath = WString::FromUtf8(Fixture("half.png"));
  auto* image = new CObjImage(&title, plate, &res);
  image->m_nX = 50;
  image->m_nY = 50;
  image->m_nWidth = 300;
  image->m_nHeight = 200;
  plate->AppendChild(image);
  ui::Window view;
  view.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, kPageW, kPageH}, nullptr, 0);
  CWndPage page;
  if (!page.CreatePageWindow(&view, plate)) state.SkipWithError("no page window");
  host.RunUntilIdle();
  CWndObject* w = page.FindObjectWindow(image);
  if (!w) state.SkipWithError("no image window");
  bool right = true;
  auto restart = [&] {
    if (w && !w->StartMove(right ? 650 : 50, right ? 400 : 50, 1, 0)) state.SkipWithError("no move started");
    right = !right;
  };
  restart();
  for (auto _ : state) {
    if (!w) break;
    if (!w->StepMove(false)) {
      state.PauseTiming();
      restart();
      state.ResumeTiming();
    }
  }
  page.DestroyWindow();
}

void CopyPageToWindow(benchmark::State& state) {
  host::HeadlessHost host;
  ui::Window view;
  view.CreateEx(0, u"", u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, kPageW, kPageH}, nullptr, 0);
  CBmp picture;
  picture.Create(kPageW, kPageH);
  for (auto _ : state) {
    auto dc = view.GetDC();
    if (!dc || !dc->BitBlt(0, 0, kPageW, kPageH, picture.m_pDC.get(), 0, 0, SRCCOPY))
      state.SkipWithError("copy failed");
    view.ReleaseDC(std::move(dc));
  }
}

}  // namespace

BENCHMARK(TransitionStep)
    ->DenseRange(1, 23)
    ->Arg(34)
    ->Arg(35)
    ->Repetitions(5)
    ->MinTime(0.1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MoveStep)->Repetitions(5)->MinTime(0.1)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyPageToWindow)->Repetitions(5)->MinTime(0.1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  InterleavedArgs args(argc, argv);
  benchmark::Initialize(args.argc(), args.argv());
  Goals goals;
  if (!RunFirstVisits()) goals.Failed("the first visit missed its goal or its pages differ");
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (reporter.failed) goals.Failed("a run failed");
  const double copy = reporter.MedianOf("CopyPageToWindow");
  for (const auto& [name, times] : reporter.times) {
    if (name.rfind("TransitionStep/", 0) != 0 || times.empty()) continue;
    const std::string kind = name.substr(0, name.find("/min_time"));
    goals.AtMost(kind + ": one step (tick 10 ms)", Median(times), 2.0, " ms");
    goals.RatioAtMost(kind + ": one step / one copy of the page", Median(times), copy, 2.0);
  }
  if (const double move = reporter.MedianOf("MoveStep"); move > 0)
    goals.AtMost("MoveStep: one step of a 300 x 200 picture", move, 1.0, " ms");
  return goals.Finish();
}
