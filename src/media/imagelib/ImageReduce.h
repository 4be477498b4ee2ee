// Colour reduction: 24-bit rows (blue, green, red) to 4- or 8-bit palette
// indexes, one row a step, with error diffusion weighted by a fixed noise
// table, or nearest colour alone with ImageFlagNoDither.
#pragma once
#include <cstdint>

#include "media/imagelib/ImageLib.h"

struct ImageDecodeContext;

using ImageRgbPalette = uint8_t[256][3];  // red, green, blue

extern const uint8_t StandardPalette16[16][3];
const ImageRgbPalette& UniformPalette();
const ImageRgbPalette& FixedPalette256();
ImageRgbPalette& CustomPalette();

// One row of RgbBits into Bits a call; ImageMore until the last row, then
// ImageDone; finish 1 frees the two work rows. ImageErrMemory when they
// cannot be had. Percent runs from 50 to 100.
ImageStatus ImageDitherUniform(ImageDecodeContext* context, int finish);  // 8 bits, UniformPalette
ImageStatus ImageDither16(ImageDecodeContext* context, int finish);       // 4 bits, StandardPalette16
ImageStatus ImageDitherFixed(ImageDecodeContext* context, int finish);    // 8 bits, FixedPalette256
ImageStatus ImageDitherCustom(ImageDecodeContext* context, int finish);   // 8 bits, CustomPalette

// snap: each of the first 16 entries moves to the nearest standard colour;
// else StandardPalette16 is copied in.
void ImagePalette16(uint8_t (*palette)[3], bool snap);
void ImageBuildUniformPalette(uint8_t (*palette)[3]);
void ImagePaletteFixed(uint8_t (*palette)[3], bool snap);
// store: palette -> CustomPalette; else CustomPalette -> palette.
void ImageCustomPalette(uint8_t (*palette)[3], bool store);

// Seeds the generator that the dithering draws its noise from.
void ImageSeedDither(uint32_t seed);
