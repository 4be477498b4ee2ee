// The window of a test timer: ticks once a second on the platform clock,
// counting the model's seconds down or up (the seconds and the stopped flag
// live in the model, so the time survives page changes), draws them as
// hours, minutes and seconds, and fires the object's doneplaying actions when
// the time is up.
#pragma once
#include <memory>

#include "runtime/WndObject.h"

class CObjTestTimer;
class Font;

class CWndTestTimer : public CWndObject {
 public:
  ~CWndTestTimer() override;

  // 1 on success, 0 when the window cannot be made.
  int CreateForObject(CWndPage* page, CCWObject* object);
  // The test was submitted: the window ticks no more.
  void StopTimer();
  // The page renderer's look: the object's frame with "0:00 00".
  static void DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y);

  int Play() override;
  int Stop() override;
  int Pause() override;
  int IsPlaying() override;
  void Draw(DC* dc, int x, int y, int flag) override;
  int UpdateBackground() override;
  void Moved(int x, int y) override;

  void OnPaint() override;
  void OnTimer(UINT id) override;

 private:
  CObjTestTimer* Timer() const;

  std::shared_ptr<Font> font_;
};
