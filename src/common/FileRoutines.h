// The user's documents folder and free numbered file names.
#pragma once
#include "platform/text/WString.h"

// The user's documents folder with a trailing backslash (see
// UserDocumentsFolder); empty when none is known.
void GetMyDocumentsFolder(WString& out);
WString GetMyDocumentsFolder();

// Finds a free name for a file in `folder`. When no file `name` exists there
// the name stays and the answer is false. Otherwise a three-digit counter
// field is put before the last "." of the name ("001" appended when there is
// no "."; a "001" already there is the field) and counted from 001 up to 998;
// the first free name is stored and the answer is true. When all of them are
// taken the search gives up: `name` is emptied, so that nothing overwrites
// the existing file, and the answer is false.
bool MakeUniqueNumberedName(WString& name, const WString& folder);
