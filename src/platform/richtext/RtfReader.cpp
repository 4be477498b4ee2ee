#include "platform/richtext/RtfReader.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/text/Codec.h"
#include "platform/text/Utf16.h"

namespace {

constexpr size_t kMaxDepth = 256;  // deeper groups share their parent's state
constexpr size_t kMaxWordLength = 32;
constexpr size_t kMaxTabs = 32;
constexpr size_t kMaxCells = 64;
constexpr int kMaxFieldDepth = 8;     // deeper fields add their result to the enclosing one
constexpr int kMaxTwips = 0x100000;   // bound for lengths kept in the model
constexpr int kMaxPadding = 14400;    // ten inches of cell padding
constexpr int kMaxBorderWidth = 255;  // twips of a cell's border line

enum class Dest { Text, Skip, FontTable, ColorTable, FieldGroup, FieldInst, Picture, Object, Upr };

enum class Kw {
  // document
  Rtf,
  Ansi,
  Mac,
  Pc,
  Pca,
  AnsiCpg,
  Deff,
  Uc,
  U,
  Bin,
  // destinations
  FontTbl,
  ColorTbl,
  Field,
  FldInst,
  FldRslt,
  Pict,
  Object,
  Result,
  ShpPict,
  Upr,
  Ud,
  SsCharAux,
  // font table
  F,
  FCharset,
  FNil,
  FRoman,
  FSwiss,
  FModern,
  FScript,
  FDecor,
  FTech,
  FBidi,
  FPrq,
  Cpg,
  // colour table
  Red,
  Green,
  Blue,
  // character format
  Plain,
  B,
  I,
  Ul,
  UlNone,
  Strike,
  V,
  Sub,
  Super,
  NoSuperSub,
  Up,
  Dn,
  Fs,
  Cf,
  Cb,
  Highlight,
  SsHLink,
  // paragraph format
  Pard,
  Ql,
  Qc,
  Qr,
  Qj,
  Li,
  Ri,
  Fi,
  Sb,
  Sa,
  Sl,
  SlMult,
  InTbl,
  Tx,
  Tb,
  Tqr,
  Tqc,
  Tqdec,
  TlDot,
  TlHyph,
  TlUl,
  TlTh,
  TlEq,
  TlMDot,
  // special characters
  Par,
  Line,
  Tab,
  Cell,
  Row,
  EmDash,
  EnDash,
  EmSpace,
  EnSpace,
  QmSpace,
  Bullet,
  LQuote,
  RQuote,
  LDblQuote,
  RDblQuote,
  Zwj,
  Zwnj,
  LtrMark,
  RtlMark,
  // tables
  TRowD,
  CellX,
  ClCbPat,
  TrGaph,
  TrLeft,
  ClBrdrT,
  ClBrdrL,
  ClBrdrB,
  ClBrdrR,
  BrdrNone,
  BrdrW,
  TrPaddL,
  TrPaddT,
  TrPaddR,
  TrPaddB,
  ClPadL,
  ClPadT,
  ClPadR,
  ClPadB,
  // pictures and objects
  PicW,
  PicH,
  PicWGoal,
  PicHGoal,
  PicScaleX,
  PicScaleY,
  PngBlip,
  JpegBlip,
  EmfBlip,
  WMetafile,
  DiBitmap,
  WBitmap,
  MacPict,
  SsWindow,
  ObjW,
  ObjH,
  // a list item's marker as text ("1.", a bullet) before its paragraph
  MarkerText,
  // destinations whose text is not part of the document
  SkipDest,
};

const std::unordered_map<std::string_view, Kw>& Keywords() {
  static const std::unordered_map<std::string_view, Kw> map = [] {
    std::unordered_map<std::string_view, Kw> m = {
        {"rtf", Kw::Rtf},
        {"ansi", Kw::Ansi},
        {"mac", Kw::Mac},
        {"pc", Kw::Pc},
        {"pca", Kw::Pca},
        {"ansicpg", Kw::AnsiCpg},
        {"deff", Kw::Deff},
        {"uc", Kw::Uc},
        {"u", Kw::U},
        {"bin", Kw::Bin},
        {"fonttbl", Kw::FontTbl},
        {"colortbl", Kw::ColorTbl},
        {"field", Kw::Field},
        {"listtext", Kw::MarkerText},
        {"pntext", Kw::MarkerText},
        {"fldinst", Kw::FldInst},
        {"fldrslt", Kw::FldRslt},
        {"pict", Kw::Pict},
        {"object", Kw::Object},
        {"result", Kw::Result},
        {"shppict", Kw::ShpPict},
        {"upr", Kw::Upr},
        {"ud", Kw::Ud},
        {"sscharaux", Kw::SsCharAux},
        {"f", Kw::F},
        {"fcharset", Kw::FCharset},
        {"fnil", Kw::FNil},
        {"froman", Kw::FRoman},
        {"fswiss", Kw::FSwiss},
        {"fmodern", Kw::FModern},
        {"fscript", Kw::FScript},
        {"fdecor", Kw::FDecor},
        {"ftech", Kw::FTech},
        {"fbidi", Kw::FBidi},
        {"fprq", Kw::FPrq},
        {"cpg", Kw::Cpg},
        {"red", Kw::Red},
        {"green", Kw::Green},
        {"blue", Kw::Blue},
        {"plain", Kw::Plain},
        {"b", Kw::B},
        {"i", Kw::I},
        {"ul", Kw::Ul},
        {"ulnone", Kw::UlNone},
        {"strike", Kw::Strike},
        {"striked", Kw::Strike},
        {"v", Kw::V},
        {"sub", Kw::Sub},
        {"super", Kw::Super},
        {"nosupersub", Kw::NoSuperSub},
        {"up", Kw::Up},
        {"dn", Kw::Dn},
        {"fs", Kw::Fs},
        {"cf", Kw::Cf},
        {"cb", Kw::Cb},
        {"highlight", Kw::Highlight},
        {"chcbpat", Kw::Cb},
        {"sshlink", Kw::SsHLink},
        {"pard", Kw::Pard},
        {"ql", Kw::Ql},
        {"qc", Kw::Qc},
        {"qr", Kw::Qr},
        {"qj", Kw::Qj},
        {"qd", Kw::Qj},
        {"li", Kw::Li},
        {"lin", Kw::Li},
        {"ri", Kw::Ri},
        {"rin", Kw::Ri},
        {"fi", Kw::Fi},
        {"sb", Kw::Sb},
        {"sa", Kw::Sa},
        {"sl", Kw::Sl},
        {"slmult", Kw::SlMult},
        {"intbl", Kw::InTbl},
        {"tx", Kw::Tx},
        {"tb", Kw::Tb},
        {"tqr", Kw::Tqr},
        {"tqc", Kw::Tqc},
        {"tqdec", Kw::Tqdec},
        {"tldot", Kw::TlDot},
        {"tlhyph", Kw::TlHyph},
        {"tlul", Kw::TlUl},
        {"tlth", Kw::TlTh},
        {"tleq", Kw::TlEq},
        {"tlmdot", Kw::TlMDot},
        {"par", Kw::Par},
        {"sect", Kw::Par},
        {"page", Kw::Par},
        {"line", Kw::Line},
        {"tab", Kw::Tab},
        {"cell", Kw::Cell},
        {"nestcell", Kw::Cell},
        {"row", Kw::Row},
        {"nestrow", Kw::Row},
        {"emdash", Kw::EmDash},
        {"endash", Kw::EnDash},
        {"emspace", Kw::EmSpace},
        {"enspace", Kw::EnSpace},
        {"qmspace", Kw::QmSpace},
        {"bullet", Kw::Bullet},
        {"lquote", Kw::LQuote},
        {"rquote", Kw::RQuote},
        {"ldblquote", Kw::LDblQuote},
        {"rdblquote", Kw::RDblQuote},
        {"zwj", Kw::Zwj},
        {"zwnj", Kw::Zwnj},
        {"ltrmark", Kw::LtrMark},
        {"rtlmark", Kw::RtlMark},
        {"trowd", Kw::TRowD},
        {"cellx", Kw::CellX},
        {"clcbpat", Kw::ClCbPat},
        {"trgaph", Kw::TrGaph},
        {"trleft", Kw::TrLeft},
        {"clbrdrt", Kw::ClBrdrT},
        {"clbrdrl", Kw::ClBrdrL},
        {"clbrdrb", Kw::ClBrdrB},
        {"clbrdrr", Kw::ClBrdrR},
        {"brdrnone", Kw::BrdrNone},
        {"brdrnil", Kw::BrdrNone},
        {"brdrw", Kw::BrdrW},
        {"brdrtbl", Kw::BrdrNone},
        {"trpaddl", Kw::TrPaddL},
        {"trpaddt", Kw::TrPaddT},
        {"trpaddr", Kw::TrPaddR},
        {"trpaddb", Kw::TrPaddB},
        {"clpadl", Kw::ClPadL},
        {"clpadt", Kw::ClPadT},
        {"clpadr", Kw::ClPadR},
        {"clpadb", Kw::ClPadB},
        {"picw", Kw::PicW},
        {"pich", Kw::PicH},
        {"picwgoal", Kw::PicWGoal},
        {"pichgoal", Kw::PicHGoal},
        {"picscalex", Kw::PicScaleX},
        {"picscaley", Kw::PicScaleY},
        {"pngblip", Kw::PngBlip},
        {"jpegblip", Kw::JpegBlip},
        {"emfblip", Kw::EmfBlip},
        {"wmetafile", Kw::WMetafile},
        {"dibitmap", Kw::DiBitmap},
        {"wbitmap", Kw::WBitmap},
        {"macpict", Kw::MacPict},
        {"sswindow", Kw::SsWindow},
        {"objw", Kw::ObjW},
        {"objh", Kw::ObjH},
    };
    for (std::string_view w : {"stylesheet",
                               "info",
                               "header",
                               "headerl",
                               "headerr",
                               "headerf",
                               "footer",
                               "footerl",
                               "footerr",
                               "footerf",
                               "footnote",
                               "annotation",
                               "atnid",
                               "atnauthor",
                               "atnref",
                               "atndate",
                               "xe",
                               "tc",
                               "txe",
                               "rxe",
                               "pn",
                               "pnseclvl",
                               "pntxta",
                               "pntxtb",
                               "listtable",
                               "listoverridetable",
                               "revtbl",
                               "rsidtbl",
                               "filetbl",
                               "nonshppict",
                               "shpinst",
                               "shprslt",
                               "objdata",
                               "objclass",
                               "objname",
                               "objalias",
                               "objsect",
                               "objtime",
                               "template",
                               "author",
                               "title",
                               "subject",
                               "operator",
                               "keywords",
                               "comment",
                               "doccomm",
                               "creatim",
                               "revtim",
                               "printim",
                               "buptim",
                               "company",
                               "manager",
                               "category",
                               "fldtype",
                               "datafield",
                               "bkmkstart",
                               "bkmkend",
                               "generator",
                               "nonesttables",
                               "themedata",
                               "colorschememapping",
                               "latentstyles",
                               "datastore",
                               "xmlnstbl",
                               "pgdsctbl",
                               "picprop",
                               "blipuid",
                               "userprops",
                               "docvar",
                               "ftnsep",
                               "ftnsepc",
                               "ftncn",
                               "aftnsep",
                               "aftnsepc",
                               "aftncn",
                               "private",
                               "falt",
                               "panose",
                               "mmathPr",
                               "listpicture"})
      m.emplace(w, Kw::SkipDest);
    return m;
  }();
  return map;
}

// Words that begin a destination this reader understands; after "\*" any
// other word makes the group skipped.
bool IsHandledDestination(Kw k) {
  switch (k) {
    case Kw::FontTbl:
    case Kw::ColorTbl:
    case Kw::Field:
    case Kw::FldInst:
    case Kw::FldRslt:
    case Kw::Pict:
    case Kw::Object:
    case Kw::Result:
    case Kw::ShpPict:
    case Kw::Upr:
    case Kw::Ud:
    case Kw::SsCharAux:
    case Kw::SkipDest:
      return true;
    default:
      return false;
  }
}

struct State {
  Dest dest = Dest::Text;
  CharFormat chr;
  ParaFormat para;
  int uc = 1;
  int field = -1;       // field whose result receives text
  int fieldGroup = -1;  // the field of the enclosing \field group
  int picture = -1;     // object filled by a \pict group
  TabStop tab;          // kind and leader of the next tab stop
  bool star = false;    // "\*" seen
  bool fieldOwner = false;
  bool resultOwner = false;
  bool objectOwner = false;
  bool marker = false;  // in a list marker's group, before its first character
};

struct PendingObject {
  EmbeddedObject object;
  size_t objectRunsAtStart = 0;
};

int RtfClamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }
int Twips(int v) { return RtfClamp(v, -kMaxTwips, kMaxTwips); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the UTF-8 sequence at `p`, 0 when it is not a valid one.
size_t Utf8SequenceLength(std::string_view s, size_t p) {
  uint8_t b = uint8_t(s[p]);
  size_t len;
  uint8_t lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) len = 2;
  else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else return 0;
  if (p + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    uint8_t c = uint8_t(s[p + k]);
    if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return 0;
  }
  return len;
}

// True when the text has non-ASCII bytes and all of them form valid UTF-8.
bool IsUtf8Text(std::string_view s) {
  bool any = false;
  for (size_t p = 0; p < s.size();) {
    if (uint8_t(s[p]) < 0x80) {
      ++p;
      continue;
    }
    size_t len = Utf8SequenceLength(s, p);
    if (len == 0) return false;
    any = true;
    p += len;
  }
  return any;
}

// Unpaired surrogates become U+FFFD.
void MendSurrogates(std::u16string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const CodePoint c = CodePointAt(s, i);
    if (IsSurrogate(c.value)) s[i] = u'\uFFFD';
    i += c.units - 1;
  }
}

void TrimBlanks(std::u16string& s) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  s = s.substr(b, e - b);
}

class Parser {
 public:
  explicit Parser(std::string_view in) : in_(in), utf8Literals_(IsUtf8Text(in)) {
    size_t first = in.find_first_not_of(" \t\r\n");
    implicitOuter_ = first == std::string_view::npos || in[first] != '{';
  }

  RichDocument Parse() {
    while (pos_ < in_.size() && !done_) {
      char c = in_[pos_];
      if (c == '{') {
        ++pos_;
        PushGroup();
      } else if (c == '}') {
        ++pos_;
        PopGroup();
      } else if (c == '\\') {
        ++pos_;
        ControlToken();
      } else if (c == '\r' || c == '\n') {
        ++pos_;
      } else {
        LiteralByte();
      }
    }
    while (!done_ && (overflow_ > 0 || !stack_.empty())) PopGroup();
    if (!done_) FinishDocument();
    return std::move(doc_);
  }

 private:
  // ---- groups

  void PushGroup() {
    Flush();
    skip_ = 0;
    if (stack_.size() >= kMaxDepth) {
      ++overflow_;
      return;
    }
    stack_.push_back(st_);
    st_.star = false;
    st_.fieldOwner = false;
    st_.resultOwner = false;
    st_.objectOwner = false;
  }

  void PopGroup() {
    Flush();
    skip_ = 0;
    if (overflow_ > 0) {
      --overflow_;
      return;
    }
    if (stack_.empty()) {  // a '}' with no group open ends the text
      FinishDocument();
      return;
    }
    CloseGroup();
    if (stack_.size() == 1 && !implicitOuter_) {  // the outermost group ends the document
      FinishDocument();
      return;
    }
    st_ = stack_.back();
    stack_.pop_back();
  }

  void CloseGroup() {
    if (st_.dest == Dest::FontTable) FinishFontEntry();
    // A field with an empty result keeps its place as an empty run, in the
    // format of its result group (or of the field group without one).
    if (st_.resultOwner && st_.field >= 0) {
      FieldEnd& end = fieldEnds_[size_t(st_.field)];
      end.resultFormat = st_.chr;
      end.hasResult = true;
    }
    if (st_.fieldOwner && st_.fieldGroup >= 0) AddEmptyFieldRun(st_.fieldGroup);
    if (st_.objectOwner && !objects_.empty()) {
      PendingObject pending = std::move(objects_.back());
      objects_.pop_back();
      if (objectRuns_ == pending.objectRunsAtStart) {
        doc_.objects.push_back(std::move(pending.object));
        AddObjectRun(int(doc_.objects.size() - 1));
      }
    }
    if (st_.dest == Dest::Picture && hexNibble_ >= 0) hexNibble_ = -1;
  }

  void FinishDocument() {
    if (done_) return;
    Flush();
    FinishRun();
    // Fields whose groups never closed still get their place; inner ones
    // (later in the list) first, as their run holds their parents' too.
    for (size_t f = fieldEnds_.size(); f-- > 0;) {
      if (!fieldEnds_[f].used) AddEmptyFieldRun(int(f));
      MendSurrogates(doc_.fields[f].instruction);
      TrimBlanks(doc_.fields[f].instruction);
    }
    if (!para_.runs.empty() || doc_.paragraphs.empty()) {
      para_.format = st_.para;
      if (para_.runs.empty()) para_.mark = st_.chr;
      doc_.paragraphs.push_back(std::move(para_));
    }
    // Fonts are referred to by their number while reading, by index after.
    auto index = [&](int number) {
      auto it = fontIndex_.find(number);
      if (it != fontIndex_.end()) return it->second;
      it = fontIndex_.find(deff_);
      return it != fontIndex_.end() ? it->second : 0;
    };
    doc_.defaultFont = index(deff_);
    for (Paragraph& p : doc_.paragraphs) {
      if (p.mark) p.mark->font = index(p.mark->font);
      std::vector<Run> merged;
      for (Run& r : p.runs) {
        r.format.font = index(r.format.font);
        // Neighbours that now share font and everything else become one run.
        if (!merged.empty() && r.object < 0 && merged.back().object < 0 && !r.text.empty() &&
            !merged.back().text.empty() && merged.back().field == r.field && merged.back().format == r.format)
          merged.back().text += r.text;
        else merged.push_back(std::move(r));
      }
      p.runs = std::move(merged);
    }
    done_ = true;
  }

  // ---- tokens

  void ControlToken() {
    if (pos_ >= in_.size()) return;
    char c = in_[pos_];
    if (IsAlpha(c)) {
      size_t start = pos_;
      while (pos_ < in_.size() && IsAlpha(in_[pos_])) ++pos_;
      std::string_view word = in_.substr(start, std::min(pos_ - start, kMaxWordLength + 1));
      bool hasParam = false;
      bool negative = false;
      int64_t value = 0;
      if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && IsDigit(in_[pos_ + 1])) {
        negative = true;
        ++pos_;
      }
      while (pos_ < in_.size() && IsDigit(in_[pos_])) {
        hasParam = true;
        if (value <= INT32_MAX) value = value * 10 + (in_[pos_] - '0');
        ++pos_;
      }
      if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
      if (negative) value = -value;
      int param = int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
      Word(word, hasParam, param);
      return;
    }
    ++pos_;
    if (c == '\'') {
      int hi = pos_ < in_.size() ? HexValue(in_[pos_]) : -1;
      if (hi < 0) return;
      ++pos_;
      int lo = pos_ < in_.size() ? HexValue(in_[pos_]) : -1;
      if (lo < 0) return;  // a truncated escape gives nothing
      ++pos_;
      if (Skipping()) return;
      AddByte(char(hi * 16 + lo));
      return;
    }
    if (c == '*') {
      st_.star = true;
      return;
    }
    if (Skipping()) return;
    switch (c) {
      case '\\':
      case '{':
      case '}':
        AddByte(c);
        break;
      case '~':
        Emit(u"\u00A0");
        break;
      case '-':
        Emit(u"\u00AD");
        break;
      case '_':
        Emit(u"\u2011");
        break;
      case '\t':
        Emit(u"\t");
        break;
      case '\r':
      case '\n':
        Flush();
        if (st_.dest == Dest::Text) EndParagraph(ParaEnd::Paragraph);
        break;
      default:
        break;
    }
  }

  void LiteralByte() {
    char c = in_[pos_];
    if (utf8Literals_ && uint8_t(c) >= 0x80) {
      size_t len = Utf8SequenceLength(in_, pos_);
      if (len == 0) len = 1;  // cannot happen for valid input
      std::string_view seq = in_.substr(pos_, len);
      pos_ += len;
      if (Skipping()) return;
      Flush();
      Emit(Utf8ToUtf16(seq));
      return;
    }
    ++pos_;
    if (Skipping()) return;
    if (st_.dest == Dest::Picture) {
      int v = HexValue(c);
      if (v < 0 || st_.picture < 0) return;
      if (hexNibble_ < 0) {
        hexNibble_ = v;
      } else {
        doc_.objects[size_t(st_.picture)].data += char(hexNibble_ * 16 + v);
        hexNibble_ = -1;
      }
      return;
    }
    if (c == ';' && (st_.dest == Dest::FontTable || st_.dest == Dest::ColorTable)) {
      Flush();
      if (st_.dest == Dest::FontTable) FinishFontEntry();
      else FinishColor();
      return;
    }
    if (c == '\t') {
      Emit(u"\t");
      return;
    }
    if (uint8_t(c) < 0x20) return;
    AddByte(c);
  }

  // Fallback characters after \u are skipped one token at a time.
  bool Skipping() {
    if (skip_ <= 0) return false;
    --skip_;
    return true;
  }

  // ---- text

  uint32_t CurrentCodePage() const {
    if (st_.dest == Dest::FontTable) {
      if (fontOpen_) {
        if (font_.codePage > 0) return uint32_t(font_.codePage);
        if (uint32_t cp = RichDocument::CharsetCodePage(font_.charset)) return cp;
      }
      return doc_.codePage;
    }
    auto it = fontIndex_.find(st_.chr.font);
    if (it != fontIndex_.end()) {
      const RichFont& f = doc_.fonts[size_t(it->second)];
      if (f.codePage > 0) return uint32_t(f.codePage);
      if (uint32_t cp = RichDocument::CharsetCodePage(f.charset)) return cp;
    }
    return doc_.codePage;
  }

  void AddByte(char b) {
    uint32_t cp = CurrentCodePage();
    if (!bytes_.empty() && cp != bytesCodePage_) Flush();
    bytesCodePage_ = cp;
    bytes_ += b;
  }

  void Flush() {
    if (bytes_.empty()) return;
    // ASCII reads the same in every code page the reader meets.
    bool ascii = std::all_of(bytes_.begin(), bytes_.end(), [](char b) { return uint8_t(b) < 0x80; });
    std::u16string text =
        ascii ? std::u16string(bytes_.begin(), bytes_.end()) : CodePageToUtf16(bytesCodePage_, bytes_);
    bytes_.clear();
    Emit(text);
  }

  void Emit(std::u16string_view text) {
    if (st_.marker && st_.dest == Dest::Text) {
      // Word processors place a list's marker at the item's indent from the
      // list's own definition; blanks that a writer puts before the marker
      // text it keeps for other readers would move it right.
      const size_t start = text.find_first_not_of(u' ');
      text = start == std::u16string_view::npos ? std::u16string_view() : text.substr(start);
      if (!text.empty()) st_.marker = false;
    }
    if (text.empty()) return;
    if (!bytes_.empty()) Flush();  // keeps the order of bytes and characters
    switch (st_.dest) {
      case Dest::Text:
        pendingObjectId_ = -1;
        if (runOpen_ && (runFormat_ != st_.chr || runField_ != st_.field)) FinishRun();
        if (!runOpen_) {
          runOpen_ = true;
          runFormat_ = st_.chr;
          runField_ = st_.field;
        }
        runText_ += text;
        break;
      case Dest::FontTable:
        if (fontOpen_) fontName_ += text;
        break;
      case Dest::FieldInst:
        if (st_.fieldGroup >= 0) doc_.fields[size_t(st_.fieldGroup)].instruction += text;
        break;
      default:
        break;
    }
  }

  void MarkFieldUsed(int field) {
    for (int f = field; f >= 0 && !fieldEnds_[size_t(f)].used; f = doc_.fields[size_t(f)].parent)
      fieldEnds_[size_t(f)].used = true;
  }

  void FinishRun() {
    if (!runOpen_) return;
    runOpen_ = false;
    if (runText_.empty()) return;
    MendSurrogates(runText_);
    Run run;
    run.text = std::move(runText_);
    run.format = runFormat_;
    run.field = runField_;
    runText_.clear();
    if (run.field >= 0) MarkFieldUsed(run.field);
    para_.runs.push_back(std::move(run));
  }

  void AddEmptyFieldRun(int field) {
    FinishRun();
    const FieldEnd& end = fieldEnds_[size_t(field)];
    if (end.used) return;
    Run run;
    run.format = end.hasResult ? end.resultFormat : st_.chr;
    run.field = field;
    para_.runs.push_back(std::move(run));
    MarkFieldUsed(field);
  }

  void AddObjectRun(int object) {
    FinishRun();
    Run run;
    run.text = std::u16string(1, kObjectChar);
    run.format = st_.chr;
    run.field = st_.field;
    run.object = object;
    if (run.field >= 0) MarkFieldUsed(run.field);
    para_.runs.push_back(std::move(run));
    ++objectRuns_;
  }

  void EndParagraph(ParaEnd end) {
    FinishRun();
    para_.format = st_.para;
    if (end == ParaEnd::Cell || end == ParaEnd::Row) para_.format.inTable = true;
    para_.end = end;
    if (para_.runs.empty()) para_.mark = st_.chr;
    doc_.paragraphs.push_back(std::move(para_));
    para_ = Paragraph();
    if (!doc_.paragraphs.back().format.inTable) rowStart_ = doc_.paragraphs.size();
  }

  void EndRow() {
    FinishRun();
    bool cellBefore = !doc_.paragraphs.empty() && doc_.paragraphs.back().end == ParaEnd::Cell;
    if (para_.runs.empty()) {
      if (!cellBefore) return;  // a row without cells
      doc_.paragraphs.back().end = ParaEnd::Row;
    } else {
      EndParagraph(ParaEnd::Row);
    }
    // Rows that repeat the previous definition share it.
    if (doc_.rows.empty() || !(doc_.rows.back() == rowDef_)) doc_.rows.push_back(rowDef_);
    int index = int(doc_.rows.size() - 1);
    for (size_t i = rowStart_; i < doc_.paragraphs.size(); ++i) doc_.paragraphs[i].row = index;
    rowStart_ = doc_.paragraphs.size();
  }

  // ---- tables of fonts and colours

  void FinishFontEntry() {
    if (!fontOpen_) return;
    fontOpen_ = false;
    MendSurrogates(fontName_);
    TrimBlanks(fontName_);
    font_.face = std::move(fontName_);
    fontName_.clear();
    auto it = fontIndex_.find(fontNumber_);
    if (it != fontIndex_.end()) {
      doc_.fonts[size_t(it->second)] = font_;
    } else {
      doc_.fonts.push_back(font_);
      fontIndex_[fontNumber_] = int(doc_.fonts.size() - 1);
    }
  }

  void FinishColor() {
    colors_.push_back(colorSet_ ? RGB(red_, green_, blue_) : kNoColor);
    red_ = green_ = blue_ = 0;
    colorSet_ = false;
  }

  COLORREF Color(int index) const {
    return index >= 0 && size_t(index) < colors_.size() ? colors_[size_t(index)] : kNoColor;
  }

  // ---- control words

  void Word(std::string_view word, bool hasParam, int param) {
    Flush();
    const auto& map = Keywords();
    auto it = word.size() <= kMaxWordLength ? map.find(word) : map.end();
    bool known = it != map.end();
    Kw kw = known ? it->second : Kw::SkipDest;
    if (kw == Kw::Bin && known) {  // its data is never read as RTF
      Binary(hasParam ? param : 0);
      return;
    }
    if (st_.star) {
      st_.star = false;
      if (!known || !IsHandledDestination(kw)) {
        st_.dest = Dest::Skip;
        return;
      }
    }
    if (!known) {
      if (word.size() > 2 && word.substr(0, 2) == "ul" && word != "ulc") kw = Kw::Ul;  // underline kinds
      else {
        Skipping();
        return;
      }
    }
    if (st_.dest == Dest::Skip) return;
    if (Skipping()) return;
    bool on = !hasParam || param != 0;
    switch (kw) {
      // document
      case Kw::Rtf:
      case Kw::Ansi:
        break;
      case Kw::Mac:
        if (!ansiCpgSet_) doc_.codePage = 10000;
        break;
      case Kw::Pc:
        if (!ansiCpgSet_) doc_.codePage = 437;
        break;
      case Kw::Pca:
        if (!ansiCpgSet_) doc_.codePage = 850;
        break;
      case Kw::AnsiCpg:
        if (hasParam && param > 0) {
          doc_.codePage = uint32_t(param);
          ansiCpgSet_ = true;
        }
        break;
      case Kw::Deff:
        if (hasParam) {
          deff_ = param;
          if (stack_.size() <= 1) st_.chr.font = param;
        }
        break;
      case Kw::Uc:
        if (hasParam) st_.uc = RtfClamp(param, 0, 16);
        break;
      case Kw::U:
        Unicode(hasParam, param);
        break;

      // destinations
      case Kw::FontTbl:
        st_.dest = Dest::FontTable;
        break;
      case Kw::ColorTbl:
        st_.dest = Dest::ColorTable;
        colors_.clear();
        break;
      case Kw::Field:
        if (st_.dest != Dest::Text) break;  // fields inside instructions add their result text
        st_.dest = Dest::FieldGroup;
        if (st_.field >= 0 && fieldEnds_[size_t(st_.field)].depth >= kMaxFieldDepth) {
          st_.fieldGroup = -1;
          break;
        }
        doc_.fields.push_back(RichField{std::u16string(), st_.field});
        fieldEnds_.emplace_back();
        fieldEnds_.back().depth = st_.field >= 0 ? fieldEnds_[size_t(st_.field)].depth + 1 : 1;
        st_.fieldGroup = int(doc_.fields.size() - 1);
        st_.fieldOwner = true;
        break;
      case Kw::FldInst:
        if (st_.dest == Dest::FieldGroup) st_.dest = Dest::FieldInst;
        else if (st_.dest == Dest::FieldInst) st_.dest = Dest::Skip;
        else st_.dest = Dest::Skip;
        break;
      case Kw::FldRslt:
        if (st_.dest == Dest::FieldGroup) {
          st_.dest = Dest::Text;
          if (st_.fieldGroup >= 0) {
            st_.field = st_.fieldGroup;
            st_.resultOwner = true;
          }
        }
        break;
      case Kw::Pict:
        StartPicture();
        break;
      case Kw::Object:
        if (st_.dest != Dest::Text) {
          st_.dest = Dest::Skip;
          break;
        }
        st_.dest = Dest::Object;
        st_.objectOwner = true;
        objects_.push_back(PendingObject{EmbeddedObject{}, objectRuns_});
        objects_.back().object.kind = ObjectKind::Embedded;
        objects_.back().object.id = pendingObjectId_;
        pendingObjectId_ = -1;
        break;
      case Kw::Result:
        if (st_.dest == Dest::Object) st_.dest = Dest::Text;
        break;
      case Kw::ShpPict:
        break;  // its picture is read as text content
      case Kw::Upr:
        if (st_.dest == Dest::Text) st_.dest = Dest::Upr;
        break;
      case Kw::Ud:
        if (st_.dest == Dest::Upr) st_.dest = Dest::Text;
        break;
      case Kw::SsCharAux:
        if (hasParam) pendingObjectId_ = param >= 0 ? param : -1;
        break;  // negative: none
      case Kw::SkipDest:
        st_.dest = Dest::Skip;
        break;

      // font table
      case Kw::F:
        if (st_.dest == Dest::FontTable) {
          FinishFontEntry();
          fontOpen_ = true;
          fontNumber_ = hasParam ? param : 0;
          font_ = RichFont();
          fontName_.clear();
        } else if (hasParam) {
          st_.chr.font = param;
        }
        break;
      case Kw::FCharset:
        if (fontOpen_ && hasParam) font_.charset = RtfClamp(param, 0, 255);
        break;
      case Kw::FNil:
        if (fontOpen_) font_.family = 0;
        break;
      case Kw::FRoman:
        if (fontOpen_) font_.family = 1;
        break;
      case Kw::FSwiss:
        if (fontOpen_) font_.family = 2;
        break;
      case Kw::FModern:
        if (fontOpen_) font_.family = 3;
        break;
      case Kw::FScript:
        if (fontOpen_) font_.family = 4;
        break;
      case Kw::FDecor:
        if (fontOpen_) font_.family = 5;
        break;
      case Kw::FTech:
        if (fontOpen_) font_.family = 6;
        break;
      case Kw::FBidi:
        if (fontOpen_) font_.family = 7;
        break;
      case Kw::FPrq:
        if (fontOpen_ && hasParam) font_.pitch = RtfClamp(param, 0, 2);
        break;
      case Kw::Cpg:
        if (fontOpen_ && hasParam) font_.codePage = RtfClamp(param, 0, 65535);
        break;

      // colour table
      case Kw::Red:
      case Kw::Green:
      case Kw::Blue:
        if (st_.dest == Dest::ColorTable) {
          int v = hasParam ? RtfClamp(param, 0, 255) : 0;
          (kw == Kw::Red ? red_ : kw == Kw::Green ? green_ : blue_) = v;
          colorSet_ = true;
        }
        break;

      // character format
      case Kw::Plain:
        st_.chr = CharFormat();
        st_.chr.font = deff_;
        break;
      case Kw::B:
        st_.chr.bold = on;
        break;
      case Kw::I:
        st_.chr.italic = on;
        break;
      case Kw::Ul:
        st_.chr.underline = on;
        break;
      case Kw::UlNone:
        st_.chr.underline = false;
        break;
      case Kw::Strike:
        st_.chr.strike = on;
        break;
      case Kw::V:
        st_.chr.hidden = on;
        break;
      case Kw::SsHLink:
        st_.chr.linkStyle = on;
        break;
      case Kw::Sub:
        st_.chr.script = -1;
        break;
      case Kw::Super:
        st_.chr.script = 1;
        break;
      case Kw::NoSuperSub:
        st_.chr.script = 0;
        break;
      case Kw::Up:
        st_.chr.script = (!hasParam || param > 0) ? 1 : 0;
        break;
      case Kw::Dn:
        st_.chr.script = (!hasParam || param > 0) ? -1 : 0;
        break;
      case Kw::Fs:
        st_.chr.halfPoints = hasParam ? RtfClamp(param, 2, 3276) : 24;
        break;
      case Kw::Cf:
        st_.chr.color = Color(hasParam ? param : 0);
        break;
      case Kw::Cb:
      case Kw::Highlight:
        st_.chr.background = Color(hasParam ? param : 0);
        break;

      // paragraph format
      case Kw::Pard:
        st_.para = ParaFormat();
        st_.tab = TabStop();
        break;
      case Kw::Ql:
        st_.para.align = ParaAlign::Left;
        break;
      case Kw::Qc:
        st_.para.align = ParaAlign::Center;
        break;
      case Kw::Qr:
        st_.para.align = ParaAlign::Right;
        break;
      case Kw::Qj:
        st_.para.align = ParaAlign::Justify;
        break;
      case Kw::Li:
        st_.para.leftIndent = Twips(param);
        break;
      case Kw::Ri:
        st_.para.rightIndent = Twips(param);
        break;
      case Kw::Fi:
        st_.para.firstIndent = Twips(param);
        break;
      case Kw::Sb:
        st_.para.spaceBefore = Twips(param);
        break;
      case Kw::Sa:
        st_.para.spaceAfter = Twips(param);
        break;
      case Kw::Sl:
        st_.para.lineSpacing = hasParam ? Twips(param) : 0;
        break;
      case Kw::SlMult:
        st_.para.lineMultiple = on;
        break;
      case Kw::InTbl:
        st_.para.inTable = true;
        break;
      case Kw::Tqr:
        st_.tab.kind = TabStop::Kind::Right;
        break;
      case Kw::Tqc:
        st_.tab.kind = TabStop::Kind::Center;
        break;
      case Kw::Tqdec:
        st_.tab.kind = TabStop::Kind::Decimal;
        break;
      case Kw::TlDot:
        st_.tab.leader = TabStop::Leader::Dots;
        break;
      case Kw::TlHyph:
        st_.tab.leader = TabStop::Leader::Hyphens;
        break;
      case Kw::TlUl:
        st_.tab.leader = TabStop::Leader::Underline;
        break;
      case Kw::TlTh:
        st_.tab.leader = TabStop::Leader::ThickLine;
        break;
      case Kw::TlEq:
        st_.tab.leader = TabStop::Leader::Equals;
        break;
      case Kw::TlMDot:
        st_.tab.leader = TabStop::Leader::MiddleDots;
        break;
      case Kw::Tx:
      case Kw::Tb: {
        TabStop tab = st_.tab;
        if (kw == Kw::Tb) tab.kind = TabStop::Kind::Bar;
        tab.position = Twips(param);
        st_.tab = TabStop();
        auto& tabs = st_.para.tabs;
        auto at = std::lower_bound(tabs.begin(), tabs.end(), tab.position,
                                   [](const TabStop& t, int p) { return t.position < p; });
        if (at != tabs.end() && at->position == tab.position) *at = tab;
        else if (tabs.size() < kMaxTabs) tabs.insert(at, tab);
        break;
      }

      // special characters
      case Kw::Par:
        if (st_.dest == Dest::Text) EndParagraph(ParaEnd::Paragraph);
        break;
      case Kw::Cell:
        if (st_.dest == Dest::Text) EndParagraph(ParaEnd::Cell);
        break;
      case Kw::Row:
        if (st_.dest == Dest::Text) EndRow();
        break;
      case Kw::Line:
        Emit(std::u16string(1, kLineBreak));
        break;
      case Kw::Tab:
        Emit(u"\t");
        break;
      case Kw::EmDash:
        Emit(u"\u2014");
        break;
      case Kw::EnDash:
        Emit(u"\u2013");
        break;
      case Kw::EmSpace:
        Emit(u"\u2003");
        break;
      case Kw::EnSpace:
        Emit(u"\u2002");
        break;
      case Kw::QmSpace:
        Emit(u"\u2005");
        break;
      case Kw::Bullet:
        Emit(u"\u2022");
        break;
      case Kw::LQuote:
        Emit(u"\u2018");
        break;
      case Kw::RQuote:
        Emit(u"\u2019");
        break;
      case Kw::LDblQuote:
        Emit(u"\u201C");
        break;
      case Kw::RDblQuote:
        Emit(u"\u201D");
        break;
      case Kw::Zwj:
        Emit(u"\u200D");
        break;
      case Kw::Zwnj:
        Emit(u"\u200C");
        break;
      case Kw::LtrMark:
        Emit(u"\u200E");
        break;
      case Kw::RtlMark:
        Emit(u"\u200F");
        break;

      // tables
      case Kw::TRowD:
        rowDef_ = TableRow();
        cell_ = TableCell();
        borderSide_ = 0;
        break;
      case Kw::CellX:
        cell_.right = Twips(param);
        if (rowDef_.cells.size() < kMaxCells) rowDef_.cells.push_back(cell_);
        cell_ = TableCell();
        borderSide_ = 0;
        break;
      // A side's line: its keyword, then the line's kind ("none" takes it away).
      case Kw::ClBrdrT:
        cell_.borders |= borderSide_ = 1 << kCellTop;
        break;
      case Kw::ClBrdrL:
        cell_.borders |= borderSide_ = 1 << kCellLeft;
        break;
      case Kw::ClBrdrB:
        cell_.borders |= borderSide_ = 1 << kCellBottom;
        break;
      case Kw::ClBrdrR:
        cell_.borders |= borderSide_ = 1 << kCellRight;
        break;
      case Kw::MarkerText:
        st_.marker = true;
        break;
      case Kw::BrdrNone:
        cell_.borders &= ~borderSide_;
        break;
      case Kw::BrdrW:
        for (int side = 0; side < 4; ++side)
          if (borderSide_ & (1 << side)) cell_.borderWidth[side] = RtfClamp(param, 0, kMaxBorderWidth);
        break;
      case Kw::TrPaddL:
        rowDef_.padding[kCellLeft] = RtfClamp(param, 0, kMaxPadding);
        break;
      case Kw::TrPaddT:
        rowDef_.padding[kCellTop] = RtfClamp(param, 0, kMaxPadding);
        break;
      case Kw::TrPaddR:
        rowDef_.padding[kCellRight] = RtfClamp(param, 0, kMaxPadding);
        break;
      case Kw::TrPaddB:
        rowDef_.padding[kCellBottom] = RtfClamp(param, 0, kMaxPadding);
        break;
      // Word processors write a cell's top padding as "left" and its left
      // padding as "top"; they are read as they mean it.
      case Kw::ClPadL:
        cell_.padding[kCellTop] = RtfClamp(param, 0, kMaxPadding);
        break;
      case Kw::ClPadT:
        cell_.padding[kCellLeft] = RtfClamp(param, 0, kMaxPadding);
        break;
      case Kw::ClPadR:
        cell_.padding[kCellRight] = RtfClamp(param, 0, kMaxPadding);
        break;
      case Kw::ClPadB:
        cell_.padding[kCellBottom] = RtfClamp(param, 0, kMaxPadding);
        break;
      case Kw::ClCbPat:
        cell_.shading = Color(param);
        break;
      case Kw::TrGaph:
        rowDef_.gap = Twips(param);
        break;
      case Kw::TrLeft:
        rowDef_.left = Twips(param);
        break;

      // pictures and objects
      case Kw::ObjW:
      case Kw::ObjH:
        if (st_.dest == Dest::Object && !objects_.empty()) {
          EmbeddedObject& o = objects_.back().object;
          (kw == Kw::ObjW ? o.goalWidth : o.goalHeight) = RtfClamp(param, 0, kMaxTwips);
        }
        break;
      default:
        if (st_.dest == Dest::Picture && st_.picture >= 0) PictureWord(kw, hasParam, param);
        break;
    }
  }

  void PictureWord(Kw kw, bool hasParam, int param) {
    EmbeddedObject& o = doc_.objects[size_t(st_.picture)];
    int size = RtfClamp(param, 0, kMaxTwips);
    switch (kw) {
      case Kw::PicW:
        o.width = size;
        break;
      case Kw::PicH:
        o.height = size;
        break;
      case Kw::PicWGoal:
        o.goalWidth = size;
        break;
      case Kw::PicHGoal:
        o.goalHeight = size;
        break;
      case Kw::PicScaleX:
        o.scaleX = hasParam ? RtfClamp(param, 1, 10000) : 100;
        break;
      case Kw::PicScaleY:
        o.scaleY = hasParam ? RtfClamp(param, 1, 10000) : 100;
        break;
      case Kw::PngBlip:
        o.format = PictureFormat::Png;
        break;
      case Kw::JpegBlip:
        o.format = PictureFormat::Jpeg;
        break;
      case Kw::EmfBlip:
        o.format = PictureFormat::Emf;
        break;
      case Kw::WMetafile:
        o.format = PictureFormat::Wmf;
        o.mapMode = hasParam ? RtfClamp(param, 0, 8) : 0;
        break;
      case Kw::DiBitmap:
        o.format = PictureFormat::Dib;
        break;
      case Kw::WBitmap:
        o.format = PictureFormat::Bitmap;
        break;
      case Kw::MacPict:
        o.format = PictureFormat::Mac;
        break;
      case Kw::SsWindow:
        o.kind = ObjectKind::Window;
        break;
      default:
        break;
    }
  }

  void StartPicture() {
    if (st_.dest != Dest::Text) {
      st_.dest = Dest::Skip;
      return;
    }
    EmbeddedObject o;
    o.id = pendingObjectId_;
    pendingObjectId_ = -1;
    doc_.objects.push_back(std::move(o));
    int index = int(doc_.objects.size() - 1);
    AddObjectRun(index);
    st_.dest = Dest::Picture;
    st_.picture = index;
    hexNibble_ = -1;
  }

  void Unicode(bool hasParam, int param) {
    if (!hasParam) return;
    char16_t c = char16_t(uint32_t(param) & 0xFFFF);  // negative values count from 65536
    if (c != 0) Emit(std::u16string_view(&c, 1));
    skip_ = st_.uc;
  }

  void Binary(int count) {
    size_t n = count > 0 ? std::min(size_t(count), in_.size() - pos_) : 0;
    std::string_view data = in_.substr(pos_, n);
    pos_ += n;
    if (Skipping()) return;
    if (st_.dest == Dest::Picture && st_.picture >= 0) doc_.objects[size_t(st_.picture)].data += data;
  }

  std::string_view in_;
  size_t pos_ = 0;
  bool utf8Literals_ = false;
  bool implicitOuter_ = false;  // text that does not begin with a group
  bool done_ = false;
  RichDocument doc_;

  State st_;
  std::vector<State> stack_;
  size_t overflow_ = 0;
  int skip_ = 0;

  std::string bytes_;  // 8-bit text not yet decoded
  uint32_t bytesCodePage_ = 0;

  Paragraph para_;
  bool runOpen_ = false;
  std::u16string runText_;
  CharFormat runFormat_;
  int runField_ = -1;
  struct FieldEnd {
    bool used = false;       // some run holds (part of) the result
    bool hasResult = false;  // a result group was read
    int depth = 1;           // 1 for a field that is in no other field's result
    CharFormat resultFormat;
  };
  std::vector<FieldEnd> fieldEnds_;

  int deff_ = 0;
  bool ansiCpgSet_ = false;
  std::unordered_map<int, int> fontIndex_;  // font number -> index
  bool fontOpen_ = false;
  int fontNumber_ = 0;
  RichFont font_;
  std::u16string fontName_;

  std::vector<COLORREF> colors_;
  int red_ = 0, green_ = 0, blue_ = 0;
  bool colorSet_ = false;

  TableRow rowDef_;
  TableCell cell_;      // the cell being defined
  int borderSide_ = 0;  // bit of the side whose line is being defined
  size_t rowStart_ = 0;

  int pendingObjectId_ = -1;
  std::vector<PendingObject> objects_;
  size_t objectRuns_ = 0;
  int hexNibble_ = -1;
};

}  // namespace

bool RtfReader::IsRtf(std::string_view bytes) { return bytes.size() > 5 && bytes.substr(0, 5) == "{\\rtf"; }

RichDocument RtfReader::Read(std::string_view rtf) { return Parser(rtf).Parse(); }
