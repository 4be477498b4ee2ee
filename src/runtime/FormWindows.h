// The windows of form fields and menus as the page window's factory and the
// page renderer reach them: one entry for each, by the object's kind.
#pragma once
#include <memory>

#include "platform/gfx/DC.h"

class CCWObject;
class CPlate;
class CWndObject;
class CWndPage;

// Whether the object is a form field or a menu (kinds this file serves).
bool IsFormOrMenuObject(const CCWObject* object);
// Makes and creates the window; none when the kind has no window or the
// creation failed.
std::unique_ptr<CWndObject> CreateFormOrMenuWindow(CWndPage* page, CCWObject* object);
// Draws the object's look without needing its window.
void DrawFormOrMenuStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y);
