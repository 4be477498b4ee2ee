// The largest picture the program reads from a file.
#pragma once
#include <cstdint>

// In pixels (a GIF's logical screen too): 256 MiB at 32 bits. Decoders refuse
// larger sizes before they allocate anything for them.
inline constexpr uint64_t kMaxPicturePixels = uint64_t(1) << 26;
// Surfaces the program makes itself (pages, strips of frames, scaled copies)
// may be twice as large.
inline constexpr uint64_t kMaxSurfacePixels = 2 * kMaxPicturePixels;
