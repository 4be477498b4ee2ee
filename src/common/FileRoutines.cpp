/*
 * Supplies the documents folder in a form ready for appending a file name, and searches for a
 * numbered file name not yet taken by probing the disk.
 */
#include "common/FileRoutines.h"

#include "platform/sys/FilePath.h"
#include "platform/sys/SpecialFolders.h"

namespace {

bool EndsWithSeparator(const WString& s) {
  char16_t last = s.GetAt(s.GetLength() - 1);
  return last == u'\\' || last == u'/';
}

}  // namespace

void GetMyDocumentsFolder(WString& out) {
  out = UserDocumentsFolder();
  // The emptiness test must come first, because EndsWithSeparator reads the last character.
  if (!out.IsEmpty() && !EndsWithSeparator(out)) out += u'\\';
}

WString GetMyDocumentsFolder() {
  WString out;
  GetMyDocumentsFolder(out);
  return out;
}

bool MakeUniqueNumberedName(WString& name, const WString& folder) {
  WString dir = folder;
  if (!EndsWithSeparator(dir)) dir += u'\\';
  if (!PathExists((dir + name).view())) return false;

  const int dot = name.ReverseFind(u'.');
  WString base = dot < 0 ? name : name.Left(dot);
  const WString ext = dot < 0 ? WString() : name.Mid(dot);
  // For "photo001.jpg" the base becomes "photo", so the next candidate is "photo002.jpg", not
  // "photo001001.jpg".
  if (dot >= 0 && base.Right(3) == u"001") base = base.Left(base.GetLength() - 3);
  for (int n = 1; n <= 998; ++n) {
    WString candidate = base + WString::Format(u"%03d", n) + ext;
    if (!PathExists((dir + candidate).view())) {
      name = candidate;
      return true;
    }
  }
  name.Empty();
  return false;
}
