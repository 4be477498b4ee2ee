// The plain GTK program that the on-screen benchmarks compare the viewer
// with: a window of the bench title's page size showing the same page
// (background, two photos, heading and three paragraphs drawn with Cairo and
// Pango, a GtkButton at the navigation button's place). A click on the
// button composes the other page. Pictures are decoded once at start, as
// the viewer keeps them after a first visit.
//
//   bench_gtk_page_peer <folder written by bench_page::WriteTitle>
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#include "BenchPage.h"

namespace {

struct Peer {
  cairo_surface_t* pictures[3] = {};
  GtkWidget* area = nullptr;
  GtkWidget* button = nullptr;
  int page = 0;
};

cairo_surface_t* Load(const std::string& path) {
  GError* error = nullptr;
  GdkPixbuf* pb = gdk_pixbuf_new_from_file(path.c_str(), &error);
  if (!pb) {
    std::fprintf(stderr, "bench_gtk_page_peer: %s\n", error ? error->message : path.c_str());
    if (error) g_error_free(error);
    return nullptr;
  }
  cairo_surface_t* s = gdk_cairo_surface_create_from_pixbuf(pb, 1, nullptr);
  g_object_unref(pb);
  return s;
}

void Paragraph(cairo_t* cr, const bench_page::Box& box, const char* text, int points) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string(bench_page::kFont);
  pango_font_description_set_size(font, points * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_width(layout, box.w * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
  pango_layout_set_text(layout, text, -1);
  cairo_move_to(cr, box.x, box.y);
  cairo_set_source_rgb(cr, 0, 0, 0);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
}

gboolean Draw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  cairo_set_source_surface(cr, peer->pictures[0], 0, 0);
  cairo_paint(cr);
  for (int p = 0; p < 2; ++p) {
    const bench_page::Box& b = bench_page::kPhotos[p];
    cairo_set_source_surface(cr, peer->pictures[1 + ((p + peer->page) & 1)], b.x, b.y);
    cairo_paint(cr);
  }
  Paragraph(cr, bench_page::kHeading, bench_page::Text(peer->page, 0), bench_page::kHeadingPt);
  for (int t = 0; t < 3; ++t)
    Paragraph(cr, bench_page::kParagraphs[t], bench_page::Text(peer->page, t + 1), bench_page::kTextPt);
  return FALSE;
}

void Clicked(GtkButton*, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  peer->page ^= 1;
  gtk_button_set_label(GTK_BUTTON(peer->button), bench_page::ButtonLabel(peer->page));
  gtk_widget_queue_draw(peer->area);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_gtk_page_peer <folder>\n");
    return 2;
  }
  if (!gtk_init_check(&argc, &argv)) return 2;
  // The button's look changes at once, as the viewer's does.
  g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
  Peer peer;
  for (int i = 0; i < 3; ++i)
    if (!(peer.pictures[i] = Load(bench_page::Picture(argv[1], i)))) return 1;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Rivers");
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  GtkWidget* fixed = gtk_fixed_new();
  peer.area = gtk_drawing_area_new();
  gtk_widget_set_size_request(peer.area, bench_page::kPageW, bench_page::kPageH);
  g_signal_connect(peer.area, "draw", G_CALLBACK(Draw), &peer);
  gtk_fixed_put(GTK_FIXED(fixed), peer.area, 0, 0);
  peer.button = gtk_button_new_with_label(bench_page::ButtonLabel(0));
  gtk_widget_set_size_request(peer.button, bench_page::kButton.w, bench_page::kButton.h);
  g_signal_connect(peer.button, "clicked", G_CALLBACK(Clicked), &peer);
  gtk_fixed_put(GTK_FIXED(fixed), peer.button, bench_page::kButton.x, bench_page::kButton.y);
  gtk_container_add(GTK_CONTAINER(window), fixed);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  for (cairo_surface_t* s : peer.pictures) cairo_surface_destroy(s);
  return 0;
}
