#include "common/XmlShape.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kStop = std::string_view::npos;

// Bytes the parser takes as one character of UTF-8 text.
int Utf8Length(unsigned char lead) {
  if (lead < 0xC2) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF5) return 4;
  return 1;
}

enum class Node { kElement, kDeclaration, kComment, kCData, kUnknown };
enum class DeclaredEncoding { kDecide, kUtf8, kLegacy };

// Follows the parser's reading of the text. Positions past the end read as
// NUL, as the parser's padded buffer does. Every reader answers the position
// after what it read, or kStop where the parser gives up.
class ShapeWalker {
 public:
  ShapeWalker(std::string_view text, TiXmlEncoding encoding, int depthLimit, int attributeLimit,
              DeclaredEncoding declared, XmlTextProbe* probe = nullptr, XmlSpans* spans = nullptr)
      : t_(text),
        kinds_(),
        encoding_(encoding),
        depthLimit_(depthLimit),
        attributeLimit_(attributeLimit),
        declared_(declared),
        probe_(probe),
        spans_(spans) {}

  XmlShape Walk() {
    size_t p = 0;
    if (End(p)) return shape_;
    if (encoding_ == TIXML_ENCODING_UNKNOWN && At(0) == 0xEF && At(1) == 0xBB && At(2) == 0xBF)
      encoding_ = TIXML_ENCODING_UTF8;
    p = SkipWhite(p);
    while (p != kStop && !End(p)) {
      if (At(p) != '<') break;
      const Node node = Identify(p);
      if (node == Node::kElement) {
        p = Elements(p);
      } else {
        declarationValue_ = std::string_view();
        hasEncoding_ = false;
        p = Other(node, p);
        if (node == Node::kDeclaration && encoding_ == TIXML_ENCODING_UNKNOWN) encoding_ = DeclarationEncoding();
      }
      if (p == kStop) break;
      p = SkipWhite(p);
    }
    if (spans_) spans_->complete = p != kStop;
    return shape_;
  }

  bool ambiguous() const { return ambiguous_; }

 private:
  unsigned char At(size_t i) const { return i < t_.size() ? static_cast<unsigned char>(t_[i]) : 0; }
  // The parser reads a NUL as the end, but a UTF-8 sequence it steps over
  // whole can take one with it and reading goes on after it.
  bool End(size_t i) const { return i >= t_.size() || t_[i] == '\0'; }
  // Where `needle` starts at or after `from` before the next end; npos when
  // the end comes first.
  size_t FindBeforeEnd(std::string_view needle, size_t from) const {
    const size_t at = t_.find(needle, from);
    const size_t end = t_.find('\0', from);
    return at < end ? at : std::string_view::npos;
  }
  // The position of the next end at or after `from`.
  size_t NextEnd(size_t from) const { return std::min(t_.find('\0', from), t_.size()); }
  bool Utf8() const { return encoding_ == TIXML_ENCODING_UTF8; }
  bool IsWhite(unsigned char c) const { return (kinds_.of[c] & kWhite) != 0; }
  bool IsAlpha(unsigned char c) const { return (kinds_.of[c] & kAlpha) != 0; }

  bool StartsWith(size_t p, std::string_view tag) const {
    return !End(p) && p < t_.size() && t_.substr(p, tag.size()) == tag;
  }
  bool StartsWithNoCase(size_t p, std::string_view tag) const {
    if (End(p) || t_.size() - p < tag.size()) return false;
    for (size_t i = 0; i < tag.size(); ++i)
      if (std::tolower(At(p + i)) != std::tolower(static_cast<unsigned char>(tag[i]))) return false;
    return true;
  }

  // Most calls start at a character that is neither white nor a mark: that
  // test is made in place.
  [[gnu::always_inline]] size_t SkipWhite(size_t p) const {
    if (p < t_.size()) {
      const unsigned char c = static_cast<unsigned char>(t_[p]);
      if (!(kinds_.of[c] & kWhite) && c != 0xEF) return p;
    }
    return SkipWhiteRun(p);
  }

  [[gnu::noinline]] size_t SkipWhiteRun(size_t p) const {
    if (Utf8()) {
      while (!End(p)) {
        if (At(p) == 0xEF && ((At(p + 1) == 0xBB && At(p + 2) == 0xBF) ||
                              (At(p + 1) == 0xBF && (At(p + 2) == 0xBE || At(p + 2) == 0xBF)))) {
          p += 3;
          continue;
        }
        if (!IsWhite(At(p))) break;
        ++p;
      }
    } else {
      while (!End(p) && IsWhite(At(p))) ++p;
    }
    return p;
  }

  Node Identify(size_t p) const {
    // A name's first character: none of the others starts so.
    if (IsAlpha(At(p + 1)) || At(p + 1) == '_') return Node::kElement;
    if (StartsWithNoCase(p, "<?xml")) return Node::kDeclaration;
    if (StartsWith(p, "<!--")) return Node::kComment;
    if (StartsWith(p, "<![CDATA[")) return Node::kCData;
    if (StartsWith(p, "<!")) return Node::kUnknown;
    if (IsAlpha(At(p + 1)) || At(p + 1) == '_') return Node::kElement;
    return Node::kUnknown;
  }

  // An entity at '&'; numeric ones run to the next ';' and are checked from
  // there backwards only, as the parser does.
  size_t Entity(size_t p) const {
    if (At(p + 1) == '#' && At(p + 2)) {
      const bool hex = At(p + 2) == 'x';
      if (hex && !At(p + 3)) return kStop;
      const size_t semi = FindBeforeEnd(";", p + (hex ? 3 : 2));
      if (semi == std::string_view::npos) return kStop;
      for (size_t q = semi - 1; At(q) != static_cast<unsigned char>(hex ? 'x' : '#'); --q) {
        const unsigned char c = At(q);
        const bool digit = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit) return kStop;
      }
      return semi + 1;
    }
    for (std::string_view name : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
      if (StartsWith(p, name)) return p + name.size();
    return p + 1;
  }

  size_t Char(size_t p) const {
    const int length = Utf8() ? Utf8Length(At(p)) : 1;
    if (length == 1) return At(p) == '&' ? Entity(p) : p + 1;
    return p + size_t(length);
  }

  // Text up to `end`, read a character at a time; answers the position after
  // `end`, or the end of the text.
  size_t ReadText(size_t p, unsigned char end) const {
    p = QuietRun(p, end);
    // Any other end is a character the run stops at.
    const uint8_t stops = EndKind(end);
    while (p != kStop && !End(p) && At(p) != end) {
      if (stops) {
        const uint8_t stop = kText | stops;
        while (p < t_.size() && !(kinds_.of[static_cast<unsigned char>(t_[p])] & stop)) ++p;
        if (End(p) || At(p) == end) break;
      }
      // ASCII other than an entity's start is one character in any encoding.
      const unsigned char c = At(p);
      p = c < 0x80 && c != '&' ? p + 1 : Char(p);
    }
    if (p != kStop && !End(p)) ++p;
    return p;
  }

  // Whether `name` stands at p (names are short: compared in place).
  bool NameAt(size_t p, std::string_view name) const {
    if (p > t_.size() || t_.size() - p < name.size()) return false;
    const char* at = t_.data() + p;
    for (size_t i = 0; i < name.size(); ++i)
      if (at[i] != name[i]) return false;
    return true;
  }

  size_t ReadName(size_t p) const {
    if (End(p) || !(IsAlpha(At(p)) || At(p) == '_')) return kStop;
    while (p < t_.size() && (kinds_.of[static_cast<unsigned char>(t_[p])] & kName)) ++p;
    return p;
  }

  size_t Attribute(size_t p) {
    p = SkipWhite(p);
    if (End(p)) return kStop;
    p = ReadName(p);
    if (p == kStop || End(p)) return kStop;
    p = SkipWhite(p);
    if (End(p) || At(p) != '=') return kStop;
    p = SkipWhite(p + 1);
    if (End(p)) return kStop;
    const unsigned char quote = At(p);
    if (quote == '"' || quote == '\'') {
      const size_t start = p + 1;
      p = ReadText(start, quote);
      if (p != kStop) {
        declarationValue_ = t_.substr(start, std::min(p, t_.size()) - start);
        if (!declarationValue_.empty() && At(p - 1) == quote) declarationValue_.remove_suffix(1);
        valueDecoded_ = true;
      }
      return p;
    }
    const size_t start = p;
    while (!End(p) && !IsWhite(At(p)) && At(p) != '/' && At(p) != '>') {
      if (At(p) == '"' || At(p) == '\'') return kStop;
      ++p;
    }
    declarationValue_ = t_.substr(start, p - start);
    valueDecoded_ = false;
    return p;
  }

  size_t Declaration(size_t p) {
    p += 5;
    while (!End(p)) {
      if (At(p) == '>') return p + 1;
      p = SkipWhite(p);
      const bool encoding = StartsWithNoCase(p, "encoding");
      if (encoding || StartsWithNoCase(p, "version") || StartsWithNoCase(p, "standalone")) {
        p = Attribute(p);
        if (p == kStop) return kStop;
        if (encoding) {
          hasEncoding_ = true;
          encodingValue_ = declarationValue_;
          encodingDecoded_ = valueDecoded_;
        }
      } else {
        while (!End(p) && At(p) != '>' && !IsWhite(At(p))) ++p;
      }
    }
    return kStop;
  }

  TiXmlEncoding DeclarationEncoding() {
    if (!hasEncoding_ || encodingValue_.empty()) return TIXML_ENCODING_UTF8;
    if (encodingDecoded_ && encodingValue_.find('&') != std::string_view::npos) {
      // Entities could spell any name; the caller also walks the other way.
      if (declared_ == DeclaredEncoding::kDecide) ambiguous_ = true;
      return declared_ == DeclaredEncoding::kLegacy ? TIXML_ENCODING_LEGACY : TIXML_ENCODING_UTF8;
    }
    auto prefix = [&](std::string_view name) {
      if (encodingValue_.size() < name.size()) return false;
      for (size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(encodingValue_[i])) !=
            std::tolower(static_cast<unsigned char>(name[i])))
          return false;
      return true;
    };
    return prefix("UTF-8") || prefix("UTF8") ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
  }

  // Markup other than an element, at its '<'.
  size_t Other(Node node, size_t p) {
    switch (node) {
      case Node::kDeclaration:
        return Declaration(p);
      case Node::kComment: {
        const size_t close = FindBeforeEnd("-->", p + 4);
        return close == std::string_view::npos ? NextEnd(p + 4) : close + 3;
      }
      case Node::kCData: {
        const size_t close = FindBeforeEnd("]]>", p + 9);
        return close == std::string_view::npos ? NextEnd(p + 9) : close + 3;
      }
      default: {
        const size_t close = FindBeforeEnd(">", p + 1);
        return close == std::string_view::npos ? NextEnd(p + 1) : close + 1;
      }
    }
  }

  // An element at its '<' with everything nested in it, kept on a stack of
  // open elements instead of the parser's recursion.
  size_t Elements(size_t p) {
    std::vector<std::string_view> open;
    for (;;) {
      // The start tag.
      const size_t tagStart = p;
      const int depth = int(open.size()) + 1;
      shape_.depth = std::max(shape_.depth, depth);
      ++shape_.elements;
      if (depth > depthLimit_) return kStop;
      p = SkipWhite(p + 1);
      const size_t nameStart = p;
      p = ReadName(p);
      if (p == kStop) return kStop;
      const std::string_view name = t_.substr(nameStart, p - nameStart);
      int attributes = 0;
      bool content = false;
      for (;;) {
        p = SkipWhite(p);
        if (End(p)) return kStop;
        if (At(p) == '/') {
          if (At(p + 1) != '>') return kStop;
          p += 2;
          break;
        }
        if (At(p) == '>') {
          ++p;
          content = true;
          break;
        }
        p = Attribute(p);
        if (p == kStop || End(p)) return kStop;
        shape_.attributes = std::max(shape_.attributes, ++attributes);
        if (attributes > attributeLimit_) return kStop;
      }
      if (probe_ && !probeDone_) {
        Probe(open.size(), name, content, p);
        // The block found is plain text up to the next '<': not walked again.
        if (!probe_->text.empty() && probe_->text.data() == t_.data() + p) p += probe_->text.size();
      }
      if (spans_) SpanStart(open.size(), name, content, tagStart, p);
      if (content) open.push_back(name);
      if (open.empty()) return p;

      // The content of the innermost open element, up to a start tag.
      for (;;) {
        const size_t q = SkipWhite(p);
        if (End(q)) return kStop;
        if (At(q) != '<') {
          p = ReadText(p, '<');
          if (p == kStop || End(p)) return kStop;
          --p;
          continue;
        }
        if (At(q + 1) == '/') {
          const std::string_view inner = open.back();
          if (!NameAt(q + 2, inner)) return kStop;
          p = SkipWhite(q + 2 + inner.size());
          if (At(p) != '>') return kStop;
          ++p;
          if (!openSpans_.empty() && openSpans_.back().depth == open.size() - 1) SpanEnd(p);
          open.pop_back();
          if (open.empty()) return p;
          continue;
        }
        // A name's first character: a start tag (Identify's first test).
        if (IsAlpha(At(q + 1)) || At(q + 1) == '_') {
          p = q;
          break;
        }
        const Node node = Identify(q);
        if (node == Node::kElement) {
          p = q;
          break;
        }
        p = Other(node, q);
        if (p == kStop) return kStop;
      }
    }
  }

  // At the end of a start tag at `depth` (0: top level) whose content, if
  // any, starts at `p`.
  void Probe(size_t depth, std::string_view name, bool content, size_t p) {
    if (depth == 0) {
      // Only the first top-level element of that name is looked in.
      if (probeParentSeen_) probeDone_ = true;
      probeParentSeen_ = name == probe_->parent;
      return;
    }
    if (depth != 1 || !probeParentSeen_ || name != probe_->child) return;
    probeDone_ = true;
    if (!content) return;
    const size_t q = PlainRun(p);
    if (q > p && q < t_.size() && At(q) == '<') probe_->text = t_.substr(p, q - p);
  }

  // At the end of a start tag at `depth` (0: top level) that began at
  // `begin`; its content, if any, starts at `p`.
  void SpanStart(size_t depth, std::string_view name, bool content, size_t begin, size_t p) {
    if (depth == 0) {
      inRoot_ = !rootSeen_ && name == spans_->root;
      if (inRoot_) {
        rootSeen_ = true;
        spans_->encoding = encoding_;
      }
      inContainer_ = false;
      return;
    }
    if (depth == 1) {
      inContainer_ = inRoot_ && name == spans_->container;
      if (inContainer_) ++group_;
      return;
    }
    if (!inContainer_ || !spans_->Wanted(name)) return;
    const size_t nameEnd = size_t(name.data() - t_.data()) + name.size();
    spans_->spans.push_back({begin, p, 0, group_, uint32_t(depth), uint32_t(nameEnd - begin)});
    if (content) openSpans_.push_back({spans_->spans.size() - 1, depth});
    else spans_->spans.back().skip = uint32_t(spans_->spans.size());
  }

  // The innermost open span's element ends just before `p`.
  void SpanEnd(size_t p) {
    XmlSpan& span = spans_->spans[openSpans_.back().index];
    span.end = p;
    span.skip = uint32_t(spans_->spans.size());
    openSpans_.pop_back();
  }

  // The end of the run from p of ASCII other than NUL, '&' and `end`, eight
  // bytes a step: each of them is one character that ends nothing.
  size_t QuietRun(size_t p, unsigned char end) const {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    const auto hasZero = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    const uint64_t amps = kOnes * '&', ends = kOnes * end;
    while (p < t_.size() && t_.size() - p >= 8) {
      uint64_t w;
      std::memcpy(&w, t_.data() + p, 8);
      const uint64_t stops = (w & kHigh) | hasZero(w) | hasZero(w ^ amps) | hasZero(w ^ ends);
      if (stops) {
        // The lowest flag is exact (a false one only stands above a true
        // one): in a little-endian word it is the first byte that stops.
        if constexpr (std::endian::native == std::endian::little) p += size_t(std::countr_zero(stops) >> 3);
        break;
      }
      p += 8;
    }
    return p;
  }

  // The end of the run of printable ASCII other than '&' and '<' from p,
  // sixteen bytes a step while none of them ends it.
  size_t PlainRun(size_t p) const {
    using Lanes = uint8_t __attribute__((vector_size(16)));
    while (t_.size() - p >= 16) {
      Lanes w;
      std::memcpy(&w, t_.data() + p, 16);
      // Every byte from 0x21 to 0x7E, and none of them '&' or '<'.
      const Lanes ok = Lanes(Lanes(w - 0x21) < 0x5E) & Lanes(w != '&') & Lanes(w != '<');
      uint64_t low, high;
      std::memcpy(&low, &ok, 8);
      std::memcpy(&high, reinterpret_cast<const char*>(&ok) + 8, 8);
      if ((low & high) != ~uint64_t(0)) break;
      p += 16;
    }
    while (p < t_.size() && At(p) > ' ' && At(p) < 0x7F && At(p) != '&' && At(p) != '<') ++p;
    return p;
  }

  // The parser's character classes, taken once per walk from the C library
  // as the parser takes them.
  // kName: a character a name goes on with; kText: one a text run stops at
  // (NUL, '&', not ASCII); kLt, kQuote, kApos: the ends of text runs.
  static constexpr uint8_t kWhite = 1, kAlpha = 2, kName = 8, kText = 16, kLt = 32, kQuote = 64, kApos = 128;
  struct Kinds {
    Kinds() {
      for (int c = 0; c < 256; ++c) {
        const bool alnum = c < 127 ? std::isalnum(c) != 0 : true;
        of[c] = uint8_t((std::isspace(c) || c == '\n' || c == '\r' ? kWhite : 0) |
                        (c < 127 ? (std::isalpha(c) ? kAlpha : 0) : kAlpha) |
                        (c != 0 && (alnum || c == '_' || c == '-' || c == '.' || c == ':') ? kName : 0) |
                        (c == 0 || c == '&' || c >= 0x80 ? kText : 0) | (c == '<' ? kLt : 0) | (c == '"' ? kQuote : 0) |
                        (c == '\'' ? kApos : 0));
      }
    }
    uint8_t of[256];
  };
  static uint8_t EndKind(unsigned char end) { return end == '<' ? kLt : end == '"' ? kQuote : end == '\'' ? kApos : 0; }

  std::string_view t_;
  const Kinds kinds_;
  TiXmlEncoding encoding_;
  int depthLimit_;
  int attributeLimit_;
  DeclaredEncoding declared_;
  XmlShape shape_;
  std::string_view declarationValue_;
  bool valueDecoded_ = false;
  std::string_view encodingValue_;
  bool encodingDecoded_ = false;
  bool hasEncoding_ = false;
  bool ambiguous_ = false;
  XmlTextProbe* probe_;
  XmlSpans* spans_;
  struct OpenSpan {
    size_t index, depth;
  };
  std::vector<OpenSpan> openSpans_;
  bool rootSeen_ = false, inRoot_ = false, inContainer_ = false;
  uint32_t group_ = uint32_t(-1);
  bool probeDone_ = false;
  bool probeParentSeen_ = false;
};

}  // namespace

XmlShape MeasureXmlShape(std::string_view text, int depthLimit, int attributeLimit, TiXmlEncoding encoding) {
  ShapeWalker first(text, encoding, depthLimit, attributeLimit, DeclaredEncoding::kDecide);
  XmlShape shape = first.Walk();
  if (first.ambiguous()) {
    const XmlShape other = ShapeWalker(text, encoding, depthLimit, attributeLimit, DeclaredEncoding::kLegacy).Walk();
    shape.depth = std::max(shape.depth, other.depth);
    shape.attributes = std::max(shape.attributes, other.attributes);
  }
  return shape;
}

namespace {

XmlShape Measure(std::string_view text, int depthLimit, int attributeLimit, XmlTextProbe& probe, XmlSpans* spans) {
  probe.text = std::string_view();
  if (spans) {
    spans->spans.clear();
    spans->complete = false;
  }
  ShapeWalker first(text, TIXML_ENCODING_UNKNOWN, depthLimit, attributeLimit, DeclaredEncoding::kDecide, &probe, spans);
  XmlShape shape = first.Walk();
  if (spans && (shape.depth > depthLimit || shape.attributes > attributeLimit)) spans->complete = false;
  if (first.ambiguous()) {
    // Where the parser's reading may differ from this walk's, nothing is found.
    probe.text = std::string_view();
    if (spans) {
      spans->spans.clear();
      spans->complete = false;
    }
    const XmlShape other =
        ShapeWalker(text, TIXML_ENCODING_UNKNOWN, depthLimit, attributeLimit, DeclaredEncoding::kLegacy).Walk();
    shape.depth = std::max(shape.depth, other.depth);
    shape.attributes = std::max(shape.attributes, other.attributes);
  }
  return shape;
}

}  // namespace

XmlShape MeasureXmlShape(std::string_view text, int depthLimit, int attributeLimit, XmlTextProbe& probe) {
  return Measure(text, depthLimit, attributeLimit, probe, nullptr);
}

XmlShape MeasureXmlShape(std::string_view text, int depthLimit, int attributeLimit, XmlTextProbe& probe,
                         XmlSpans& spans) {
  return Measure(text, depthLimit, attributeLimit, probe, &spans);
}
