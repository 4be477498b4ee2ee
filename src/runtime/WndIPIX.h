// The window of a panorama object. Panoramas are shown by a viewer library
// that this platform does not have (no library is loaded at run time), so
// creating the window always takes the library-missing path: the learner is
// told once per run, and the object gets no window. The page renderer draws
// the panorama's placeholder.
#pragma once
#include "runtime/WndObject.h"

class CWndIPIX : public CWndObject {
 public:
  // Whether the viewer library could be loaded: never here.
  static bool LoadIpixLibrary() { return false; }
  // Reports the missing library (the first time in the run) and answers 0:
  // no window.
  int CreateForObject(CWndPage* page, CCWObject* object);
  static void DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y);
  // Lets the next panorama report again (tests).
  static void ResetMissingReport();
};
