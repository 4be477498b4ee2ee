/*
 * Turns drawn pages into sheets on a Cairo surface, either a PDF stream opened by StartDoc or one
 * the caller supplied. StartPage makes a bitmap and a DC whose text sink collects layouts. EndPage
 * bundles both into a Page and prints it through PrintSheet at once or keeps it for EndDoc, which
 * groups, filters, reverses and repeats the sheets. Calls run StartDoc, then StartPage and EndPage
 * for each page, then EndDoc. Pango layouts are drawn and released under the FontSet lock.
 */
#include "platform/gfx/PrintJob.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/gfx/FontSet.h"

// A window with a zero or negative side gets scale 1 rather than a division by zero. A 100 x 200
// window on 600 x 600 pixels gives min(6, 3) = 3, so it fills the height and half the width.
IsotropicMapping::IsotropicMapping(int windowWidth, int windowHeight, SIZE device)
    : scale(windowWidth > 0 && windowHeight > 0
                ? std::min(double(device.cx) / windowWidth, double(device.cy) / windowHeight)
                : 1.0) {}

int IsotropicMapping::Map(int logical) const { return int(std::lround(logical * scale)); }

RECT IsotropicMapping::Map(const RECT& r) const { return RECT{Map(r.left), Map(r.top), Map(r.right), Map(r.bottom)}; }

bool PrintLayout::Includes(int number) const {
  if (ranges.empty()) return true;
  for (const auto& [first, last] : ranges)
    if (number >= first && number <= last) return true;
  return false;
}

// Counts without printing, so it must number, choose and group pages just as StartPage, EndPage
// and EndDoc do. Five chosen pages at two to a sheet give (5 + 1) / 2 = 3 sheets, of which 2 are
// odd and 1 is even.
int PrintLayout::Sheets(const std::vector<int>& numbers) const {
  int chosen = 0, number = 0;
  for (int n : numbers) {
    number = n > 0 ? n : number + 1;  // as StartPage numbers them
    if (Includes(number)) ++chosen;
  }
  const int perSheet = std::max(1, pagesPerSheet);
  const int sheets = (chosen + perSheet - 1) / perSheet;
  switch (pageSet) {
    case PageSet::Odd:
      return (sheets + 1) / 2;
    case PageSet::Even:
      return sheets / 2;
    case PageSet::All:
      break;
  }
  return sheets;
}

// A line of text on a page, in page pixels.
struct PrintJob::TextRun {
  PangoLayout* layout = nullptr;  // referenced
  POINT at{};
  RECT visible{};
  COLORREF colour = 0;
};

// An ended page: its pixels, its text (the layouts referenced until the page
// is let go) and its number.
struct PrintJob::Page {
  std::shared_ptr<Bitmap> pixels;
  std::vector<TextRun> text;
  int number = 0;
  Page() = default;
  Page(Page&&) = default;
  Page& operator=(Page&&) = default;
  // A moved-from page has an empty vector and returns early, so each layout is released once, by
  // the page that holds it last.
  ~Page() {
    if (text.empty()) return;
    std::lock_guard lock(FontSet::Get().Lock());
    for (TextRun& run : text) g_object_unref(run.layout);
  }
};

struct PrintJob::Output {
  cairo_surface_t* surface = nullptr;
  std::string pdfPath;  // made at StartDoc when set
  std::FILE* file = nullptr;
  bool writeFailed = false;
  std::function<bool()> finish;
  // The surface goes first: destroying an unfinished PDF surface can still write its tail through
  // Write, which needs the file open.
  ~Output() {
    if (surface) cairo_surface_destroy(surface);
    if (file) std::fclose(file);
  }
  // The PDF file's writer: a write that does not go through in full (a
  // full disk) fails the document.
  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<Output*>(closure);
    if (!self->file || std::fwrite(data, 1, length, self->file) != length) {
      self->writeFailed = true;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
  }
  // Closes the file; false when anything of it was not written.
  bool CloseFile() {
    if (!file) return !writeFailed;
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    return flushed && closed && !writeFailed;
  }
};

std::unique_ptr<PrintJob> PrintJob::ToPdfFile(const std::string& path, const PaperSize& paper, int dpi) {
  auto output = std::make_unique<Output>();
  output->pdfPath = path;
  return std::unique_ptr<PrintJob>(new PrintJob(std::move(output), paper, dpi));
}

std::unique_ptr<PrintJob> PrintJob::ToSurface(void* cairoSurface, const PaperSize& paper, int dpi,
                                              std::function<bool()> finish) {
  if (!cairoSurface) return nullptr;
  auto output = std::make_unique<Output>();
  output->surface = cairo_surface_reference(static_cast<cairo_surface_t*>(cairoSurface));
  output->finish = std::move(finish);
  return std::unique_ptr<PrintJob>(new PrintJob(std::move(output), paper, dpi));
}

// The page is the paper less both margins, turned from points to pixels: Letter with an 18 point
// margin at 300 dpi gives 576 * 300 / 72 = 2400 by 756 * 300 / 72 = 3150. The clamps keep each
// side from 1 to Bitmap::kMaxSide.
PrintJob::PrintJob(std::unique_ptr<Output> output, const PaperSize& paper, int dpi)
    : output_(std::move(output)), paper_(paper), dpi_(std::clamp(dpi, 36, 600)) {
  const double margin = std::max(0.0, paper.marginPt);
  const double w = std::max(1.0, paper.widthPt - 2 * margin), h = std::max(1.0, paper.heightPt - 2 * margin);
  size_.cx = std::clamp(int(std::lround(w * dpi_ / 72.0)), 1, Bitmap::kMaxSide);
  size_.cy = std::clamp(int(std::lround(h * dpi_ / 72.0)), 1, Bitmap::kMaxSide);
}

// Covers the text of a page that was started but not ended. The lock is released when this body
// ends, before kept_ is destroyed and its pages take it themselves.
PrintJob::~PrintJob() {
  std::lock_guard lock(FontSet::Get().Lock());
  for (TextRun& run : text_) g_object_unref(run.layout);
}

bool PrintJob::StartDoc(const WString& name) {
  if (open_) return false;
  if (!output_->pdfPath.empty()) {
    output_->file = std::fopen(output_->pdfPath.c_str(), "wbe");
    if (!output_->file) return false;
    // The job owns Output on the heap, so its address stays valid as the stream's closure while
    // the surface lives.
    cairo_surface_t* pdf =
        cairo_pdf_surface_create_for_stream(&Output::Write, output_.get(), paper_.widthPt, paper_.heightPt);
    if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(pdf);
      output_->CloseFile();
      return false;
    }
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, name.ToUtf8().c_str());
    output_->surface = pdf;
  }
  if (!output_->surface) return false;
  open_ = true;
  return true;
}

DC* PrintJob::StartPage(int number) {
  if (!open_) return nullptr;
  if (page_) return dc_.get();
  page_ = Bitmap::CreateColor(size_.cx, size_.cy);
  if (!page_) return nullptr;
  pageNumber_ = number > 0 ? number : pageNumber_ + 1;
  for (int y = 0; y < size_.cy; ++y) std::fill_n(page_->Row(y), size_.cx, 0xFFFFFFFFu);
  dc_ = DC::CreateForSurface(page_, POINT{0, 0});
  dc_->SetTextSink([this](PangoLayout* layout, POINT at, const RECT& visible, COLORREF colour) {
    // The reference keeps the layout alive until the page is printed or dropped.
    text_.push_back(TextRun{static_cast<PangoLayout*>(g_object_ref(layout)), at, visible, colour});
  });
  return dc_.get();
}

bool PrintJob::EndPage() {
  if (!open_ || !page_) return false;
  dc_.reset();
  Page page;
  page.pixels = std::move(page_);
  page.text = std::move(text_);
  page.number = pageNumber_;
  text_.clear();
  if (!layout_.Includes(page.number)) {
    ++pages_;
    return true;
  }
  if (!layout_.Streams()) {
    // Ordered and put on sheets when every page is known.
    kept_.push_back(std::move(page));
    ++pages_;
    return true;
  }
  // Without collation the copies of a page lie together, so they can go out before the next page
  // is known.
  for (int copy = 0; copy < std::max(1, layout_.copies); ++copy)
    if (!PrintSheet({&page})) return false;
  ++pages_;
  return true;
}

bool PrintJob::PrintSheet(const std::vector<const Page*>& pages) {
  // The grid of the sheet: of the column and row counts whose product is
  // the pages per sheet, those that give a page the largest size (on a tie,
  // more rows, as the printable area of a portrait sheet is taller).
  const int perSheet = std::max(1, layout_.pagesPerSheet);
  int columns = 1, rows = perSheet;
  double best = 0;
  for (int c = 1; c <= perSheet; ++c) {
    // Six pages give 1 x 6, 2 x 3, 3 x 2 and 6 x 1. The middle two tie at 1/3; portrait paper
    // keeps 2 columns by 3 rows, landscape takes 3 by 2.
    if (perSheet % c != 0) continue;
    const int r = perSheet / c;
    const double fit = std::min(1.0 / c, 1.0 / r);
    if (fit > best || (fit == best && (IsPortrait() ? r > rows : c > columns))) {
      best = fit;
      columns = c;
      rows = r;
    }
  }
  const double cellWidth = double(size_.cx) / columns, cellHeight = double(size_.cy) / rows;
  // With 2 columns and 3 rows, a 2400 x 3150 page has cells of 1200 x 1050, so the scale is 1/3
  // and the 800 pixel wide picture is centred with 200 pixels on each side.
  const double scale = std::min(cellWidth / size_.cx, cellHeight / size_.cy);

  cairo_t* cr = cairo_create(output_->surface);
  // The margin is in points, so it is applied before the scale that makes one unit a device pixel.
  cairo_translate(cr, paper_.marginPt, paper_.marginPt);
  cairo_scale(cr, 72.0 / dpi_, 72.0 / dpi_);
  std::vector<cairo_surface_t*> images;
  for (size_t k = 0; k < pages.size(); ++k) {
    const Bitmap& pixels = *pages[k]->pixels;
    // Splits the index into a place along the filling direction and the line it falls on: with 3
    // columns filled by rows, k = 4 gives column 1 of row 1. The flips below then count from the
    // far side.
    const int along = int(k) % (layout_.rowsFirst ? columns : rows);
    const int across = int(k) / (layout_.rowsFirst ? columns : rows);
    int column = layout_.rowsFirst ? along : across, row = layout_.rowsFirst ? across : along;
    if (!layout_.leftToRight) column = columns - 1 - column;
    if (!layout_.topToBottom) row = rows - 1 - row;
    cairo_save(cr);
    cairo_translate(cr, column * cellWidth + (cellWidth - size_.cx * scale) / 2,
                    row * cellHeight + (cellHeight - size_.cy * scale) / 2);
    cairo_scale(cr, scale, scale);
    cairo_rectangle(cr, 0, 0, size_.cx, size_.cy);
    cairo_clip(cr);
    // Borrows the bitmap's memory; RGB24 ignores the top byte of each pixel, so the page is
    // painted opaque.
    cairo_surface_t* image =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<Bitmap&>(pixels).Row(0)),
                                            CAIRO_FORMAT_RGB24, pixels.Width(), pixels.Height(), int(pixels.Stride()));
    images.push_back(image);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    {
      std::lock_guard lock(FontSet::Get().Lock());
      for (const TextRun& run : pages[k]->text) {
        cairo_save(cr);
        cairo_rectangle(cr, run.visible.left, run.visible.top, run.visible.right - run.visible.left,
                        run.visible.bottom - run.visible.top);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, GetRValue(run.colour) / 255.0, GetGValue(run.colour) / 255.0,
                             GetBValue(run.colour) / 255.0);
        cairo_move_to(cr, run.at.x, run.at.y);
        pango_cairo_show_layout(cr, run.layout);
        cairo_restore(cr);
      }
    }
    cairo_restore(cr);
  }
  cairo_show_page(cr);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS && !output_->writeFailed;
  cairo_destroy(cr);
  // The output may read the pixels until the page is flushed.
  cairo_surface_flush(output_->surface);
  for (cairo_surface_t* image : images) cairo_surface_destroy(image);
  if (ok) ++sheets_;
  return ok;
}

bool PrintJob::EndDoc() {
  if (!open_) return false;
  // Must come before open_ is cleared, as EndPage refuses a closed document.
  if (page_) EndPage();
  open_ = false;
  bool ok = true;
  if (!kept_.empty()) {
    std::vector<const Page*> chosen;
    for (const Page& page : kept_) chosen.push_back(&page);
    const size_t perSheet = size_t(std::max(1, layout_.pagesPerSheet));
    std::vector<std::vector<const Page*>> sheets;
    for (size_t i = 0; i < chosen.size(); i += perSheet)
      sheets.emplace_back(chosen.begin() + i, chosen.begin() + std::min(chosen.size(), i + perSheet));
    if (layout_.pageSet != PrintLayout::PageSet::All) {
      // Sheets counted from 1: the odd ones are the first, third ...
      const size_t keep = layout_.pageSet == PrintLayout::PageSet::Odd ? 0 : 1;
      std::vector<std::vector<const Page*>> kept;
      for (size_t i = keep; i < sheets.size(); i += 2) kept.push_back(std::move(sheets[i]));
      sheets = std::move(kept);
    }
    if (layout_.reverse) std::reverse(sheets.begin(), sheets.end());
    const int copies = std::max(1, layout_.copies);
    // For sheets A and B in two copies, collation runs the outer loop twice, A B A B; otherwise
    // the inner one repeats, A A B B.
    const int outer = layout_.collate ? copies : 1, inner = layout_.collate ? 1 : copies;
    for (int c = 0; c < outer && ok; ++c)
      for (const auto& sheet : sheets) {
        for (int i = 0; i < inner && ok; ++i) ok = PrintSheet(sheet);
        if (!ok) break;
      }
    kept_.clear();
  }
  // Finishing writes the rest of the PDF through Write, so it must precede CloseFile. The calls
  // below stand left of && so that they run even after a failure.
  cairo_surface_finish(output_->surface);
  ok = cairo_surface_status(output_->surface) == CAIRO_STATUS_SUCCESS && ok;
  ok = output_->CloseFile() && ok;
  if (output_->finish) ok = output_->finish() && ok;
  return ok;
}
