// What the page window keeps of the learner's mouse on its questions
// between two messages: the drag item that follows the mouse (its choice,
// its window and the point it was grabbed at), and a matching pair that
// waits for its timer before it is joined (or, clicked twice, undone).
#pragma once
#include "platform/types/Types.h"

class CQuestionChoice;
class CWndObject;

class QuestionDrag {
 public:
  bool IsDragging() const { return choice_ != nullptr; }
  // The window of the item being dragged is `window`.
  bool Drags(const CWndObject* window) const { return choice_ && window == window_; }
  POINT Grab() const { return grab_; }
  // The item's window takes the mouse and leaves the page picture, which
  // shows what lies under it.
  void Begin(CQuestionChoice* choice, CWndObject* window, POINT grab);
  // The item was dropped: the mouse goes back; answers the dragged choice.
  CQuestionChoice* Drop();
  // The drag ends where the item is (a page change, a reset): the mouse goes
  // back and the window is in the page picture again.
  void Cancel();

  bool IsMatchPending() const { return matchPending_; }
  // The pair undoes the selected choice's pairing (it was clicked twice).
  bool MatchUndoes() const { return matchUndoes_; }
  void AwaitMatch(bool undoes);
  void MatchDone() { matchPending_ = matchUndoes_ = false; }

 private:
  CQuestionChoice* choice_ = nullptr;
  CWndObject* window_ = nullptr;
  POINT grab_{0, 0};
  bool matchPending_ = false;
  bool matchUndoes_ = false;
};
