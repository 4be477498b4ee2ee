// Copies each image of a multi-image GIF into a GIF file of its own.
#pragma once
#include "media/imagelib/ImageLib.h"

// Writes the images of the GIF at `path` as files named `base` plus "off.gif"
// (or "_flat.gif" when `maximum` is 1), "clk.gif", "rol.gif", then "3.gif",
// "4.gif" ...; each holds the source's header, screen and global table, the
// blocks since the previous image, the image and a trailer. A maximum of 0 or
// more stops after that many images (at least one). `count` gets the number
// of files written. Answers 0, 3, 5, 7 or 8 (a read or write failed while
// copying, also a source without trailer).
ImageStatus ImageSplitGifFile(const char16_t* path, const char16_t* base, int* count, int maximum);

// The exported form: 1 when the split succeeded, else 0.
int ImageSplitWebImage(const char16_t* path, const char16_t* base, int* count, int maximum);
