// GIF reading: the block walk of the header, GIF's variable-width LZW, the
// row writer (interlace, picture plus mask) and the per-image decode of an
// animation. The image library's GIF format entries drive it.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "media/imagelib/ImageFormat.h"
#include "media/imagelib/TiffBmpGifBytes.h"

// One data sub-block of an extension, with a copy of its bytes.
struct GifSubBlockNode {
  uint8_t label = 0;  // the extension label
  std::vector<uint8_t> data;
};

// A decoded image of an animation: a packed DIB (header, 256 colour slots,
// rows from byte 1064) and a LOGPALETTE block (1032 bytes).
struct GifImageBlocks {
  ImageBlock dib;
  ImageBlock logPalette;
};

// One block of the file as the header walk met it (animation loads only).
struct GifParsedBlock {
  uint8_t introducer = 0;     // 0xFF logical screen, '!' extension, ',' image, ';' trailer, other
  int width = 0, height = 0;  // screen or image size (image width doubled for a mask half)
  int left = 0, top = 0;
  uint8_t background = 0;
  uint8_t interlace = 0;
  uint8_t hasLocal = 0;
  uint8_t local[768] = {};
  int bits = 0;                            // colour bits: 1, 4 or 8 for the global table, 1 to 8 for a local one
  int localBits = 0;                       // size of the local table as a power of two
  bool hasData = false;                    // image data with at least one sub-block
  uint32_t dataPos = 0;                    // position of the image's LZW code size byte
  std::vector<GifSubBlockNode> subBlocks;  // extension data sub-blocks
  std::unique_ptr<GifImageBlocks> image;   // made by the all-frames decode
};

struct GifLzwTables;

// The GIF module's state for one decode.
class GifDecoder : public ImageModuleState {
 public:
  GifDecoder();
  ~GifDecoder() override;

  // Reads the signature, the screen, the global table and the blocks up to
  // the first image (or, keeping blocks, every block). Answers ImageOk,
  // ImageErrSignature, ImageErrRead, ImageErrBitmapSize, ImageErrGifBitsPerPixel
  // or ImageErrGifNoImage. `flags` is the load flag word.
  ImageStatus ReadHeader(const ByteCursor& in, uint32_t flags);
  // Fills 256 red, green, blue triples: 128 grey, then the colour table.
  void ReadPalette(uint8_t palette[768]);
  // One data step of an ordinary load into bottom-up DIB rows at 8 bits.
  // `flags` may lose ImageFlagMask / ImageFlagTransIndex and gain
  // ImageFlagWhitenMask. Answers ImageMore, ImageDone, ImageErrMemory,
  // ImageErrRead or ImageErrGifCodeSize; finish ends at once.
  ImageStatus ReadData(uint8_t* bits, int rowsPerStep, uint32_t& flags, int& transparentIndex, int& percent,
                       uint8_t palette[768], bool finish);
  // Decodes every image of the chain into blocks of its own. Answers
  // ImageDone, ImageErrMemory, ImageErrRead or ImageErrGifCodeSize.
  ImageStatus ReadAllFrames(uint32_t flags, const uint8_t palette[768]);

  // Results of the header walk (the width doubled for a mask half).
  int Width = 0, Height = 0;
  int HasScreen = 0, ScreenWidth = 0, ScreenHeight = 0, ImageLeft = 0, ImageTop = 0;
  uint8_t Background = 0;
  std::vector<GifParsedBlock> Chain;  // only with ImageFlagKeepBlocks

  // Chooses the black and white entries of a mask and makes the transparent
  // colour unique among the first n entries of `rgb`. `animation` selects the
  // all-frames rules. Sets *whiten when the mask half needs whitening.
  static void MaskPalette(uint8_t rgb[768], int n, int t, bool animation, int tableSize, uint8_t* black, uint8_t* white,
                          bool* whiten);

 private:
  ImageStatus SetUpCodes(int colorBits);
  bool SetUpPixels(int rowWidth, int height);
  int Decode(int rowsPerStep, bool animation);

  ByteCursor in_;
  uint8_t interlace_ = 0;
  int colorBits_ = 0;
  uint8_t colorTable_[768] = {};
  bool transparent_ = false;
  uint8_t transIndex_ = 0;
  size_t dataPos_ = 0;      // ordinary load: where the image data begins
  uint64_t keptBytes_ = 0;  // memory of the kept blocks, counted against the animation's budget
  bool start_ = false;
  std::unique_ptr<GifLzwTables> lzw_;
};
