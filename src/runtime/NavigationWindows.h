// The windows that show where the learner is: tables of contents, progress
// bars, test timers, and panoramas. One entry for the page window's factory
// and one for the page renderer, so that the shared switch statements stay
// short.
#pragma once
#include <memory>

class CCWObject;
class CPlate;
class CWndObject;
class CWndPage;
class DC;

// Whether `kind` is one of the content kinds made here.
bool IsNavigationKind(int kind);
// The window of such an object, created; none when it could not be made.
std::unique_ptr<CWndObject> CreateNavigationWindow(CWndPage* page, CCWObject* object);
// Draws such an object without needing its window.
void DrawNavigationStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y);
