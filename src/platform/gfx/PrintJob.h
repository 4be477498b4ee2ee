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
#include <utility>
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

// What the print dialog asks of the pages beyond drawing them: which pages,
// the sheets they go on, the order and the copies. The job applies it to the
// pages it is given: the pages chosen, in the order drawn, are put
// `pagesPerSheet` to a sheet; then only the odd or even sheets are kept
// (counting from 1), their order is reversed when asked, and the whole run
// (collated) or each sheet (not collated) is repeated `copies` times.
struct PrintLayout {
  enum class PageSet { All, Even, Odd };
  // Inclusive ranges of page numbers (the numbers the pages are started
  // with); empty: every page.
  std::vector<std::pair<int, int>> ranges;
  PageSet pageSet = PageSet::All;
  bool reverse = false;
  int copies = 1;
  bool collate = true;
  // 1, 2, 4, 6, 9 or 16 pages on a sheet, in a grid of the columns and rows
  // that give them the largest size.
  int pagesPerSheet = 1;
  // Order of the pages in that grid: along rows (else columns) first, from
  // the left (else the right), from the top (else the bottom).
  bool rowsFirst = true, leftToRight = true, topToBottom = true;

  // Whether each chosen page can go out as soon as it ends (its copies
  // together), or the pages must be kept until the document ends.
  bool Streams() const {
    return pageSet == PageSet::All && !reverse && pagesPerSheet <= 1 && (copies <= 1 || !collate);
  }
  bool Includes(int number) const;
  // Sheets (one copy) that pages started with `numbers`, in order, give.
  int Sheets(const std::vector<int>& numbers) const;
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
  bool IsPortrait() const { return paper_.heightPt >= paper_.widthPt; }

  // Starts a document (false when the output cannot be written).
  bool StartDoc(const WString& name);
  // The layout the pages go out with (before StartDoc); by default every
  // page once, one to a sheet, in order.
  void SetLayout(const PrintLayout& layout) { layout_ = layout; }
  const PrintLayout& Layout() const { return layout_; }

  // Starts a white page and answers a DC that draws into it (owned by the
  // job until EndPage); null when no document is open. `number` is the
  // page's number that the layout's ranges choose by; 0: the one after the
  // page before (the first is 1).
  DC* StartPage(int number = 0);
  // Hands the page to the output: at once when the layout streams, else at
  // EndDoc, when every page is known; a page the layout leaves out goes.
  bool EndPage();
  // Ends the document: the output is complete (file closed, job sent).
  bool EndDoc();
  // Pages ended so far.
  int PagesPrinted() const { return pages_; }
  // Sheets that reached the output.
  int SheetsPrinted() const { return sheets_; }

 private:
  struct Output;
  PrintJob(std::unique_ptr<Output> output, const PaperSize& paper, int dpi);

  std::unique_ptr<Output> output_;
  PaperSize paper_;
  int dpi_;
  SIZE size_{};
  bool open_ = false;
  struct TextRun;
  struct Page;
  // Draws `pages` onto one sheet of the output.
  bool PrintSheet(const std::vector<const Page*>& pages);

  PrintLayout layout_;
  std::shared_ptr<Bitmap> page_;
  int pageNumber_ = 0;
  std::unique_ptr<DC> dc_;
  std::vector<TextRun> text_;  // of the open page
  std::vector<Page> kept_;     // ended pages waiting for EndDoc (layouts that do not stream)
  int pages_ = 0;
  int sheets_ = 0;
};
