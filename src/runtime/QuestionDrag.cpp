/*
 * Keeps one drag from Begin until Drop or Cancel, which both forget its choice and window, and
 * separately the flags of a waiting match.
 */
#include "runtime/QuestionDrag.h"

#include "platform/ui/Input.h"
#include "runtime/WndObject.h"

void QuestionDrag::Begin(CQuestionChoice* choice, CWndObject* window, POINT grab) {
  choice_ = choice;
  window_ = window;
  grab_ = grab;
  window->SetCapture();
  window->SetExcludedFromPagePicture(true);
}

CQuestionChoice* QuestionDrag::Drop() {
  CQuestionChoice* choice = choice_;
  // Released only while this window still holds the mouse, so another window's capture is left
  // alone.
  if (window_ && ui::GetCapture() == window_) ui::ReleaseCapture();
  choice_ = nullptr;
  window_ = nullptr;
  return choice;
}

void QuestionDrag::Cancel() {
  if (window_ && ui::GetCapture() == window_) ui::ReleaseCapture();
  if (window_) window_->SetExcludedFromPagePicture(false);
  choice_ = nullptr;
  window_ = nullptr;
}

void QuestionDrag::AwaitMatch(bool undoes) {
  matchPending_ = true;
  if (undoes) matchUndoes_ = true;
}
