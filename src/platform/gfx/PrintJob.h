// A print job: pages drawn into bitmaps of the printable area at the job's
// resolution (what HORZRES, VERTRES and LOGPIXELS tell of a printer), each
// handed to the output when it ends. Text drawn through a page's DC stays
// text: it goes to the output as glyphs, over the page's pixels. Outputs: a
// PDF file, or a Cairo surface that a host's print system gives (the GTK
// host's printer).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DC.h"
#include "platform/text/WString.h"

// The paper: its size and the printable area's margin in points (1/72 in).
struct PaperSize {
  double widthPt = 612;  // US Letter, portrait
  double heightPt = 792;
  double marginPt = 18;
};

// The isotropic mapping of a logical window of `windowWidth` x `windowHeight`
// units onto `device` pixels from the top left corner: one scale for both
// axes, the largest that fits.
struct IsotropicMapping {
  double scale = 1;
  IsotropicMapping(int windowWidth, int windowHeight, SIZE device);
  int Map(int logical) const;
  RECT Map(const RECT& logical) const;
};

class PrintJob {
 public:
  // Pages go into a PDF file at `path`, each on paper of `paper`; pages are
  // drawn at `dpi`.
  static std::unique_ptr<PrintJob> ToPdfFile(const std::string& path, const PaperSize& paper, int dpi);
  // Pages go onto `cairoSurface` (a cairo_surface_t*, referenced while the
  // job lives); `finish` runs once at EndDoc after the last page.
  static std::unique_ptr<PrintJob> ToSurface(void* cairoSurface, const PaperSize& paper, int dpi,
                                             std::function<bool()> finish);

  ~PrintJob();
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // The printable area in device pixels (HORZRES x VERTRES).
  SIZE PageSize() const { return size_; }
  int Dpi() const { return dpi_; }
  bool IsPortrait() const { return paper_.heightPt >= paper_.widthPt; }

  // Starts a document (false when the output cannot be written).
  bool StartDoc(const WString& name);
  // Starts a white page and answers a DC that draws into it (owned by the
  // job until EndPage); null when no document is open.
  DC* StartPage();
  bool IsPageOpen() const { return page_ != nullptr; }
  const std::shared_ptr<Bitmap>& PageBitmap() const { return page_; }
  // Hands the page to the output.
  bool EndPage();
  // Ends the document: the output is complete (file closed, job sent).
  bool EndDoc();
  int PagesPrinted() const { return pages_; }

 private:
  struct Output;
  PrintJob(std::unique_ptr<Output> output, const PaperSize& paper, int dpi);

  std::unique_ptr<Output> output_;
  PaperSize paper_;
  int dpi_;
  SIZE size_{};
  bool open_ = false;
  std::shared_ptr<Bitmap> page_;
  std::unique_ptr<DC> dc_;
  struct TextRun;
  std::vector<TextRun> text_;  // of the open page
  int pages_ = 0;
};
