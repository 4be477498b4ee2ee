// The window of a progress bar: a bordered bar, optionally with ticks,
// filled in proportion to a position within a range. A custom bar is moved
// by the title's actions (or follows a variable), a timer bar fills with the
// time since it was started, a page-progress bar shows the place of the page
// shown among the pages of part of the title.
#pragma once
#include <cstdint>

#include "runtime/WndObject.h"

class Brush;
class CObjProgressBar;

class CWndProgressBar : public CWndObject {
 public:
  ~CWndProgressBar() override;

  // 1 on success, 0 when the window cannot be made.
  int CreateForObject(CWndPage* page, CCWObject* object);
  // Custom bars only (else -1 and nothing changes); answer the previous
  // position.
  int StepProgress();
  int SetProgress(int value);
  // Position limited to the total time (timer bar) or the range; answers the
  // previous one.
  int SetPosition(int value);
  int GetPosition() const { return position_; }
  static void DrawStatic(CWndPage* page, DC* dc, CCWObject* object, CPlate* plate, int x, int y);

  // Draws the bar into `dc` at the object's size (its rectangle moved to
  // (0, 0) and then by (-dx, -dy)); brushes may be none.
  static void PaintBar(DC* dc, CObjProgressBar* bar, int dx, int dy, int position, const Brush* background,
                       const Brush* border, CBmp& fill, int zoom, CPlate* page);
  // The filled look at the size of the bar's inner area; `window` keeps a
  // cache of it (none: made every time).
  static void PrepareFill(CObjProgressBar* bar, CWndProgressBar* window, CBmp& picture);

  int Play() override;
  int Stop() override;
  int Show() override;
  int IsPlaying() override { return running_ ? 1 : 0; }
  int IsTransparent() override;
  void Draw(DC* dc, int x, int y, int flag) override;
  int UpdateBackground() override;
  void Moved(int x, int y) override;

  void OnPaint() override;
  void OnTimer(UINT id) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnMove(int x, int y) override;

 private:
  struct FillKey {
    int defaultBar = 0, vertical = 0, ticks = 0;
    COLORREF colour = 0;
    const void* resource = nullptr;
    RECT inner{};
    bool operator==(const FillKey&) const = default;
  };
  static FillKey KeyOf(CObjProgressBar* bar);
  CObjProgressBar* Bar() const;

  int position_ = 0;
  // A running timer bar and the platform clock (milliseconds) at its start.
  bool running_ = false;
  uint64_t startMs_ = 0;
  CBmp fill_;
  CBmp compose_;
  FillKey key_;
};
