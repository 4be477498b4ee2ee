// The document of the viewer: the handle through which a title file is
// opened. The title itself lives in the application's title data.
#pragma once
#include "platform/text/WString.h"

class CKestraDoc {
 public:
  bool OnNewDocument();
  // Closes the running title (after its closing save), loads `path` and
  // brings the view, the saved state and the frame up to date. Always true;
  // a failed load leaves no title.
  bool OnOpenDocument(const WString& path);
  bool OnSaveDocument(const WString&) { return true; }
  void SetModifiedFlag(bool flag) { m_bModified = flag; }

  const WString& GetPathName() const { return m_strPathName; }
  void SetPathName(const WString& path) { m_strPathName = path; }

 private:
  WString m_strPathName;
  bool m_bModified = false;
};
