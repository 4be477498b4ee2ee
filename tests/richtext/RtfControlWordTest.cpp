// Every control word the reader knows, read in the places where words act
// (running text, the font and colour tables, pictures, objects, fields, table
// rows, after "\*", as a Unicode fallback), each result written out as text and
// compared with what the reader gave when the table was made
// (fixtures/rtf/control_words.txt; VENDULE_WRITE_FIXTURE=1 writes it anew).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "platform/richtext/RtfReader.h"
#include "platform/text/Codec.h"
#include "support/RecordedFixture.h"

namespace {

// The recorded table follows this order within each place and is compared line by line, so adding,
// removing or moving a word that changes a result shifts the lines after it and the table has to
// be written anew. The last entries probe the edges of word matching: "fldrsltx" is "fldrslt" with
// one letter more, and the alphabet word is 33 letters long.
const std::string_view kControlWords[] = {
    "rtf",
    "ansi",
    "mac",
    "pc",
    "pca",
    "ansicpg",
    "deff",
    "uc",
    "u",
    "bin",
    "fonttbl",
    "colortbl",
    "field",
    "listtext",
    "pntext",
    "fldinst",
    "fldrslt",
    "pict",
    "object",
    "result",
    "shppict",
    "upr",
    "ud",
    "sscharaux",
    "f",
    "fcharset",
    "fnil",
    "froman",
    "fswiss",
    "fmodern",
    "fscript",
    "fdecor",
    "ftech",
    "fbidi",
    "fprq",
    "cpg",
    "red",
    "green",
    "blue",
    "plain",
    "b",
    "i",
    "ul",
    "ulnone",
    "strike",
    "striked",
    "v",
    "sub",
    "super",
    "nosupersub",
    "up",
    "dn",
    "fs",
    "cf",
    "cb",
    "highlight",
    "chcbpat",
    "sshlink",
    "pard",
    "ql",
    "qc",
    "qr",
    "qj",
    "qd",
    "li",
    "lin",
    "ri",
    "rin",
    "fi",
    "sb",
    "sa",
    "sl",
    "slmult",
    "intbl",
    "tx",
    "tb",
    "tqr",
    "tqc",
    "tqdec",
    "tldot",
    "tlhyph",
    "tlul",
    "tlth",
    "tleq",
    "tlmdot",
    "par",
    "sect",
    "page",
    "line",
    "tab",
    "cell",
    "nestcell",
    "row",
    "nestrow",
    "emdash",
    "endash",
    "emspace",
    "enspace",
    "qmspace",
    "bullet",
    "lquote",
    "rquote",
    "ldblquote",
    "rdblquote",
    "zwj",
    "zwnj",
    "ltrmark",
    "rtlmark",
    "trowd",
    "cellx",
    "clcbpat",
    "trgaph",
    "trleft",
    "clbrdrt",
    "clbrdrl",
    "clbrdrb",
    "clbrdrr",
    "brdrnone",
    "brdrnil",
    "brdrw",
    "brdrtbl",
    "trpaddl",
    "trpaddt",
    "trpaddr",
    "trpaddb",
    "clpadl",
    "clpadt",
    "clpadr",
    "clpadb",
    "picw",
    "pich",
    "picwgoal",
    "pichgoal",
    "picscalex",
    "picscaley",
    "pngblip",
    "jpegblip",
    "emfblip",
    "wmetafile",
    "dibitmap",
    "wbitmap",
    "macpict",
    "sswindow",
    "objw",
    "objh",
    "stylesheet",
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
    "listpicture",
    "ulwave",
    "uldb",
    "ulth",
    "ulc",
    "zzz",
    "pnlvlblt",
    "abcdefghijklmnopqrstuvwxyzabcdefg",
    "fldrsltx",
};

// Places a word is read in; "W" stands for the word.
struct WordPlace {
  // Starts each line of the table that belongs to this place.
  const char* name;
  // A digit or minus after "\W" becomes the parameter of the word put there: with "fs", "\W300" is
  // read as "\fs300" and "\W-2" as "\fs-2".
  const char* rtf;
};
// Most patterns use the word more than once, with and without a number, so that default and
// explicit parameters both leave a trace. "text" alone tries it with none, 1, 0, -2 and 300. The
// order of the places is also the order of the table.
const WordPlace kWordPlaces[] = {
    {"text", R"({\rtf1\ansi{\fonttbl{\f0 A;}{\f1 B;}}{\colortbl;\red1\green2\blue3;\red4\green5\blue6;})"
             R"(a\W b\W1 c\W0 d\W-2 e\'e9\par f\W300\tx700 g\par})"},
    {"fonttbl", R"({\rtf1{\fonttbl{\f0\W A;}{\f1\W1 B;}{\f2\W300 C;}{\f3\froman\fprq1\W D;}}\f1 \'e9\f2 \'e9})"},
    {"colortbl", R"({\rtf1{\colortbl;\W;\W77\blue1;\W300;}\cf1 a\cf2 b\cf3 c})"},
    {"pict", R"({\rtf1 a{\pict\W 0a}{\pict\W123 0B}{\pict\W-5 \W0 00}b})"},
    {"object", R"({\rtf1 a{\object\W350{\*\objdata 01}{\result{\pict\pngblip 00}}}b{\object\W20{\result c}}})"},
    {"star", R"({\rtf1 a{\*\W b}c})"},
    {"row", R"({\rtf1{\colortbl;\red1\green2\blue3;}\trowd\W1\trgaph10\clbrdrl\W\cellx100\clbrdrt\W30\cellx200)"
            R"(\W1\cellx300\W40\intbl a\cell b\cell\row})"},
    {"field", R"({\rtf1 a{\field\W{\*\fldinst X}{\fldrslt y}}{\field{\*\fldinst\W2 Y}{\fldrslt\W z}}c})"},
    {"fallback", R"({\rtf1\uc1 \u233\W x\u233\W5 y{\W2\u8364 ab}})"},
    {"marker", R"({\rtf1 {\listtext\W  1.\tab}A\par})"},
    {"group", R"({\rtf1 a{\W   2.\tab}b\par})"},
    {"reset",
     R"({\rtf1{\colortbl;\red1\green2\blue3;}\b\i\ul\strike\v\super\fs40\cf1\cb1\qr\li100\ri50\fi-20\sb10\sa20)"
     R"(\sl-300\slmult1\tqc\tldot\tx300\intbl a\W b\par c})"},
    {"upr", R"({\rtf1 {\upr{a\W b}{\*\ud{c\W d}}}})"},
};

std::string Utf8Of(std::u16string_view s) { return Utf16ToUtf8(s); }

// Font, size and colours are written only where they differ from a default CharFormat, and flags
// only when set, which keeps the lines short. A changed default therefore alters which values show
// up in the table.
void PutFormat(std::ostream& out, const CharFormat& f) {
  const CharFormat d;
  out << "{";
  if (f.font != d.font) out << "f" << f.font;
  if (f.halfPoints != d.halfPoints) out << " fs" << f.halfPoints;
  if (f.bold) out << " b";
  if (f.italic) out << " i";
  if (f.underline) out << " ul";
  if (f.strike) out << " strike";
  if (f.hidden) out << " v";
  if (f.linkStyle) out << " link";
  if (f.script != 0) out << " script" << f.script;
  if (f.color != d.color) out << " cf" << f.color;
  if (f.background != d.background) out << " cb" << f.background;
  out << "}";
}

// Unlike the character format, the measures are written even when they are zero. Alignment and tab
// kinds go out as the numbers of their enums, so reordering those enums changes the table.
void PutFormat(std::ostream& out, const ParaFormat& p) {
  out << "[a" << int(p.align) << " li" << p.leftIndent << " ri" << p.rightIndent << " fi" << p.firstIndent << " sb"
      << p.spaceBefore << " sa" << p.spaceAfter << " sl" << p.lineSpacing << (p.lineMultiple ? " mult" : "")
      << (p.inTable ? " intbl" : "");
  for (const TabStop& t : p.tabs) out << " tab" << t.position << "/" << int(t.kind) << "/" << int(t.leader);
  out << "]";
}

// Taking the array by reference keeps its length in the type: an array with other than four sides
// does not compile, and a plain pointer does not match.
void PutFormat(std::ostream& out, const int (&sides)[4]) {
  out << sides[0] << "," << sides[1] << "," << sides[2] << "," << sides[3];
}

// Two documents count as equal when this text is equal. A model field not written here can change
// without the test noticing, so a new field belongs here as well. The text holds no line break of
// its own, since the table keeps one result to a line.
std::string DumpDocument(const RichDocument& doc) {
  std::ostringstream out;
  out << "cp" << doc.codePage << " deff" << doc.defaultFont;
  for (const RichFont& f : doc.fonts)
    out << " font(" << Utf8Of(f.face) << " " << f.charset << " " << f.family << " " << f.pitch << " " << f.codePage
        << ")";
  for (const Paragraph& p : doc.paragraphs) {
    out << " P";
    PutFormat(out, p.format);
    out << "end" << int(p.end) << " row" << p.row;
    // The format of the mark is optional, so it is tested before it is dereferenced.
    if (p.mark) {
      out << " mark";
      PutFormat(out, *p.mark);
    }
    for (const Run& r : p.runs) {
      // The quotes make empty runs and blanks at either end visible: an empty run shows as R"".
      out << " R\"" << Utf8Of(r.text) << "\"";
      PutFormat(out, r.format);
      // Fields and objects are referred to by index and 0 is a valid one, so the test is for a
      // negative number, not for zero.
      if (r.field >= 0) out << "fld" << r.field;
      if (r.object >= 0) out << "obj" << r.object;
    }
  }
  for (const RichField& f : doc.fields) out << " field(" << Utf8Of(f.instruction) << " " << f.parent << ")";
  for (const EmbeddedObject& o : doc.objects) {
    out << " object(k" << int(o.kind) << " id" << o.id << " fmt" << int(o.format) << " mm" << o.mapMode << " "
        << o.width << "x" << o.height << " goal" << o.goalWidth << "x" << o.goalHeight << " scale" << o.scaleX << "x"
        << o.scaleY << " data";
    // Going through unsigned char keeps bytes from 0x80 up from turning negative and printing as
    // ffffff89. Hex stays set on a stream until changed, so dec is restored for the numbers that
    // follow. Bytes are not padded, hence the dot: 0x0a 0x0b gives "a.b.".
    for (unsigned char c : o.data) out << std::hex << int(c) << std::dec << ".";
    out << ")";
  }
  for (const TableRow& r : doc.rows) {
    out << " row(l" << r.left << " g" << r.gap << " pad";
    PutFormat(out, r.padding);
    for (const TableCell& c : r.cells) {
      out << " cell(r" << c.right << " sh" << c.shading << " b" << c.borders << " w";
      PutFormat(out, c.borderWidth);
      out << " pad";
      PutFormat(out, c.padding);
      out << ")";
    }
    out << ")";
  }
  return out.str();
}

// Puts the word in for every "\W" and copies the rest unchanged, so "b\W1 c" with "fs" becomes
// "b\fs1 c". A pattern cannot use a real control word that starts with a capital W.
std::string WithWord(std::string_view pattern, std::string_view word) {
  std::string rtf;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\' && i + 1 < pattern.size() && pattern[i + 1] == 'W') {
      rtf += '\\';
      rtf += word;
      // Steps over the W; the loop's own step passes the backslash.
      ++i;
    } else {
      rtf += pattern[i];
    }
  }
  return rtf;
}

// One line for each word and place where the word changes the result from
// that of a word the reader does not know.
std::string ReadEveryWord() {
  std::string table;
  for (const WordPlace& place : kWordPlaces) {
    // The baseline is read from the same pattern with a made-up word, so what the surrounding RTF
    // does by itself cancels out.
    const std::string unknown = DumpDocument(RtfReader::Read(WithWord(place.rtf, "qqunknownqq")));
    // The baseline gets a line too, marked "*". A change in how the pattern itself is read shows
    // there first.
    table += std::string(place.name) + " * " + unknown + "\n";
    for (std::string_view word : kControlWords) {
      const std::string got = DumpDocument(RtfReader::Read(WithWord(place.rtf, word)));
      // A word without a line is one that acts like an unknown word here. If it starts to act, a
      // line appears; if it stops, its line goes.
      if (got != unknown) table += std::string(place.name) + " " + std::string(word) + " " + got + "\n";
    }
  }
  return table;
}

TEST(RtfControlWords, EachWordReadsAsBefore) {
  const std::string path = std::string(VENDULE_FIXTURES) + "/rtf/control_words.txt";
  // Built before the fixture is opened, because the same call either reads the recorded text or
  // writes this one.
  const std::string table = ReadEveryWord();
  const testsupport::Recorded expected = testsupport::ReadRecorded(path, table);
  // A run that writes the table has nothing to compare with, so it is reported as skipped rather
  // than passed.
  if (expected.written) GTEST_SKIP() << "wrote " << path;
  ASSERT_TRUE(expected.found) << path;
  std::istringstream want(expected.text), got(table);
  std::string a, b;
  // After an inserted or dropped line the later ones no longer pair up and fail as well, so the
  // first failure is the one to read.
  for (int line = 1; std::getline(want, a); ++line) {
    ASSERT_TRUE(std::getline(got, b)) << "line " << line << " missing: " << a;
    EXPECT_EQ(b, a) << "line " << line;
  }
  // The loop ends with the recorded lines; one more read finds a surplus line in the new table.
  EXPECT_FALSE(std::getline(got, b)) << "line not in the table: " << b;
}

}  // namespace
