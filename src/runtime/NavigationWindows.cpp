/*
 * Maps four content kinds to their window classes, once to create live windows and once to draw
 * them without a window. The page renderer asks IsNavigationKind before it calls the draw switch,
 * so the test and both switches have to list the same kinds. A kind added to the test alone would
 * be accepted and then give neither a window nor a picture.
 */
#include "runtime/NavigationWindows.h"

#include "objects/CWObject.h"
#include "runtime/WndIPIX.h"
#include "runtime/WndProgressBar.h"
#include "runtime/WndTOC.h"
#include "runtime/WndTestTimer.h"

bool IsNavigationKind(int kind) {
  return kind == CONTENT_TOC || kind == CONTENT_IPIX || kind == CONTENT_TESTTIMER || kind == CONTENT_PROGRESSBAR;
}

std::unique_ptr<CWndObject> CreateNavigationWindow(CWndPage* page, CCWObject* object) {
  if (!object) return nullptr;
  switch (object->m_nContentKind) {
    case CONTENT_TOC: {
      auto w = std::make_unique<CWndTOC>();
      // Ownership passes to the caller only once creation succeeds; otherwise the break destroys
      // the window with its scope and the function answers null.
      if (w->CreateForObject(page, object)) return w;
      break;
    }
    case CONTENT_IPIX:
      // No panorama library: reported once per run, and no window.
      CWndIPIX().CreateForObject(page, object);
      break;
    case CONTENT_TESTTIMER: {
      auto w = std::make_unique<CWndTestTimer>();
      if (w->CreateForObject(page, object)) return w;
      break;
    }
    case CONTENT_PROGRESSBAR: {
      auto w = std::make_unique<CWndProgressBar>();
      if (w->CreateForObject(page, object)) return w;
      break;
    }
    default:
      break;
  }
  return nullptr;
}

void DrawNavigationStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y) {
  if (!object) return;
  switch (object->m_nContentKind) {
    case CONTENT_TOC:
      CWndTOC::DrawStatic(page, dc, object, plate, x, y);
      break;
    case CONTENT_IPIX:
      CWndIPIX::DrawStatic(page, dc, object, plate, x, y);
      break;
    case CONTENT_TESTTIMER:
      CWndTestTimer::DrawStatic(page, dc, object, plate, x, y);
      break;
    case CONTENT_PROGRESSBAR:
      CWndProgressBar::DrawStatic(page, dc, object, plate, x, y);
      break;
    default:
      break;
  }
}
