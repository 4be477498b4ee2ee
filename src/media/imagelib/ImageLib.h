// The image library: plain functions with status codes.
#pragma once

// Status codes of the image library's functions.
enum ImageStatus {
  ImageOk = 0,
  ImageErrMemory = 1,
  ImageErrNotSupported = 2,
  ImageErrNotFound = 3,
  ImageErrExtension = 4,
  ImageErrSignature = 5,
  ImageErrBitmapSize = 6,
  ImageErrRead = 7,
  ImageMore = 68,
  ImageDone = 69,
};

extern "C" {

// Counts the image descriptors of a GIF file (GIF87a or GIF89a) by walking
// its blocks without decoding pixels. `count` is set to 0 first and to the
// number of images once the trailer is reached. Answers ImageOk,
// ImageErrNotFound (cannot open), ImageErrSignature or ImageErrRead (the file
// ends before the trailer; the count stays 0).
int ImageCountGifImages(const char16_t* path, int* count);

// The exported form: ImageOk with the number of images of the GIF file, or
// the status of the count.
int ImageCountGIFFrames(const char16_t* path, int* count);

}
