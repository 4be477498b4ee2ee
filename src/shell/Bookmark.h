// A bookmark: a name shown in the bookmarks menu and the pages it shows,
// in order (in a title with frames, the page of every frame, then the page
// of the active one).
#pragma once
#include <vector>

#include "platform/text/WString.h"

class CPlate;

class CBookmark {
 public:
  virtual ~CBookmark() = default;

  WString m_strName;
  // Title pages, not owned.
  std::vector<CPlate*> m_arrPages;
  // Set by the edit dialog when the learner deletes the bookmark.
  int m_bDeleted = 0;
};
