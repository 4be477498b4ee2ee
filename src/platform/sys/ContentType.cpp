/*
 * Lets GLib guess a type from name and leading bytes, then accepts application/x-desktop and its
 * subtypes, however uncertain the guess.
 */
#include "platform/sys/ContentType.h"

#include <gio/gio.h>

bool IsDesktopEntryContent(const std::string& name, std::string_view head) {
  gboolean uncertain = FALSE;
  gchar* type =
      g_content_type_guess(name.c_str(), reinterpret_cast<const guchar*>(head.data()), head.size(), &uncertain);
  const bool entry = type && g_content_type_is_a(type, "application/x-desktop");
  g_free(type);
  return entry;
}
