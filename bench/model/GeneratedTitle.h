// Title XML of any size for load benchmarks and scaling tests: chapters of
// pages with text, images, buttons and actions that refer to other objects
// by id, a test per chapter with a question and its automatic variable, and
// conditions on variables. Optionally the body is enciphered as a protected
// title's is.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "common/Crypto.h"
#include "model/TitleData.h"

namespace generated {

// Units: every page in an assignable unit of its own under the title.
enum class Shape { kChapters, kFlat, kDeep, kUnits };

struct TitleSpec {
  int objects = 10000;  // about this many objects in the tree
  Shape shape = Shape::kChapters;
  std::string picture = "picture.png";  // the file every resource names
  std::string password;                 // not empty: a protected title
};

inline std::string Possize(int x, int y, int cx, int cy) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer,
                "<possize><point><x>%d</x><y>%d</y></point><size><cx>%d</cx><cy>%d</cy></size></possize>", x, y, cx,
                cy);
  return buffer;
}

inline std::string Hex(const std::vector<BYTE>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2 + 4);
  for (BYTE b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out + "xx08";
}

// Enciphered as for a title XML file, whose password keys the cipher by its
// UTF-16 bytes.
inline std::string Encipher(const std::string& plain, const std::string& password) {
  const bool wasUnicode = SetUnicodeTitle(true);
  CCrypto crypto;
  crypto.SetKey(WString::FromUtf8(password));
  SetUnicodeTitle(wasUnicode);
  std::vector<BYTE> out;
  crypto.Encrypt(reinterpret_cast<const BYTE*>(plain.data()), plain.size(), out);
  return Hex(out);
}

// The resources, variables and objects: the part a protected title keeps
// enciphered.
inline std::string TitleBody(const TitleSpec& spec) {
  constexpr int kResources = 100;
  constexpr int kVariables = 50;
  constexpr int kPerPage = 20;  // objects on a page, the page included
  const int pages = spec.objects / kPerPage + 1;
  const bool grouped = spec.shape == Shape::kChapters || spec.shape == Shape::kUnits;
  const char* group = spec.shape == Shape::kUnits ? "assignableunit" : "chapter";
  const int pagesPerChapter = spec.shape == Shape::kChapters ? 20 : spec.shape == Shape::kUnits ? 1 : pages;
  const int chapters = (pages + pagesPerChapter - 1) / pagesPerChapter;
  auto s = [](int n) { return std::to_string(n); };

  std::string xml = "<resourcedata>\n";
  for (int r = 1; r <= kResources; ++r)
    xml += "<resource id=\"" + s(r) + "\" resourcetype=\"image\"><name>Picture " + s(r) + "</name><relativelink>" +
           spec.picture + "</relativelink></resource>\n";
  xml += "</resourcedata>\n<variabledata>\n";
  for (int v = 1; v <= kVariables; ++v)
    xml += "<variable id=\"" + s(500 + v) + "\"><name>Var" + s(v) + "</name><initialvalue>" + s(v) +
           "</initialvalue></variable>\n";
  // One automatic question variable per chapter test, made before its
  // question as a title file has it.
  const int firstObject = 1001;
  std::vector<int> questionIds;
  xml += "</variabledata>\n<objectdata>\n<title id=\"1000\"><name>Generated Course</name>\n";
  int id = firstObject;
  int previousPage = 0;
  int parent = 1000;
  std::string variables;
  for (int c = 0; c < chapters; ++c) {
    int chapter = 1000;
    if (grouped) {
      chapter = id++;
      xml += std::string("<") + group + " id=\"" + s(chapter) + "\" parent=\"1000\"><name>Chapter " + s(c + 1) +
             "</name>\n";
    }
    for (int p = 0; p < pagesPerChapter && c * pagesPerChapter + p < pages; ++p) {
      const int page = id++;
      // Deep: each page is a section in the one before, as far as a title
      // may nest, then a new chain starts.
      if (spec.shape == Shape::kDeep) parent = (p % 100 == 0) ? 1000 : previousPage;
      else parent = chapter;
      const char* kind = spec.shape == Shape::kDeep ? "section" : "page";
      xml += std::string("<") + kind + " id=\"" + s(page) + "\" parent=\"" + s(parent) + "\"><name>Page " + s(p + 1) +
             "</name>\n";
      const std::string inPage = "\" parent=\"" + s(page) + "\"";
      const int firstText = id;
      for (int t = 0; t < 8; ++t)
        xml += "<text id=\"" + s(id++) + inPage + "><name>Text " + s(t) +
               "</name><rtf>{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Paragraph " + s(t) +
               " of the page: a few sentences that a learner reads before moving on.\\par}</rtf>" +
               Possize(20, 20 + 60 * t, 600, 50) + "</text>\n";
      for (int i = 0; i < 6; ++i)
        xml += "<image id=\"" + s(id++) + inPage + " resource=\"" + s(1 + (page * 7 + i) % kResources) +
               "\"><name>Image " + s(i) + "</name>" + Possize(640, 20 + 100 * i, 320, 90) + "</image>\n";
      // Buttons go to the page before (an id reference resolved after the
      // load) and to a text of this page.
      for (int b = 0; b < 3; ++b)
        xml += "<button id=\"" + s(id++) + inPage + "><name>Button " + s(b) + "</name>" +
               Possize(20 + 120 * b, 620, 100, 24) +
               "<actionitem actiontaken=\"goto\" target=\"chapsectpage\" targetobject=\"" +
               s(previousPage ? previousPage : page) + "\"/></button>\n";
      xml += "<action id=\"" + s(id++) + inPage +
             " on=\"show\"><actionitem actiontaken=\"modifyvariable\" targetvariable=\"501\" modvariable=\"add\">"
             "<targetstring>1</targetstring><conditionlist><condition varcondition=\"502\""
             " comparecondition=\"greaterthan\"><stringcomparison>3</stringcomparison></condition>"
             "<condition conditiontype=\"object\" objcomparison=\"" +
             s(firstText) + "\" comparecondition=\"iscompleted\"/></conditionlist></actionitem></action>\n";
      xml += "<action id=\"" + s(id++) + inPage + " on=\"show\"><actionitem actiontaken=\"show\" target=\"object\"" +
             " targetobject=\"" + s(firstText) + "\"/></action>\n";
      xml += std::string("</") + kind + ">\n";
      previousPage = page;
    }
    if (grouped) {
      const int test = id++, page = id++, text = id++, question = id++, variable = 100000 + c;
      xml += "<test id=\"" + s(test) + "\" parent=\"" + s(chapter) + "\"><name>Check " + s(c + 1) + "</name>" +
             "<page id=\"" + s(page) + "\" parent=\"" + s(test) + "\"><name>Question</name>" + "<text id=\"" + s(text) +
             "\" parent=\"" + s(page) + "\"><name>Question Text</name><rtf>{\\rtf1\\ansi Which?}</rtf>" +
             Possize(20, 20, 400, 30) + "</text><objquestion id=\"" + s(question) + "\" parent=\"" + s(page) +
             "\" questiontype=\"multchoice\" idtext=\"" + s(text) + "\" idvar=\"" + s(variable) + "\"><name>Question " +
             s(c + 1) + "</name><objchoice idtext=\"" + s(text) +
             "\"><choicetext>One</choicetext></objchoice><objchoice correctanswer=\"true\"><choicetext>Two"
             "</choicetext></objchoice></objquestion></page></test>\n";
      variables += "<variable id=\"" + s(variable) + "\" referenceobjectid=\"" + s(question) + "\"><name>Question_" +
                   s(c + 1) +
                   "_Answer</name><initialvalue></initialvalue><automatic_variable/><question_variable/>"
                   "<reserved_variable/></variable>\n";
      xml += std::string("</") + group + ">\n";
    }
  }
  xml += "</title>\n</objectdata>\n";
  // The automatic variables sit with the others.
  const size_t at = xml.find("</variabledata>");
  xml.insert(at, variables);
  return xml;
}

inline std::string TitleXml(const TitleSpec& spec) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<venduletitle vendulefileversion=\"12\">\n";
  xml += "<titledata titletype=\"standard\"><currentid>2000000</currentid>";
  if (spec.password.empty()) return xml + "</titledata>\n" + TitleBody(spec) + "</venduletitle>\n";
  xml += "<vexoenc>" + Encipher(CurrentCipherSettings().defaultKey, spec.password) + "</vexoenc></titledata>\n";
  const std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<venduletitle vendulefileversion=\"12\">\n" +
                           TitleBody(spec) + "</venduletitle>\n";
  return xml + "<vexoenc>" + Encipher(body, spec.password) + "</vexoenc>\n</venduletitle>\n";
}

}  // namespace generated
