/*
 * Turns the decoder's parsed blocks into playback records in file order. A parsed block yields one
 * record or is dropped, and an image's DIB and palette blocks are handed over with std::move. The
 * chain is emptied at the end, so one header walk can be converted just once.
 */
#include "media/imagelib/GifRecords.h"

#include "media/imagelib/GifDecoder.h"

void ImageBuildGifAnimList(GifDecoder& decoder, const uint8_t palette[768], GifBlockList* list) {
  list->clear();
  for (GifParsedBlock& block : decoder.Chain) {
    GifBlockRecord r;
    if (block.introducer == 0xFF) {
      r.type = GifBlockScreen;
      r.width = block.width;
      r.height = block.height;
      const uint8_t* c = palette + 3 * block.background;
      // Red goes into the low byte: red 0x10, green 0x20 and blue 0x30 give 0x302010.
      r.backgroundColor = uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16;
    } else if (block.introducer == '!' && !block.subBlocks.empty()) {
      const GifSubBlockNode& first = block.subBlocks[0];
      // Bytes a short sub-block lacks read as 0.
      auto at = [](const std::vector<uint8_t>& d, size_t i) -> uint32_t { return i < d.size() ? d[i] : 0; };
      if (first.label == 0xF9) {
        const uint32_t packed = at(first.data, 0);
        r.type = GifBlockGraphicControl;
        r.transparent = packed & 1;
        // The flags keep their bit positions: a packed byte of 0x09 gives transparent 1 and
        // disposeToBackground 8, from which Disposal() gets 8 / 4 = 2.
        r.disposeToBackground = packed & 8;
        r.userInput = packed & 2;
        r.disposeKeep = packed & 4;
        r.delay = at(first.data, 1) | at(first.data, 2) << 8;
        r.transparentIndex = at(first.data, 3);
      } else if (first.label == 0xFF && block.subBlocks.size() >= 2 && block.subBlocks[1].data[0] == 1) {
        const std::vector<uint8_t>& d = block.subBlocks[1].data;
        r.type = GifBlockLoop;
        r.loopCount = at(d, 1) | at(d, 2) << 8;
      } else {
        continue;
      }
    } else if (block.introducer == ',') {
      r.type = GifBlockImage;
      r.width = block.width;
      r.height = block.height;
      r.left = block.left;
      r.top = block.top;
      if (block.image) {
        r.dib = std::move(block.image->dib);
        r.logPalette = std::move(block.image->logPalette);
      }
    } else {
      continue;
    }
    list->push_back(std::move(r));
  }
  // A default record has type GifBlockEnd, so even an empty chain gives a terminated list.
  list->emplace_back();
  decoder.Chain.clear();
}
