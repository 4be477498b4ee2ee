// What the form element windows share: the field's font and colours as the
// window uses them, the question a field belongs to, the live window of a
// field, drawing a window's picture at an offset, and a field's picture on a
// page picture.
#pragma once
#include <functional>
#include <memory>

#include "platform/gfx/DC.h"
#include "platform/gfx/Font.h"

class CBaseObject;
class CCWObject;
class CObjFormBase;
class CObjQuestion;
class CPlate;
class CWndObject;
class CWndPage;

struct FormFieldFont {
  std::shared_ptr<Font> font;
  COLORREF text = 0;
};

// The field's font (height scaled by `zoom` percent) and text colour; with
// `correctWhite`, white text on a white or unset background becomes black.
FormFieldFont MakeFormFieldFont(const CObjFormBase* field, int zoom, bool correctWhite, COLORREF background);
// The background a field is drawn on: its own colour, white when it has none.
inline COLORREF FieldBackground(COLORREF set) { return set == COLORREF(-1) ? 0xFFFFFF : set; }
// The question that holds the field directly, or none.
CObjQuestion* FieldQuestion(const CBaseObject* field);
// The field's window: through the page window when given, else the window
// the model object knows.
CWndObject* FindFieldWindow(CWndPage* page, const CCWObject* field);

// Draws a field at its place plus (x, y): a picture of the field's size,
// filled with `back` (-1: the page under it in `dc`), into which the field's
// live window draws itself, or without one `standIn` draws what the field
// shows (into the picture's DC, given the size). Nothing for a field without
// a drawable size.
void DrawFieldPicture(CWndPage* page, DC* dc, CCWObject* field, CPlate* plate, int x, int y, COLORREF back,
                      const std::function<void(DC* picture, int width, int height)>& standIn);

// Moves the window origin so that (0, 0) lands at (x, y) while alive.
class OriginShift {
 public:
  OriginShift(DC* dc, int x, int y) : dc_(dc), x_(x), y_(y) {
    if (dc_ && (x_ || y_)) dc_->OffsetWindowOrg(-x_, -y_);
  }
  ~OriginShift() {
    if (dc_ && (x_ || y_)) dc_->OffsetWindowOrg(x_, y_);
  }
  OriginShift(const OriginShift&) = delete;
  OriginShift& operator=(const OriginShift&) = delete;

 private:
  DC* dc_;
  int x_, y_;
};
