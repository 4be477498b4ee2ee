#include "runtime/TransitionDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Draws what one step of a reveal shows: the rectangles of the picture that
// the step uncovers are gathered and then drawn in one call. Products of sizes
// and steps are taken in 64 bits; the results are below the picture's size
// again.
class RevealStep {
 public:
  RevealStep(DC& dc, int x, int y, const ITransitionPicture& picture, int64_t step, int64_t steps)
      : W(picture.GetWidth()), H(picture.GetHeight()), s(step), N(steps), dc_(dc), x_(x), y_(y), picture_(picture) {}

  // Copies the rectangle (left, top, width, height) of the picture to the
  // same place relative to (x, y); parts outside the picture draw nothing.
  void Copy(int64_t left, int64_t top, int64_t width, int64_t height) {
    const int64_t l = std::max<int64_t>(left, 0), t = std::max<int64_t>(top, 0);
    const int64_t r = std::min<int64_t>(left + width, W), b = std::min<int64_t>(top + height, H);
    if (l >= r || t >= b) return;
    parts_.push_back(RECT{LONG(l), LONG(t), LONG(r), LONG(b)});
  }
  // Draws the rectangles gathered so far.
  void Flush() {
    if (!parts_.empty()) picture_.DrawParts(dc_, x_, y_, parts_);
    parts_.clear();
  }
  void Whole() {
    Flush();
    picture_.Draw(dc_, x_, y_);
  }

  void BoxIn() {
    const int64_t a = W * s / N / 2, b = H * s / N / 2;
    if (a < 1 && b < 1) return;
    Copy(0, 0, a, H);
    Copy(a, 0, W - 2 * a, b);
    Copy(W - a, 0, a, H);
    Copy(a, H - b, W - 2 * a, b);
  }

  void BoxOut() {
    const int64_t w = W * s / N, h = H * s / N;
    if (w == 0 && h == 0) return;
    Copy((W - w) / 2, (H - h) / 2, w, h);
  }

  // The circle reveals: the round area of radius r about the centre is shown
  // (`inside`) or everything but it is, as the rows of the round region that
  // lie on the picture, or the rest of each row.
  void Circle(int64_t r, bool inside) {
    if (r < 1) return;
    const RECT picture{0, 0, LONG(W), LONG(H)};
    const Region round = Region::RoundRect(int(W / 2 - r), int(H / 2 - r), int(W / 2 + r), int(H / 2 + r), int(2 * r),
                                           int(2 * r), &picture);
    int64_t y = 0;
    for (const Region::Band& band : round.Bands()) {
      const int64_t rows = band.bottom - band.top;
      if (!inside) Copy(0, y, W, band.top - y);
      int64_t x = 0;
      for (const Region::Span& span : band.spans) {
        if (inside) Copy(span.left, band.top, span.right - span.left, rows);
        else Copy(x, band.top, span.left - x, rows);
        x = span.right;
      }
      if (!inside) Copy(x, band.top, W - x, rows);
      y = band.bottom;
    }
    if (!inside) Copy(0, y, W, H - y);
  }

  void Wipe(int type) {
    const int64_t w = W * s / N, h = H * s / N;
    switch (type) {
      case TRANS_WIPEUP:
        Copy(0, H - h, W, h);
        break;
      case TRANS_WIPEDOWN:
        Copy(0, 0, W, h);
        break;
      case TRANS_WIPERIGHT:
        Copy(0, 0, w, H);
        break;
      default:
        Copy(W - w, 0, w, H);
        break;
    }
  }

  // Six bands every size/6 pixels; the last band also takes the remainder
  // of the division, so that the bands meet the far edge at the last step.
  void Blinds(bool vertical) {
    const int64_t size = vertical ? W : H;
    const int64_t pitch = size / 6;
    const int64_t band = size * s / N / 6;
    const int64_t last = (size - 5 * pitch) * s / N;
    for (int64_t k = 0; k < 6; ++k) {
      const int64_t width = k < 5 ? band : last;
      if (width <= 0) continue;
      if (vertical) Copy(k * pitch, 0, width, H);
      else Copy(0, k * pitch, W, width);
    }
  }

  // 12 by 12 blocks that grow along the axis in bands twice the block size,
  // odd blocks half a band further on; a block that reaches the far edge
  // wraps to the near one.
  void Checkerboard(bool across) {
    const int64_t along = across ? W : H, other = across ? H : W;
    const int64_t f = (2 * along * s + 11) / N / 12;
    if (f == 0) return;
    const int64_t cw = (W + 11) / 12, ch = (H + 11) / 12, band = (2 * other + 11) / 12;
    for (int64_t r = 0; r < 12; ++r) {
      for (int64_t c = 0; c < 12; ++c) {
        const int64_t start = c * (across ? cw : ch);
        const int64_t offset = r * band + (c % 2 ? band / 2 : 0);
        int64_t extent = f;
        if (start + f >= along) {
          if (across) Copy(0, offset, start + f - along, ch);
          else Copy(offset, 0, cw, start + f - along);
          extent = along - start;
        }
        if (across) Copy(start, offset, extent, ch);
        else Copy(offset, start, cw, extent);
      }
    }
  }

  void Split(int type) {
    switch (type) {
      case TRANS_SPLITVERTIN: {
        const int64_t w = W * s / N / 2;
        if (w == 0) return;
        Copy(0, 0, w, H);
        Copy(W - w, 0, w, H);
        break;
      }
      case TRANS_SPLITVERTOUT: {
        const int64_t w = W * s / N;
        if (w == 0) return;
        Copy((W - w) / 2, 0, w, H);
        break;
      }
      case TRANS_SPLITHORZIN: {
        const int64_t h = (s * H / N) / 2;
        if (h == 0) return;
        Copy(0, 0, W, h);
        Copy(0, H - h, W, h);
        break;
      }
      default: {
        const int64_t h = H * s / N;
        if (h == 0) return;
        Copy(0, (H - h) / 2, W, h);
        break;
      }
    }
  }

  // Diagonal strips from a corner: row i from that corner's edge is shown
  // for n - i pixels from the corner's side. Rows counted from the bottom
  // start at row H - 1, the picture's last row.
  void Strips(int type) {
    const int64_t n = (H + W) * s / N;
    if (n < 1) return;
    const bool right = type == TRANS_STRIPSTOPRIGHT || type == TRANS_STRIPSBOTTOMRIGHT;
    const bool bottom = type == TRANS_STRIPSBOTTOMRIGHT || type == TRANS_STRIPSBOTTOMLEFT;
    for (int64_t i = 0; i < std::min(n, H); ++i) Copy(right ? W - n + i : 0, bottom ? H - 1 - i : i, n - i, 1);
  }

  const int64_t W, H, s, N;

 private:
  DC& dc_;
  int x_, y_;
  const ITransitionPicture& picture_;
  std::vector<RECT> parts_;
};

// Whether the record holds the random orders of a dissolve of the size.
bool HasDissolveState(const CTransition& t, int64_t W, int64_t H) {
  return int64_t(t.m_columnOrder.size()) == W && int64_t(t.m_rowOrder.size()) == H &&
         int64_t(t.m_startMarks.size()) == W && t.m_nColumnCursor >= 0 && t.m_nColumnCursor < W &&
         t.m_nRowCursor >= 0 && t.m_nRowCursor < H;
}

// Single pixels along diagonals of the random orders: a diagonal starts at
// a column not started yet, so that W diagonals show every pixel once.
void Dissolve(CTransition& t, RevealStep& step) {
  const int64_t W = step.W, H = step.H;
  if (step.s == 1 || !HasDissolveState(t, W, H)) {
    t.m_nColumnCursor = 0;
    t.m_nRowCursor = 0;
    t.PrepareRandomOrder(int32_t(W), int32_t(H));
    t.m_startMarks[0] = 1;
  }
  const int64_t pixels = (W * H + step.N - 1) / step.N;
  int32_t column = t.m_nColumnCursor, row = t.m_nRowCursor;
  for (int64_t p = 0; p < pixels; ++p) {
    step.Copy(t.m_columnOrder[size_t(column)], t.m_rowOrder[size_t(row)], 1, 1);
    if (++column == W) column = 0;
    if (++row < H) continue;
    row = 0;
    if (++column == W) column = 0;
    for (int wraps = 0; t.m_startMarks[size_t(column)] && wraps < 2;) {
      if (++column == W) {
        column = 0;
        ++wraps;
      }
    }
    t.m_startMarks[size_t(column)] = 1;
  }
  t.m_nColumnCursor = column;
  t.m_nRowCursor = row;
}

// Whole lines (rows or columns) in a random order, an equal share per step.
void RandomLines(CTransition& t, RevealStep& step, bool rows) {
  const int64_t count = rows ? step.H : step.W;
  const std::vector<int32_t>& order = rows ? t.m_rowOrder : t.m_columnOrder;
  if (step.s == 1 || int64_t(order.size()) != count)
    t.PrepareRandomOrder(rows ? 0 : int32_t(count), rows ? int32_t(count) : 0);
  for (int64_t i = (step.s - 1) * count / step.N; i < count * step.s / step.N; ++i) {
    const int32_t line = order[size_t(i)];
    if (rows) step.Copy(0, line, step.W, 1);
    else step.Copy(line, 0, 1, step.H);
  }
}

// The fade: the new picture blended with constant alpha over the old picture
// (in a work picture of the old one's size) or over the context.
void Fade(DC& dc, int x, int y, const ITransitionPicture& picture, const ITransitionPicture* old, int64_t step,
          int64_t steps) {
  const DC* source = picture.GetPictureDC();
  if (!source) return;
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(step * 255 / steps), 0};
  const int W = picture.GetWidth(), H = picture.GetHeight();
  if (old && old->GetWidth() > 0 && old->GetHeight() > 0) {
    std::unique_ptr<DC> work = DC::CreateMemory(&dc);
    std::shared_ptr<Bitmap> pixels = Bitmap::CreateColor(old->GetWidth(), old->GetHeight());
    if (pixels && work->SelectBitmap(pixels)) {
      old->Draw(*work, 0, 0);
      work->AlphaBlend(0, 0, W, H, source, 0, 0, W, H, blend);
      dc.BitBlt(x, y, old->GetWidth(), old->GetHeight(), work.get(), 0, 0, SRCCOPY);
      return;
    }
  }
  dc.AlphaBlend(x, y, W, H, source, 0, 0, W, H, blend);
}

}  // namespace

void DrawTransitionFrame(CTransition& state, DC& dc, int x, int y, const ITransitionPicture& picture,
                         const ITransitionPicture* old, int type, int step, int steps) {
  if (picture.GetWidth() <= 0 || picture.GetHeight() <= 0) return;
  if (step < 1) return;
  // A speed beyond the usual range gives no steps at all: one step shows all.
  const int64_t N = std::max(steps, 1);
  const int64_t s = std::min<int64_t>(step, N);
  RevealStep draw(dc, x, y, picture, s, N);
  switch (type) {
    case TRANS_BOXIN:
      draw.BoxIn();
      break;
    case TRANS_BOXOUT:
      draw.BoxOut();
      break;
    case TRANS_CIRCLEIN:
    case TRANS_CIRCLEOUT: {
      // The diagonal, kept for the later steps in the column cursor.
      if (s == 1 || state.m_nColumnCursor <= 0)
        state.m_nColumnCursor = int32_t(std::sqrt(double(draw.W * draw.W + draw.H * draw.H)));
      const int64_t D = state.m_nColumnCursor;
      if (type == TRANS_CIRCLEIN) draw.Circle((D - D * s / N) / 2, false);
      else draw.Circle((D * s / N) / 2, true);
      break;
    }
    case TRANS_WIPEUP:
    case TRANS_WIPEDOWN:
    case TRANS_WIPERIGHT:
    case TRANS_WIPELEFT:
      draw.Wipe(type);
      break;
    case TRANS_VERTBLINDS:
      draw.Blinds(true);
      break;
    case TRANS_HORZBLINDS:
      draw.Blinds(false);
      break;
    case TRANS_CHECKERACROSS:
      draw.Checkerboard(true);
      break;
    case TRANS_CHECKERDOWN:
      draw.Checkerboard(false);
      break;
    case TRANS_DISSOLVE:
      Dissolve(state, draw);
      break;
    case TRANS_SPLITVERTIN:
    case TRANS_SPLITVERTOUT:
    case TRANS_SPLITHORZIN:
    case TRANS_SPLITHORZOUT:
      draw.Split(type);
      break;
    case TRANS_STRIPSTOPRIGHT:
    case TRANS_STRIPSBOTTOMRIGHT:
    case TRANS_STRIPSTOPLEFT:
    case TRANS_STRIPSBOTTOMLEFT:
      draw.Strips(type);
      break;
    case TRANS_RANDOMHORZLINES:
      RandomLines(state, draw, true);
      break;
    case TRANS_RANDOMVERTLINES:
      RandomLines(state, draw, false);
      break;
    case TRANS_PLAIN:
      draw.Whole();
      return;
    case TRANS_FADE:
      Fade(dc, x, y, picture, old, s, N);
      return;
    default:
      return;
  }
  // The steps of some reveals leave pixels uncovered (the centre of a circle
  // once its radius is below a pixel, the middle line of an odd size split in
  // two, gaps between checkerboard blocks): the last step shows everything.
  if (s == N) draw.Whole();
  else draw.Flush();
}
