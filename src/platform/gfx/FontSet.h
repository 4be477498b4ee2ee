// The program's own font set: a fontconfig configuration that sees only the
// pinned font folders, and the Pango contexts made over it. Pango calls are
// serialised by Lock().
#pragma once
#include <mutex>

typedef struct _PangoContext PangoContext;
typedef struct _PangoFontMap PangoFontMap;

class FontSet {
 public:
  static FontSet& Get();
  std::mutex& Lock() { return mutex_; }
  // Grey antialiased glyphs, or plain (for monochrome targets).
  PangoContext* Context(bool antialias) const { return antialias ? smooth_ : plain_; }
  PangoFontMap* FontMap() const { return map_; }

 private:
  FontSet();
  std::mutex mutex_;
  PangoFontMap* map_ = nullptr;
  PangoContext* smooth_ = nullptr;
  PangoContext* plain_ = nullptr;
};
