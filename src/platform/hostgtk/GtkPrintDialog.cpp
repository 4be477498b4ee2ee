// The print dialog of the GTK host: the system's print dialog, run inside
// the program's own loop; the chosen printer's job takes the pages through a
// Cairo surface and is sent when the document ends.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <algorithm>
#include <memory>

#include "platform/hostgtk/GtkDialogAnswer.h"
#include "platform/hostgtk/GtkHost.h"
#include "platform/ui/MessageLoop.h"

namespace hostgtk {

namespace {

// Pages are drawn at this resolution whatever the printer's own.
constexpr int kPrintDpi = 150;

PaperSize PaperOf(GtkPageSetup* setup) {
  PaperSize paper;
  paper.widthPt = gtk_page_setup_get_paper_width(setup, GTK_UNIT_POINTS);
  paper.heightPt = gtk_page_setup_get_paper_height(setup, GTK_UNIT_POINTS);
  paper.marginPt = std::max({gtk_page_setup_get_left_margin(setup, GTK_UNIT_POINTS),
                             gtk_page_setup_get_top_margin(setup, GTK_UNIT_POINTS),
                             gtk_page_setup_get_right_margin(setup, GTK_UNIT_POINTS),
                             gtk_page_setup_get_bottom_margin(setup, GTK_UNIT_POINTS), 0.0});
  return paper;
}

// What the job's printer leaves to the program (the printer's system has
// taken the rest from the settings): the pages chosen, odd or even sheets,
// reverse order, copies and pages per sheet. Page numbers count from 1.
PrintLayout LayoutOf(GtkPrintJob* job, const host::PrintRequest& request) {
  PrintLayout layout;
  switch (gtk_print_job_get_pages(job)) {
    case GTK_PRINT_PAGES_RANGES: {
      gint count = 0;
      const GtkPageRange* ranges = gtk_print_job_get_page_ranges(job, &count);
      for (gint i = 0; ranges && i < count; ++i) {
        const int first = std::max(0, ranges[i].start) + 1;
        // A range left open at its end ("3-") runs to the last page.
        const int last = ranges[i].end < ranges[i].start ? request.maxPage : ranges[i].end + 1;
        layout.ranges.emplace_back(first, std::max(first, last));
      }
      // Ranges that choose nothing choose nothing (not everything).
      if (layout.ranges.empty()) layout.ranges.emplace_back(0, -1);
      break;
    }
    case GTK_PRINT_PAGES_CURRENT:
      // A one-page job's page is the current one: all of it.
      if (!request.onePage) layout.ranges.emplace_back(request.fromPage, request.fromPage);
      break;
    default:
      break;
  }
  switch (gtk_print_job_get_page_set(job)) {
    case GTK_PAGE_SET_EVEN:
      layout.pageSet = PrintLayout::PageSet::Even;
      break;
    case GTK_PAGE_SET_ODD:
      layout.pageSet = PrintLayout::PageSet::Odd;
      break;
    default:
      break;
  }
  layout.reverse = gtk_print_job_get_reverse(job);
  layout.copies = std::clamp(gtk_print_job_get_num_copies(job), 1, 999);
  layout.collate = gtk_print_job_get_collate(job);
  layout.pagesPerSheet = std::clamp(int(gtk_print_job_get_n_up(job)), 1, 16);
  switch (gtk_print_job_get_n_up_layout(job)) {
    case GTK_NUMBER_UP_LAYOUT_LEFT_TO_RIGHT_TOP_TO_BOTTOM:
      break;
    case GTK_NUMBER_UP_LAYOUT_LEFT_TO_RIGHT_BOTTOM_TO_TOP:
      layout.topToBottom = false;
      break;
    case GTK_NUMBER_UP_LAYOUT_RIGHT_TO_LEFT_TOP_TO_BOTTOM:
      layout.leftToRight = false;
      break;
    case GTK_NUMBER_UP_LAYOUT_RIGHT_TO_LEFT_BOTTOM_TO_TOP:
      layout.leftToRight = layout.topToBottom = false;
      break;
    case GTK_NUMBER_UP_LAYOUT_TOP_TO_BOTTOM_LEFT_TO_RIGHT:
      layout.rowsFirst = false;
      break;
    case GTK_NUMBER_UP_LAYOUT_TOP_TO_BOTTOM_RIGHT_TO_LEFT:
      layout.rowsFirst = layout.leftToRight = false;
      break;
    case GTK_NUMBER_UP_LAYOUT_BOTTOM_TO_TOP_LEFT_TO_RIGHT:
      layout.rowsFirst = layout.topToBottom = false;
      break;
    case GTK_NUMBER_UP_LAYOUT_BOTTOM_TO_TOP_RIGHT_TO_LEFT:
      layout.rowsFirst = layout.leftToRight = layout.topToBottom = false;
      break;
  }
  return layout;
}

}  // namespace

std::unique_ptr<PrintJob> GtkHost::ChoosePrinter(HWND owner, const host::PrintRequest& request,
                                                 host::PrintChoice* choice) {
  if (!ui::IsUiThread()) return nullptr;
  GtkWidget* dialog = gtk_print_unix_dialog_new("Print", nullptr);
  GtkPrintUnixDialog* print = GTK_PRINT_UNIX_DIALOG(dialog);
  // What the printer's system does not do itself, the job does (see
  // LayoutOf): copies, collation, reverse order, odd or even sheets and
  // pages per sheet are offered for every printer.
  gtk_print_unix_dialog_set_manual_capabilities(
      print, GtkPrintCapabilities(GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE |
                                  GTK_PRINT_CAPABILITY_REVERSE | GTK_PRINT_CAPABILITY_PAGE_SET |
                                  GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT));
  gtk_print_unix_dialog_set_support_selection(print, FALSE);
  gtk_print_unix_dialog_set_has_selection(print, FALSE);
  if (request.offerPageRange || request.onePage)
    gtk_print_unix_dialog_set_current_page(print, std::max(0, request.fromPage - 1));
  if (request.onePage) {
    // One page: page ranges, odd or even sheets and reverse order change
    // nothing but can leave the sheet blank, so they are not offered.
    for (const char* part : {"page_range_radio", "page_range_entry", "page_set_combo", "reverse_check"})
      if (GObject* widget = gtk_widget_get_template_child(dialog, GTK_TYPE_PRINT_UNIX_DIALOG, part);
          widget && GTK_IS_WIDGET(widget))
        gtk_widget_hide(GTK_WIDGET(widget));
    // The label of the odd or even sheets list goes with it.
    if (GObject* combo = gtk_widget_get_template_child(dialog, GTK_TYPE_PRINT_UNIX_DIALOG, "page_set_combo"))
      if (GtkWidget* grid = gtk_widget_get_parent(GTK_WIDGET(combo)); grid && GTK_IS_GRID(grid)) {
        gint row = 0;
        gtk_container_child_get(GTK_CONTAINER(grid), GTK_WIDGET(combo), "top-attach", &row, nullptr);
        if (GtkWidget* label = gtk_grid_get_child_at(GTK_GRID(grid), 0, row)) gtk_widget_hide(label);
      }
  }
  // GTK's print dialog keeps the parts its printer lacks hidden.
  ModalDialog modal(dialog, false);
  const int response = modal.Run(owner, static_cast<GtkWindow*>(DialogParentOf(owner)));
  std::unique_ptr<PrintJob> job;
  GtkPrinter* printer =
      response == GTK_RESPONSE_OK && modal.Alive() ? gtk_print_unix_dialog_get_selected_printer(print) : nullptr;
  if (printer) {
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(print);
    GtkPageSetup* setup = gtk_print_unix_dialog_get_page_setup(print);
    GtkPrintJob* gtkJob = gtk_print_job_new(request.documentName.ToUtf8().c_str(), printer, settings, setup);
    GError* error = nullptr;
    cairo_surface_t* surface = gtkJob ? gtk_print_job_get_surface(gtkJob, &error) : nullptr;
    if (surface) {
      const PaperSize paper = PaperOf(setup);
      // The job is let go with the print job, sent or not.
      std::shared_ptr<GtkPrintJob> held(gtkJob, [](GtkPrintJob* j) { g_object_unref(j); });
      const PrintLayout layout = LayoutOf(gtkJob, request);
      if (choice && !layout.ranges.empty()) {
        // The pages to draw: from the first chosen to the last; the job
        // leaves out those between that were not chosen.
        choice->pageRange = true;
        choice->fromPage = layout.ranges.front().first;
        choice->toPage = layout.ranges.front().second;
        for (const auto& [first, last] : layout.ranges) {
          choice->fromPage = std::min(choice->fromPage, first);
          choice->toPage = std::max(choice->toPage, last);
        }
      }
      job = PrintJob::ToSurface(surface, paper, kPrintDpi, [held] {
        struct Sent {
          bool done = false;
          bool ok = true;
        } sent;
        gtk_print_job_send(
            held.get(),
            +[](GtkPrintJob*, gpointer data, const GError* err) {
              auto* s = static_cast<Sent*>(data);
              s->ok = err == nullptr;
              s->done = true;
            },
            &sent, nullptr);
        ui::RunHostModal(nullptr, [&] { return sent.done; });
        return sent.ok;
      });
      if (job) job->SetLayout(layout);
    } else if (gtkJob) {
      g_object_unref(gtkJob);
    }
    if (error) g_error_free(error);
    g_object_unref(settings);
  }
  return job;
}

}  // namespace hostgtk
