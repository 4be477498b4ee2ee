// The print dialog of the GTK host: the system's print dialog, run inside
// the program's own loop; the chosen printer's job takes the pages through a
// Cairo surface and is sent when the document ends.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <algorithm>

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

}  // namespace

std::unique_ptr<PrintJob> GtkHost::ChoosePrinter(HWND owner, const host::PrintRequest& request,
                                                 host::PrintChoice* choice) {
  if (!ui::IsUiThread()) return nullptr;
  GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, nullptr);
  g_object_ref_sink(dialog);
  GtkPrintUnixDialog* print = GTK_PRINT_UNIX_DIALOG(dialog);
  gtk_print_unix_dialog_set_manual_capabilities(
      print, GtkPrintCapabilities(GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE |
                                  (request.offerPageRange ? GTK_PRINT_CAPABILITY_PAGE_SET : 0)));
  gtk_print_unix_dialog_set_support_selection(print, FALSE);
  gtk_print_unix_dialog_set_has_selection(print, FALSE);
  if (request.offerPageRange) gtk_print_unix_dialog_set_current_page(print, std::max(0, request.fromPage - 1));
  DialogAnswer answer;
  answer.Connect(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_widget_show_all(dialog);
  ui::RunHostModal(owner, [&] { return answer.done; });
  g_signal_handlers_disconnect_by_data(dialog, &answer);

  std::unique_ptr<PrintJob> job;
  GtkPrinter* printer = answer.response == GTK_RESPONSE_OK ? gtk_print_unix_dialog_get_selected_printer(print)
                                                            : nullptr;
  if (printer) {
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(print);
    GtkPageSetup* setup = gtk_print_unix_dialog_get_page_setup(print);
    if (choice && request.offerPageRange &&
        gtk_print_settings_get_print_pages(settings) == GTK_PRINT_PAGES_RANGES) {
      gint count = 0;
      GtkPageRange* ranges = gtk_print_settings_get_page_ranges(settings, &count);
      if (ranges && count > 0) {
        choice->pageRange = true;
        choice->fromPage = ranges[0].start + 1;
        choice->toPage = ranges[count - 1].end + 1;
      }
      g_free(ranges);
    }
    GtkPrintJob* gtkJob = gtk_print_job_new(request.documentName.ToUtf8().c_str(), printer, settings, setup);
    GError* error = nullptr;
    cairo_surface_t* surface = gtkJob ? gtk_print_job_get_surface(gtkJob, &error) : nullptr;
    if (surface) {
      const PaperSize paper = PaperOf(setup);
      job = PrintJob::ToSurface(surface, paper, kPrintDpi, [gtkJob] {
        struct Sent {
          bool done = false;
          bool ok = true;
        } sent;
        gtk_print_job_send(
            gtkJob,
            +[](GtkPrintJob*, gpointer data, const GError* err) {
              auto* s = static_cast<Sent*>(data);
              s->ok = err == nullptr;
              s->done = true;
            },
            &sent, nullptr);
        ui::RunHostModal(nullptr, [&] { return sent.done; });
        g_object_unref(gtkJob);
        return sent.ok;
      });
    } else if (gtkJob) {
      g_object_unref(gtkJob);
    }
    if (error) g_error_free(error);
    g_object_unref(settings);
  }
  if (GTK_IS_WIDGET(dialog)) gtk_widget_destroy(dialog);
  g_object_unref(dialog);
  return job;
}

}  // namespace hostgtk
