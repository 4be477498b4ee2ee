/*
 * Turns 24-bit rows into rows of 8-bit or 4-bit palette indices, one row per call, and supplies
 * the palettes those indices refer to. A step copies one row from RgbBits, adds the error left by
 * the row above, picks an entry for each pixel and writes its index into Bits, spreading the
 * remaining error over neighbours unless ImageFlagNoDither is set. The tables, the custom palette,
 * the random generator and the noise position are process-wide, so one decode's dither pattern
 * depends on what ran before it.
 */
#include "media/imagelib/ImageReduce.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "media/imagelib/ImageFormat.h"
#include "platform/text/Random15.h"

const uint8_t StandardPalette16[16][3] = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

namespace {

constexpr uint8_t kRedLevels[7] = {0, 43, 85, 128, 170, 213, 255};
constexpr uint8_t kGreenLevels[8] = {0, 36, 73, 109, 146, 182, 219, 255};
constexpr uint8_t kBlueLevels[4] = {0, 85, 170, 255};

struct Tables {
  uint8_t redIndex[256], greenIndex[256], blueIndex[256];
  int16_t noise[256];
  ImageRgbPalette uniform;
  ImageRgbPalette fixed;
};

Random15& DitherRandom() {
  static Random15 random;
  return random;
}

// The strict comparison leaves a tie with the lower level: green 18 lies midway between 0 and 36
// and gives index 0.
template <size_t N>
uint8_t NearestLevel(const uint8_t (&levels)[N], int v) {
  size_t best = 0;
  for (size_t i = 1; i < N; ++i)
    if (std::abs(levels[i] - v) < std::abs(levels[best] - v)) best = i;
  return uint8_t(best);
}

Tables BuildTables() {
  Tables t{};
  for (int v = 0; v < 256; ++v) {
    t.redIndex[v] = NearestLevel(kRedLevels, v);
    t.greenIndex[v] = NearestLevel(kGreenLevels, v);
    t.blueIndex[v] = NearestLevel(kBlueLevels, v);
  }
  // The bound keeps n / 256 at 50 or less (0x32FF / 256), so the divisor 63 - hi in DitherRow is
  // at least 13.
  for (int i = 0; i < 256; ++i) t.noise[i] = int16_t(DitherRandom().Next() % 0x3300);
  for (int r = 0; r < 7; ++r)
    for (int g = 0; g < 8; ++g)
      for (int b = 0; b < 4; ++b) {
        uint8_t* e = t.uniform[32 * r + 4 * g + b];
        e[0] = kRedLevels[r];
        e[1] = kGreenLevels[g];
        e[2] = kBlueLevels[b];
      }
  // The 7 x 8 x 4 levels end at index 223; the remaining 32 slots are filled with grey and are not
  // produced by the uniform index formula.
  for (int i = 224; i < 256; ++i) t.uniform[i][0] = t.uniform[i][1] = t.uniform[i][2] = 128;
  static const uint8_t head[10][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
                                      {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {164, 200, 240}};
  static const uint8_t tail[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                      {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                      {0, 255, 255},   {255, 255, 255}};
  std::memcpy(t.fixed[0], head, sizeof head);
  std::memcpy(t.fixed[246], tail, sizeof tail);
  // The middle: a 6 x 6 x 6 colour cube and 20 greys.
  int n = 10;
  // The cube takes slots 10 to 225 and the greys 226 to 245, which ends exactly where the tail was
  // copied. Changing either count would overwrite the tail or leave a gap.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) {
        t.fixed[n][0] = uint8_t(51 * r);
        t.fixed[n][1] = uint8_t(51 * g);
        t.fixed[n][2] = uint8_t(51 * b);
        ++n;
      }
  for (int i = 0; i < 20; ++i) t.fixed[n][0] = t.fixed[n][1] = t.fixed[n][2] = uint8_t(12 + 12 * i), ++n;
  return t;
}

const Tables& T() {
  static const Tables tables = BuildTables();
  return tables;
}

// Starts as a copy of the fixed palette, made once on first use, so a custom reduction works
// before any palette has been stored.
ImageRgbPalette& CustomStore() {
  static ImageRgbPalette custom;
  static const bool filled = [] {
    std::memcpy(custom, T().fixed, sizeof custom);
    return true;
  }();
  (void)filled;
  return custom;
}

unsigned g_noisePosition = 0;

inline uint8_t ClampByte(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
inline int16_t ClampError(int v) { return int16_t(v < -256 ? -256 : v > 255 ? 255 : v); }

// Nearest entry by squared distance: the first smallest wins, an exact match
// ends the search.
int Nearest(const uint8_t (*palette)[3], int count, int start, int r, int g, int b, bool greyPenalty) {
  // The starting distance exceeds the largest possible one, 3 x 255 x 255 = 195075, so without the
  // penalty some entry is always accepted.
  int best = start, bestDistance = 0x30000;
  for (int i = start; i < count; ++i) {
    const int dr = r - palette[i][0], dg = g - palette[i][1], db = b - palette[i][2];
    int d = dr * dr + dg * dg + db * db;
    // Entries 7 and 8 are the two greys of StandardPalette16. The factor favours colour over grey:
    // (128, 128, 80) is 2304 from grey 128, weighted to 18432, and so goes to (128, 128, 0) at
    // 6400. An exact grey still has distance 0 and wins.
    if (greyPenalty && (i == 7 || i == 8)) d *= 8;
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
      if (d == 0) break;
    }
  }
  return best;
}

enum class Target { Uniform, Standard16, Fixed, Custom };

template <Target target>
void DitherRow(uint8_t* row, uint8_t* out, int16_t* errors, int width, uint32_t flags) {
  const Tables& t = T();
  const bool dither = !(flags & ImageFlagNoDither);
  if (dither) {
    // The stored errors must be applied and then cleared before the pixel loop, because the loop
    // collects the next row's errors in the same array. The random start keeps the noise from
    // lining up between rows.
    for (int k = 0; k < 3 * width; ++k) row[k] = ClampByte(row[k] + errors[k]);
    std::fill(errors, errors + 3 * (width + 1), int16_t(0));
    g_noisePosition = unsigned(DitherRandom().Next());
  }
  // Skips index 0, not the colour: in the fixed palette a black pixel then lands on the cube's
  // black at index 10. The uniform and custom targets do not use this start.
  const int start = (flags & ImageFlagSkipBlack) ? 1 : 0;
  const bool greyPenalty = !(flags & ImageFlagKeepGreys);
  for (int x = 0; x < width; ++x) {
    uint8_t* px = row + 3 * x;
    const int b = px[0], g = px[1], r = px[2];
    int index;
    const uint8_t* chosen;
    if constexpr (target == Target::Uniform) {
      // For red 200, green 100, blue 50 the level indices are 5, 3 and 1, giving 160 + 12 + 1 =
      // 173.
      index = 32 * t.redIndex[r] + 4 * t.greenIndex[g] + t.blueIndex[b];
      chosen = t.uniform[index];
    } else if constexpr (target == Target::Standard16) {
      index = Nearest(StandardPalette16, 16, start, r, g, b, greyPenalty);
      chosen = StandardPalette16[index];
    } else if constexpr (target == Target::Fixed) {
      index = Nearest(t.fixed, 256, start, r, g, b, false);
      chosen = t.fixed[index];
    } else {
      index = Nearest(CustomStore(), 256, 0, r, g, b, false);
      chosen = CustomStore()[index];
    }
    if constexpr (target == Target::Standard16) {
      // The even pixel assigns the whole byte, clearing old contents, and the odd one adds the low
      // half, so pixels must be written left to right.
      if (x & 1) out[x / 2] |= uint8_t(index);
      else out[x / 2] = uint8_t(index << 4);
    } else {
      out[x] = uint8_t(index);
    }
    if (!dither) continue;
    const int n = t.noise[g_noisePosition++ % 256];
    // Splits the error in 64ths: hi to the right, lo straight below, the rest below right. With n
    // = 5000, hi is 19 and lo is 136 % 44 = 4; an error of 100 becomes 29, 6 and 65. Taking the
    // rest by subtraction keeps rounding from losing anything; only the clamps can.
    const int hi = n / 256, lo = (n % 256) % (63 - hi);
    const int values[3] = {b, g, r};
    const int chosenBgr[3] = {chosen[2], chosen[1], chosen[0]};
    for (int c = 0; c < 3; ++c) {
      const int e = values[c] - chosenBgr[c];
      const int right = (e * hi) >> 6, below = (e * lo) >> 6, rest = e - right - below;
      px[3 + c] = ClampByte(px[3 + c] + right);
      errors[3 * x + c] = ClampError(errors[3 * x + c] + below);
      errors[3 * (x + 1) + c] = ClampError(errors[3 * (x + 1) + c] + rest);
    }
  }
}

using RowRoutine = void (*)(uint8_t*, uint8_t*, int16_t*, int, uint32_t);

// Work rows are allocated on the first call, recognised by an empty DitherRow, and kept until a
// call with finish set. That call must come before another reduction on the same context, or the
// old strides and row counter would be reused.
ImageStatus DitherStep(ImageDecodeContext* c, int bits, int finish, RowRoutine routine) {
  if (finish) {
    c->DitherRow.reset();
    c->ErrorRow.reset();
    return ImageDone;
  }
  const int width = c->Info.Width, height = c->Info.Height;
  if (!c->DitherRow) {
    c->RgbStride = (3 * size_t(width) + 3) & ~size_t(3);
    c->OutStride = DibRowBytes(width, bits);
    // The last pixel still passes error to a right neighbour, hence three spare bytes here and one
    // extra pixel in the error row.
    c->DitherRow.reset(new (std::nothrow) uint8_t[c->RgbStride + 3]());
    c->ErrorRow.reset(new (std::nothrow) int16_t[3 * (size_t(width) + 1)]());
    c->RowCounter = 0;
    if (!c->DitherRow || !c->ErrorRow) return ImageErrMemory;
  }
  ImageStatus result = ImageDone;
  if (c->RowCounter < height) {
    // Working on a copy lets RgbBits and Bits be the same memory. Output rows are no longer than
    // input rows (width 10: 12 or 8 bytes against 32), so writing from the top never reaches a row
    // not yet read.
    std::memcpy(c->DitherRow.get(), c->RgbBits + size_t(c->RowCounter) * c->RgbStride, c->RgbStride);
    routine(c->DitherRow.get(), c->Bits + size_t(c->RowCounter) * c->OutStride, c->ErrorRow.get(), width, c->Flags);
    ++c->RowCounter;
    result = c->RowCounter < height ? ImageMore : ImageDone;
  }
  // Reduction covers the second half of the progress: 50 of 200 rows done gives 62.
  c->Info.Percent = height ? 50 + c->RowCounter * 50 / height : 100;
  return result;
}

}  // namespace

const ImageRgbPalette& UniformPalette() { return T().uniform; }
const ImageRgbPalette& FixedPalette256() { return T().fixed; }
ImageRgbPalette& CustomPalette() { return CustomStore(); }

ImageStatus ImageDitherUniform(ImageDecodeContext* c, int finish) {
  return DitherStep(c, 8, finish, DitherRow<Target::Uniform>);
}
ImageStatus ImageDither16(ImageDecodeContext* c, int finish) {
  return DitherStep(c, 4, finish, DitherRow<Target::Standard16>);
}
ImageStatus ImageDitherFixed(ImageDecodeContext* c, int finish) {
  return DitherStep(c, 8, finish, DitherRow<Target::Fixed>);
}
ImageStatus ImageDitherCustom(ImageDecodeContext* c, int finish) {
  return DitherStep(c, 8, finish, DitherRow<Target::Custom>);
}

// Without snap the first 16 entries are replaced by the standard colours. With snap each entry
// keeps its position and moves to its nearest standard colour, so several may become equal; pixel
// indices stay valid.
void ImagePalette16(uint8_t (*palette)[3], bool snap) {
  if (!snap) {
    std::memcpy(palette, StandardPalette16, sizeof StandardPalette16);
    return;
  }
  for (int i = 0; i < 16; ++i) {
    const int n = Nearest(StandardPalette16, 16, 0, palette[i][0], palette[i][1], palette[i][2], true);
    std::memcpy(palette[i], StandardPalette16[n], 3);
  }
}

void ImageBuildUniformPalette(uint8_t (*palette)[3]) { std::memcpy(palette, T().uniform, sizeof(ImageRgbPalette)); }

void ImagePaletteFixed(uint8_t (*palette)[3], bool snap) {
  if (!snap) {
    std::memcpy(palette, T().fixed, sizeof(ImageRgbPalette));
    return;
  }
  for (int i = 0; i < 256; ++i) {
    const int n = Nearest(T().fixed, 256, 0, palette[i][0], palette[i][1], palette[i][2], false);
    std::memcpy(palette[i], T().fixed[n], 3);
  }
}

// With store the caller's 256 colours become the custom palette for later reductions; otherwise
// the current custom palette is copied out.
void ImageCustomPalette(uint8_t (*palette)[3], bool store) {
  if (store) std::memcpy(CustomStore(), palette, sizeof(ImageRgbPalette));
  else std::memcpy(palette, CustomStore(), sizeof(ImageRgbPalette));
}

// Seeding before the tables are first used also determines the noise table; afterwards it affects
// only the start position drawn for each row.
void ImageSeedDither(uint32_t seed) { DitherRandom().Seed(seed); }
