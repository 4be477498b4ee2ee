#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/text/ManualClock.h"
#include "runtime/Easing.h"
#include "runtime/TransitionDraw.h"

namespace {

constexpr COLORREF kOld = RGB(200, 0, 0);
constexpr COLORREF kNew = RGB(0, 200, 0);

// A picture of one colour in a memory device context.
class Picture : public ITransitionPicture {
 public:
  Picture(int width, int height, COLORREF color)
      : bitmap_(Bitmap::CreateColor(width, height)), dc_(DC::CreateMemory()) {
    bitmap_->Fill(PixelFromColor(color));
    dc_->SelectBitmap(bitmap_);
  }
  int GetWidth() const override { return bitmap_->Width(); }
  int GetHeight() const override { return bitmap_->Height(); }
  const DC* GetPictureDC() const override { return dc_.get(); }
  DC& Dc() { return *dc_; }
  COLORREF At(int x, int y) const { return ColorFromPixel(bitmap_->PixelAt(x, y)); }
  bool AllOf(RECT r, COLORREF color) const {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (At(x, y) != color) return false;
    return true;
  }

 private:
  std::shared_ptr<Bitmap> bitmap_;
  std::unique_ptr<DC> dc_;
};

// A picture that only records the rectangles drawn from it.
class RecordingPicture : public ITransitionPicture {
 public:
  RecordingPicture(int width, int height) : width_(width), height_(height) {}
  int GetWidth() const override { return width_; }
  int GetHeight() const override { return height_; }
  const DC* GetPictureDC() const override { return nullptr; }
  void DrawParts(DC&, int x, int y, std::span<const RECT> drawn) const override {
    parts.insert(parts.end(), drawn.begin(), drawn.end());
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
  }
  void Draw(DC&, int, int) const override { wholeDraws++; }
  mutable std::vector<RECT> parts;
  mutable int wholeDraws = 0;

 private:
  int width_, height_;
};

struct Point {
  int x, y;
};

TEST(TransitionDraw, EveryRevealEndsWithTheWholePicture) {
  // Sizes that divide evenly and sizes that leave remainders everywhere.
  const SIZE sizes[] = {{100, 50}, {120, 120}, {37, 23}, {7, 5}, {1, 1}};
  for (const SIZE size : sizes) {
    for (int steps : {1, 7, 10}) {
      for (int type = TRANS_BOXIN; type <= TRANS_RANDOMVERTLINES; ++type) {
        SCOPED_TRACE(testing::Message() << "type " << type << " size " << size.cx << "x" << size.cy << " steps "
                                        << steps);
        // The picture sits at (3, 2) of a larger context; nothing outside it changes.
        Picture target(int(size.cx) + 6, int(size.cy) + 4, kOld);
        const Picture picture(int(size.cx), int(size.cy), kNew);
        CTransition state;
        for (int step = 1; step <= steps; ++step)
          DrawTransitionFrame(state, target.Dc(), 3, 2, picture, nullptr, type, step, steps);
        EXPECT_TRUE(target.AllOf({3, 2, 3 + size.cx, 2 + size.cy}, kNew));
        EXPECT_TRUE(target.AllOf({0, 0, 3, target.GetHeight()}, kOld));
        EXPECT_TRUE(target.AllOf({0, 0, target.GetWidth(), 2}, kOld));
        EXPECT_TRUE(target.AllOf({3 + size.cx, 0, target.GetWidth(), target.GetHeight()}, kOld));
        EXPECT_TRUE(target.AllOf({0, 2 + size.cy, target.GetWidth(), target.GetHeight()}, kOld));
      }
    }
  }
}

TEST(TransitionDraw, HalfwayShowsThePartOfEachReveal) {
  // 100 x 50 picture, step 5 of 10.
  struct Case {
    int type;
    std::vector<Point> shown;
    std::vector<Point> hidden;
  } cases[] = {
      // Strips 25 wide at the sides, 12 high at the top and bottom.
      {TRANS_BOXIN,
       {{0, 25}, {24, 25}, {75, 25}, {99, 25}, {50, 0}, {50, 11}, {50, 38}, {50, 49}},
       {{25, 12}, {74, 12}, {25, 37}, {50, 25}}},
      {TRANS_BOXOUT, {{25, 12}, {74, 36}, {50, 25}}, {{24, 12}, {25, 11}, {75, 36}, {74, 37}, {0, 0}}},
      // Diagonal 111: radius 28 of the hole, 27 of the disc.
      {TRANS_CIRCLEIN, {{0, 0}, {99, 49}, {10, 25}, {80, 25}}, {{50, 25}, {50, 45}, {70, 25}, {50, 0}}},
      {TRANS_CIRCLEOUT, {{50, 25}, {50, 45}, {70, 25}, {50, 0}}, {{0, 0}, {99, 49}, {10, 25}, {80, 25}}},
      {TRANS_WIPEUP, {{0, 25}, {99, 49}}, {{0, 24}, {99, 0}}},
      {TRANS_WIPEDOWN, {{0, 0}, {99, 24}}, {{0, 25}, {99, 49}}},
      {TRANS_WIPERIGHT, {{0, 0}, {49, 49}}, {{50, 0}, {99, 49}}},
      {TRANS_WIPELEFT, {{50, 0}, {99, 49}}, {{0, 0}, {49, 49}}},
      // Bands every 16 columns, 8 wide; the last band takes the 20 columns left and is 10 wide.
      {TRANS_VERTBLINDS,
       {{0, 0}, {7, 49}, {16, 0}, {64, 0}, {71, 0}, {80, 0}, {89, 49}},
       {{8, 0}, {15, 0}, {72, 0}, {79, 0}, {90, 0}, {99, 49}}},
      // Bands every 8 rows, 4 high; the last band 5 high.
      {TRANS_HORZBLINDS, {{0, 0}, {99, 3}, {0, 8}, {0, 40}, {0, 44}}, {{0, 4}, {0, 7}, {0, 45}, {99, 49}}},
      // Blocks 9 apart, filled 8, 5 high in bands of 9; odd blocks 4 lower.
      {TRANS_CHECKERACROSS, {{0, 0}, {7, 4}, {9, 4}, {16, 8}, {0, 9}}, {{8, 0}, {9, 0}, {7, 5}}},
      // Blocks 5 apart, filled 4, 9 wide in bands of 17; odd blocks 8 further right.
      {TRANS_CHECKERDOWN, {{0, 0}, {8, 3}, {8, 5}, {16, 8}, {17, 0}}, {{0, 4}, {0, 5}, {4, 14}}},
      {TRANS_SPLITVERTIN, {{0, 0}, {24, 49}, {75, 0}, {99, 49}}, {{25, 0}, {74, 49}}},
      {TRANS_SPLITVERTOUT, {{25, 0}, {74, 49}}, {{24, 0}, {75, 49}}},
      {TRANS_SPLITHORZIN, {{0, 0}, {99, 11}, {0, 38}, {99, 49}}, {{0, 12}, {99, 37}}},
      {TRANS_SPLITHORZOUT, {{0, 12}, {99, 36}}, {{0, 11}, {99, 37}}},
      // 75 pixels of the first row from the corner, one fewer each row further.
      {TRANS_STRIPSTOPRIGHT, {{25, 0}, {99, 0}, {74, 49}, {99, 49}}, {{24, 0}, {73, 49}}},
      {TRANS_STRIPSBOTTOMRIGHT, {{25, 49}, {99, 49}, {74, 0}, {99, 0}}, {{24, 49}, {73, 0}}},
      {TRANS_STRIPSTOPLEFT, {{0, 0}, {74, 0}, {25, 49}}, {{75, 0}, {26, 49}}},
      {TRANS_STRIPSBOTTOMLEFT, {{0, 49}, {74, 49}, {25, 0}}, {{75, 49}, {26, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    Picture target(100, 50, kOld);
    const Picture picture(100, 50, kNew);
    CTransition state;
    for (int step = 1; step <= 5; ++step)
      DrawTransitionFrame(state, target.Dc(), 0, 0, picture, nullptr, c.type, step, 10);
    for (const Point p : c.shown) EXPECT_EQ(target.At(p.x, p.y), kNew) << p.x << "," << p.y;
    for (const Point p : c.hidden) EXPECT_EQ(target.At(p.x, p.y), kOld) << p.x << "," << p.y;
  }
}

TEST(TransitionDraw, RandomRevealsShowTheirShareOfDistinctPixels) {
  // Dissolve of 4 x 3 in 12 steps: one new pixel each step, each pixel once.
  {
    const RecordingPicture picture(4, 3);
    Picture target(4, 3, kOld);
    CTransition state;
    std::set<std::pair<int, int>> seen;
    for (int step = 1; step <= 12; ++step) {
      picture.parts.clear();
      DrawTransitionFrame(state, target.Dc(), 0, 0, picture, nullptr, TRANS_DISSOLVE, step, 12);
      ASSERT_EQ(picture.parts.size(), 1u);
      const RECT r = picture.parts[0];
      EXPECT_EQ(r.right - r.left, 1);
      EXPECT_EQ(r.bottom - r.top, 1);
      EXPECT_TRUE(seen.insert({r.left, r.top}).second) << "step " << step;
    }
  }
  // Random horizontal lines of a 10 high picture in 4 steps: 2, 3, 2 and 3
  // whole rows, every row once; columns likewise.
  for (const int type : {TRANS_RANDOMHORZLINES, TRANS_RANDOMVERTLINES}) {
    const bool rows = type == TRANS_RANDOMHORZLINES;
    const RecordingPicture picture(rows ? 8 : 10, rows ? 10 : 8);
    Picture target(10, 10, kOld);
    CTransition state;
    std::set<int> seen;
    const size_t perStep[] = {2, 3, 2, 3};
    for (int step = 1; step <= 4; ++step) {
      picture.parts.clear();
      DrawTransitionFrame(state, target.Dc(), 0, 0, picture, nullptr, type, step, 4);
      EXPECT_EQ(picture.parts.size(), perStep[step - 1]) << "step " << step;
      for (const RECT r : picture.parts) {
        const RECT line = rows ? RECT{0, r.top, 8, r.top + 1} : RECT{r.left, 0, r.left + 1, 8};
        EXPECT_EQ(line, r);
        EXPECT_TRUE(seen.insert(rows ? r.top : r.left).second);
      }
    }
    EXPECT_EQ(picture.wholeDraws, 1);
  }
  // Half of a 100 x 50 dissolve shows exactly half of the pixels.
  Picture target(100, 50, kOld);
  const Picture picture(100, 50, kNew);
  CTransition state;
  for (int step = 1; step <= 5; ++step)
    DrawTransitionFrame(state, target.Dc(), 0, 0, picture, nullptr, TRANS_DISSOLVE, step, 10);
  int shown = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) shown += target.At(x, y) == kNew;
  EXPECT_EQ(shown, 2500);
}

TEST(TransitionDraw, FadeBlendsWithConstantAlpha) {
  constexpr COLORREF kBack = RGB(0, 0, 200);
  // Step 5 of 10: alpha 127, so 200 * 127 / 255 and 200 * 128 / 255, rounded.
  constexpr COLORREF kHalf = RGB(100, 100, 0);
  const Picture picture(10, 6, kNew);
  // Over the context.
  {
    Picture target(20, 10, kBack);
    CTransition state;
    DrawTransitionFrame(state, target.Dc(), 2, 1, picture, nullptr, TRANS_FADE, 5, 10);
    EXPECT_EQ(target.At(2, 1), RGB(0, 100, 100));
    EXPECT_EQ(target.At(1, 1), kBack);
    DrawTransitionFrame(state, target.Dc(), 2, 1, picture, nullptr, TRANS_FADE, 10, 10);
    EXPECT_TRUE(target.AllOf({2, 1, 12, 7}, kNew));
  }
  // Over an old picture larger than the new one: the old picture is drawn
  // whole, with the new one blended over its top-left part.
  {
    Picture target(20, 10, kBack);
    const Picture old(14, 8, kOld);
    CTransition state;
    DrawTransitionFrame(state, target.Dc(), 2, 1, picture, &old, TRANS_FADE, 5, 10);
    EXPECT_TRUE(target.AllOf({2, 1, 12, 7}, kHalf));
    EXPECT_TRUE(target.AllOf({12, 1, 16, 9}, kOld));
    EXPECT_TRUE(target.AllOf({2, 7, 16, 9}, kOld));
    EXPECT_EQ(target.At(16, 1), kBack);
    DrawTransitionFrame(state, target.Dc(), 2, 1, picture, &old, TRANS_FADE, 10, 10);
    EXPECT_TRUE(target.AllOf({2, 1, 12, 7}, kNew));
    EXPECT_TRUE(target.AllOf({12, 1, 16, 9}, kOld));
  }
}

TEST(TransitionDraw, PlainOtherTypesAndOddSteps) {
  const Picture picture(10, 6, kNew);
  struct Case {
    int type, step, steps;
    bool whole;  // else nothing drawn
  } cases[] = {
      {TRANS_PLAIN, 1, 1, true},
      {TRANS_NONE, 1, 1, false},
      {TRANS_FLYLEFT, 1, 1, false},
      {TRANS_RANDOM, 1, 1, false},
      {TRANS_FLOATUP, 1, 1, false},
      // No steps (a speed beyond 10 gives 0 or fewer): one step shows all.
      {TRANS_WIPERIGHT, 1, 0, true},
      {TRANS_CHECKERDOWN, 1, -50, true},
      // A step past the last is the last; a step before the first draws nothing.
      {TRANS_BOXIN, 12, 10, true},
      {TRANS_BOXOUT, 0, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " step " << c.step << " of " << c.steps);
    Picture target(10, 6, kOld);
    CTransition state;
    DrawTransitionFrame(state, target.Dc(), 0, 0, picture, nullptr, c.type, c.step, c.steps);
    EXPECT_TRUE(target.AllOf({0, 0, 10, 6}, c.whole ? kNew : kOld));
  }
  // A picture of no size draws nothing.
  Picture target(10, 6, kOld);
  CTransition state;
  const RecordingPicture empty(0, 6);
  DrawTransitionFrame(state, target.Dc(), 0, 0, empty, nullptr, TRANS_PLAIN, 1, 1);
  EXPECT_EQ(empty.wholeDraws, 0);
}

TEST(TransitionDraw, LaterStepsWithoutTheirRunStateSetItUp) {
  // A record that never saw step 1, or saw it for another size.
  for (const int type : {TRANS_DISSOLVE, TRANS_RANDOMHORZLINES, TRANS_RANDOMVERTLINES, TRANS_CIRCLEIN}) {
    SCOPED_TRACE(type);
    CTransition state;
    state.PrepareRandomOrder(3, 2);
    state.m_nColumnCursor = 2;
    Picture target(30, 20, kOld);
    const Picture picture(30, 20, kNew);
    for (int step = 4; step <= 10; ++step)
      DrawTransitionFrame(state, target.Dc(), 0, 0, picture, nullptr, type, step, 10);
    EXPECT_TRUE(target.AllOf({0, 0, 30, 20}, kNew));
  }
}

TEST(TransitionDraw, CircleKeepsTheCallersClipAndOrigin) {
  const Picture picture(40, 40, kNew);
  for (const int type : {TRANS_CIRCLEIN, TRANS_CIRCLEOUT}) {
    SCOPED_TRACE(type);
    Picture target(50, 50, kOld);
    DC& dc = target.Dc();
    // Logical (0, 0) is device (5, 5); the caller clips away the left half.
    dc.SetViewportOrg(5, 5);
    dc.ExcludeClipRect(-5, -5, 20, 45);
    CTransition state;
    for (int step = 1; step <= 4; ++step) DrawTransitionFrame(state, dc, 0, 0, picture, nullptr, type, step, 8);
    // Step 4 of 8: diagonal 56, hole radius 14, disc radius 14, centred at device (25, 25).
    EXPECT_EQ(target.At(10, 25), kOld);  // clipped by the caller
    EXPECT_EQ(target.At(44, 25), type == TRANS_CIRCLEIN ? kNew : kOld);
    EXPECT_EQ(target.At(30, 25), type == TRANS_CIRCLEIN ? kOld : kNew);
    EXPECT_EQ(target.At(47, 47), kOld);  // outside the picture
    // The clip is the caller's again.
    dc.FillSolidRect({-5, -5, 45, 45}, RGB(1, 2, 3));
    EXPECT_EQ(target.At(10, 25), kOld);
    EXPECT_EQ(target.At(25, 25), RGB(1, 2, 3));
  }
}

TEST(Easing, ValuesAtStartMiddleAndEnd) {
  // Begin 10, change 100, duration 200.
  struct Case {
    int effect;
    bool easeIn;
    int atStart, atMiddle, atEnd;
  } cases[] = {
      {EFFECT_LINEAR, false, 10, 60, 110},
      {EFFECT_QUAD, false, 10, 85, 110},  // three quarters of the way at half time
      {EFFECT_QUAD, true, 10, 35, 110},
      {EFFECT_SINE_IN, false, 10, 39, 110},
      {EFFECT_SINE_OUT, true, 10, 80, 110},
      {EFFECT_SINE_IN_OUT, false, 10, 59, 110},  // pi as 3.14159 stays just short of 60
      {EFFECT_QUINT_IN, false, 10, 13, 110},
      {EFFECT_QUINT_OUT, false, 10, 106, 110},
      {EFFECT_QUINT_IN_OUT, true, 10, 60, 110},
      {EFFECT_BACK, false, 10, 118, 110},  // overshoots
      {EFFECT_BACK, true, 10, 1, 110},     // pulls back below the start
      {EFFECT_ELASTIC, false, 10, 111, 110},
      {EFFECT_ELASTIC, true, 10, 8, 110},
      {EFFECT_BOUNCE, false, 10, 86, 110},
      {EFFECT_BOUNCE, true, 10, 33, 110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "effect " << c.effect << " in " << c.easeIn);
    EXPECT_EQ(EaseValue(c.effect, c.easeIn, 0, 10, 100, 200), c.atStart);
    EXPECT_EQ(EaseValue(c.effect, c.easeIn, 100, 10, 100, 200), c.atMiddle);
    EXPECT_EQ(EaseValue(c.effect, c.easeIn, 200, 10, 100, 200), c.atEnd);
  }
}

TEST(Easing, EdgeCases) {
  // A negative change: elastic takes its other phase; values truncate toward zero.
  EXPECT_EQ(EaseValue(EFFECT_ELASTIC, false, 100, 110, -100, 200), 8);
  EXPECT_EQ(EaseValue(EFFECT_LINEAR, false, 1, 0, -100, 3), -33);
  EXPECT_EQ(EaseValue(EFFECT_SINE_OUT, false, 200, 110, -100, 200), 10);
  // Unknown effects give 0.
  EXPECT_EQ(EaseValue(11, false, 100, 10, 100, 200), 0);
  EXPECT_EQ(EaseValue(-1, true, 100, 10, 100, 200), 0);
  // A duration of 0: the end at once, for every effect.
  for (int effect = EFFECT_LINEAR; effect <= EFFECT_BOUNCE; ++effect) {
    for (const int t : {0, 5, -5}) {
      EXPECT_EQ(EaseValue(effect, false, t, 10, 100, 0), 110) << effect;
      EXPECT_EQ(EaseValue(effect, true, t, 10, 100, 0), 110) << effect;
    }
  }
  // Values beyond the int range saturate.
  EXPECT_EQ(EaseValue(EFFECT_QUINT_IN, false, 2000, 0, 2000000000, 10), INT_MAX);
}

}  // namespace

namespace {

// A picture whose every pixel differs from its neighbours, so that any pixel
// drawn from the wrong place, or not drawn, changes a checksum.
class PatternPicture : public ITransitionPicture {
 public:
  PatternPicture(int width, int height, uint32_t seed)
      : bitmap_(Bitmap::CreateColor(width, height)), dc_(DC::CreateMemory()) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint32_t v = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u) ^ seed;
        v ^= v >> 13;
        bitmap_->SetPixelAt(x, y, PixelFromColor(v & 0xFFFFFF));
      }
    dc_->SelectBitmap(bitmap_);
  }
  int GetWidth() const override { return bitmap_->Width(); }
  int GetHeight() const override { return bitmap_->Height(); }
  const DC* GetPictureDC() const override { return dc_.get(); }
  DC& Dc() { return *dc_; }
  // FNV-1a over the colours of every pixel.
  uint64_t Checksum() const {
    uint64_t h = 14695981039346656037ull;
    for (int y = 0; y < bitmap_->Height(); ++y)
      for (int x = 0; x < bitmap_->Width(); ++x) {
        const uint32_t c = bitmap_->PixelAt(x, y) & 0xFFFFFF;
        for (int b = 0; b < 24; b += 8) h = (h ^ ((c >> b) & 0xFF)) * 1099511628211ull;
      }
    return h;
  }

 private:
  std::shared_ptr<Bitmap> bitmap_;
  std::unique_ptr<DC> dc_;
};

// Every step of a transition of `type` drawn onto a patterned context; the
// checksum of the context after each of a few steps, folded into one.
// `clipped`: a taller picture, the context's origin moved and parts of it
// clipped away, and the fade given an old picture.
uint64_t FramesChecksum(int type, bool clipped) {
  ManualClock clock(0, 4242);  // the random orders' seed
  SetClock(&clock);
  const int w = clipped ? 29 : 61, h = clipped ? 53 : 43, steps = 23;
  PatternPicture target(w + 9, h + 7, 0x5EED);
  const PatternPicture picture(w, h, 0xC0FFEE);
  const PatternPicture old(w + 4, h + 2, 0xBADF00D);
  DC& dc = target.Dc();
  if (clipped) {
    dc.SetViewportOrg(2, -1);
    dc.ExcludeClipRect(8, 5, 19, 31);
    dc.IntersectClipRect(0, 3, w + 5, h + 4);
  }
  CTransition state;
  uint64_t folded = 0;
  for (int step = 1; step <= steps; ++step) {
    DrawTransitionFrame(state, dc, 4, 3, picture, clipped ? &old : nullptr, type, step, steps);
    if (step <= 2 || step % 5 == 0 || step >= steps - 1) folded = folded * 31 + target.Checksum();
  }
  SetClock(nullptr);
  return folded;
}

}  // namespace

TEST(TransitionDraw, FramesOfEveryKindMatchTheirRecordedChecksums) {
  struct Recorded {
    int type;
    uint64_t plain, clipped;
  };
  // Taken from the drawing as it stood before it was made faster.
  // clang-format off
  const Recorded recorded[] = {
      {1, 2609266981072087712u, 14498593863205818944u},
      {2, 10869589081218574266u, 5940410554057838352u},
      {3, 15605515201089546947u, 16664800178362971586u},
      {4, 6384188847860307540u, 10964511833862031829u},
      {5, 6622099197017722091u, 13743209095479825093u},
      {6, 5077524654087566035u, 17046026109603702149u},
      {7, 10270593486783968620u, 13308863905645771645u},
      {8, 9870663264076030686u, 9556950047179811552u},
      {9, 9129121004895932945u, 1729774583517686433u},
      {10, 12763251644575460150u, 5073129402125172490u},
      {11, 7376248407061525966u, 14676816906464954327u},
      {12, 5620257525301743939u, 15660534284149581693u},
      {13, 4831971475187509070u, 15601474599363900107u},
      {14, 13412451553867848224u, 10488127369517290225u},
      {15, 7739856328106705476u, 5163637369347533645u},
      {16, 5233341687669565773u, 4562068278286314680u},
      {17, 15433996865233847417u, 8415084552427463587u},
      {18, 13952857680831131615u, 12487041453397514863u},
      {19, 125722815278132303u, 1176605053052399730u},
      {20, 973821666258198813u, 14977441513186303805u},
      {21, 17127257601356637893u, 7050968165048174233u},
      {22, 7455500595410043768u, 15954043490665488329u},
      {23, 6023897342005377027u, 6967425188091303862u},
      {34, 3208614318734489088u, 3415923261728381184u},
      {35, 4504428278464469819u, 14427884291202331801u},
  };
  // clang-format on
  std::vector<int> types;
  for (int type = TRANS_BOXIN; type <= TRANS_RANDOMVERTLINES; ++type) types.push_back(type);
  types.push_back(TRANS_PLAIN);
  types.push_back(TRANS_FADE);
  for (const int type : types) {
    const uint64_t plain = FramesChecksum(type, false), clipped = FramesChecksum(type, true);
    const Recorded* r = nullptr;
    for (const Recorded& c : recorded)
      if (c.type == type) r = &c;
    if (!r) {
      ADD_FAILURE() << "no checksums recorded for type " << type << ": {" << type << ", " << plain << "u, " << clipped
                    << "u},";
      continue;
    }
    EXPECT_EQ(plain, r->plain) << "type " << type << " unclipped";
    EXPECT_EQ(clipped, r->clipped) << "type " << type << " clipped, moved origin";
  }
}
