/*
 * Adapts a window-based caller to the callback overload of CollectWrapRects, turning each reported
 * rectangle into a TerPlaceObjFrame call on the control.
 */
#include "objects/ObjText.h"
#include "platform/richtext/TerKit.h"

void CObjText::CollectWrapRects(CBaseObject* object, HWND control, const std::vector<CBaseObject*>* pageObjects,
                                std::vector<CBaseObject*>* placed) {
  CollectWrapRects(
      object,
      [control](int32_t id, int x, int y, int width, int height) {
        TerPlaceObjFrame(control, id, x, y, width, height);
      },
      pageObjects, placed);
}
