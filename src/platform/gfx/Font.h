// A font made from a LOGFONTW, rendered through Pango with the program's own
// font set (Liberation Sans, Serif and Mono stand for Arial, Times New Roman
// and Courier New; "MS Sans Serif" is DejaVu Sans at the fixed sizes of that
// face; other names go by family and pitch). Sizes are pixels at 96 DPI:
// lfHeight < 0 is the character (em) height, > 0 the cell height
// (ascent + descent), 0 a default of 16 pixels cell height. Immutable; safe to
// share between device contexts and threads.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/gfx/GfxDefs.h"
#include "platform/types/Types.h"

class Font {
 public:
  static std::shared_ptr<Font> Create(const LOGFONTW& logFont);
  // Convenience: face name, height as in lfHeight, weight, italic, underline.
  static std::shared_ptr<Font> Create(std::u16string_view face, int height, int weight = FW_NORMAL, bool italic = false,
                                      bool underline = false);
  // SYSTEM_FONT, DEFAULT_GUI_FONT, ANSI_VAR_FONT; nullptr for other ids.
  static std::shared_ptr<Font> Stock(int id);

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const LOGFONTW& GetLogFont() const { return logFont_; }
  // The family actually used (for example "Liberation Sans") and its em size
  // in pixels.
  const std::string& FamilyName() const;

  // Metrics: tmHeight = tmAscent + tmDescent (whole pixels),
  // tmInternalLeading = tmHeight - em, tmExternalLeading from the font's line
  // gap, average and maximum widths from the font tables.
  const TEXTMETRICW& Metrics() const;
  // Width of a single line of text (advance widths, whole pixels) and
  // tmHeight.
  SIZE MeasureText(std::u16string_view text) const;

  struct Impl;
  Impl& impl() const;

 private:
  explicit Font(const LOGFONTW& logFont);
  // The face is loaded and measured on first use.
  void Load() const;
  LOGFONTW logFont_;
  std::unique_ptr<Impl> impl_;
  mutable std::once_flag loaded_;
};
