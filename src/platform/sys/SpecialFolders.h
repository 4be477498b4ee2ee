// The user's folders: home, configuration, documents and desktop. Paths are
// UTF-8 file-system paths without a trailing "/".
#pragma once
#include <string>

#include "platform/text/WString.h"

// $HOME, else the home folder of the user's account, else "/".
std::string HomeFolder();
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string ConfigHomeFolder();
// The folder of the program's profile and settings files:
// <config home>/Ostrabyte/Vendule (not created here).
std::string ProfileFolder();

// The user's documents and desktop folders, from XDG_DOCUMENTS_DIR and
// XDG_DESKTOP_DIR of <config home>/user-dirs.dirs when they name an existing
// folder, else ~/Documents or ~/Desktop when it exists, else the home folder.
WString UserDocumentsFolder();
WString UserDesktopFolder();
