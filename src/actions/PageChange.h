// How a page change is asked, from the executor and the views down to the
// page window.
#pragma once

struct PageChange {
  // Loads the page again when it is shown already, and ends a change that
  // waits for the old page's exit work.
  bool force = false;
  // A change the run makes itself (the end of a waiting change, a test's
  // cancel item, a restore): the page left is not checked (a test drawing
  // questions submitted, required answers) and its answers are not stored.
  bool skipChecks = false;
  // The view keeps the page left in its history (the view's GoToPage; a page
  // window's SetPage keeps none).
  bool pushHistory = false;
};
