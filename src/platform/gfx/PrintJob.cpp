#include "platform/gfx/PrintJob.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/gfx/FontSet.h"

IsotropicMapping::IsotropicMapping(int windowWidth, int windowHeight, SIZE device)
    : scale(windowWidth > 0 && windowHeight > 0
                ? std::min(double(device.cx) / windowWidth, double(device.cy) / windowHeight)
                : 1.0) {}

int IsotropicMapping::Map(int logical) const { return int(std::lround(logical * scale)); }

RECT IsotropicMapping::Map(const RECT& r) const { return RECT{Map(r.left), Map(r.top), Map(r.right), Map(r.bottom)}; }

// A line of text on the open page, in page pixels.
struct PrintJob::TextRun {
  PangoLayout* layout = nullptr;  // referenced
  POINT at{};
  RECT visible{};
  COLORREF colour = 0;
};

struct PrintJob::Output {
  cairo_surface_t* surface = nullptr;
  std::string pdfPath;  // made at StartDoc when set
  std::FILE* file = nullptr;
  bool writeFailed = false;
  std::function<bool()> finish;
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

PrintJob::PrintJob(std::unique_ptr<Output> output, const PaperSize& paper, int dpi)
    : output_(std::move(output)), paper_(paper), dpi_(std::clamp(dpi, 36, 600)) {
  const double margin = std::max(0.0, paper.marginPt);
  const double w = std::max(1.0, paper.widthPt - 2 * margin), h = std::max(1.0, paper.heightPt - 2 * margin);
  size_.cx = std::clamp(int(std::lround(w * dpi_ / 72.0)), 1, Bitmap::kMaxSide);
  size_.cy = std::clamp(int(std::lround(h * dpi_ / 72.0)), 1, Bitmap::kMaxSide);
}

PrintJob::~PrintJob() {
  std::lock_guard lock(FontSet::Get().Lock());
  for (TextRun& run : text_) g_object_unref(run.layout);
}

bool PrintJob::StartDoc(const WString& name) {
  if (open_) return false;
  if (!output_->pdfPath.empty()) {
    output_->file = std::fopen(output_->pdfPath.c_str(), "wbe");
    if (!output_->file) return false;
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

DC* PrintJob::StartPage() {
  if (!open_) return nullptr;
  if (page_) return dc_.get();
  page_ = Bitmap::CreateColor(size_.cx, size_.cy);
  if (!page_) return nullptr;
  for (int y = 0; y < size_.cy; ++y) std::fill_n(page_->Row(y), size_.cx, 0xFFFFFFFFu);
  dc_ = DC::CreateForSurface(page_, POINT{0, 0});
  dc_->SetTextSink([this](PangoLayout* layout, POINT at, const RECT& visible, COLORREF colour) {
    text_.push_back(TextRun{static_cast<PangoLayout*>(g_object_ref(layout)), at, visible, colour});
  });
  return dc_.get();
}

bool PrintJob::EndPage() {
  if (!open_ || !page_) return false;
  dc_.reset();
  std::shared_ptr<Bitmap> page = std::move(page_);
  cairo_surface_t* image = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(page->Row(0)), CAIRO_FORMAT_RGB24, page->Width(), page->Height(),
      int(page->Stride()));
  cairo_t* cr = cairo_create(output_->surface);
  cairo_translate(cr, paper_.marginPt, paper_.marginPt);
  cairo_scale(cr, 72.0 / dpi_, 72.0 / dpi_);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  {
    std::lock_guard lock(FontSet::Get().Lock());
    for (TextRun& run : text_) {
      cairo_save(cr);
      cairo_rectangle(cr, run.visible.left, run.visible.top, run.visible.right - run.visible.left,
                      run.visible.bottom - run.visible.top);
      cairo_clip(cr);
      cairo_set_source_rgb(cr, GetRValue(run.colour) / 255.0, GetGValue(run.colour) / 255.0,
                           GetBValue(run.colour) / 255.0);
      cairo_move_to(cr, run.at.x, run.at.y);
      pango_cairo_show_layout(cr, run.layout);
      cairo_restore(cr);
      g_object_unref(run.layout);
    }
    text_.clear();
  }
  cairo_show_page(cr);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS && !output_->writeFailed;
  cairo_destroy(cr);
  // The output may read the pixels until the page is flushed.
  cairo_surface_flush(output_->surface);
  cairo_surface_destroy(image);
  if (ok) ++pages_;
  return ok;
}

bool PrintJob::EndDoc() {
  if (!open_) return false;
  if (page_) EndPage();
  open_ = false;
  cairo_surface_finish(output_->surface);
  bool ok = cairo_surface_status(output_->surface) == CAIRO_STATUS_SUCCESS;
  ok = output_->CloseFile() && ok;
  if (output_->finish) ok = output_->finish() && ok;
  return ok;
}
