// What the desktop takes a file for: GLib's content type, guessed from the
// file's name and first bytes as xdg-open and gio guess it.
#pragma once
#include <string>
#include <string_view>

// True when the desktop takes a file named `name` beginning with `head` for a
// desktop entry (application/x-desktop or a type derived from it), which
// openers run rather than show.
bool IsDesktopEntryContent(const std::string& name, std::string_view head);
