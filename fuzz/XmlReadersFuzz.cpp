// libFuzzer harness for the XML value readers: every reader runs on every
// element and attribute of the parsed input (parsed as the title loader
// parses, behind the shape guard); a malformed value may only throw the
// readers' own error.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/XmlReaders.h"
#include "common/XmlShape.h"

namespace {

template <class F>
void Try(F&& read) {
  try {
    read();
  } catch (const CXMLParsingError&) {
  }
}

void ReadEveryWay(const TiXmlBase* node) {
  Try([&] { (void)XmlGetNodeName(node); });
  Try([&] { (void)XmlGetText(node); });
  Try([&] {
    WString text;
    if (XmlTryGetText(node, &text)) (void)XmlDupText(text.view());
  });
  Try([&] { (void)XmlGetBool(node); });
  Try([&] { (void)XmlGetInt(node); });
  Try([&] { (void)XmlGetColor(node); });
  Try([&] { (void)XmlGetBinary(node); });
  Try([&] {
    LOGFONTW font{};
    XmlGetLogFont(node, &font);
  });
  Try([&] { (void)XmlFindAttribute(node, "id"); });
  Try([&] { (void)XmlFindAttribute(node, u"name"); });
}

void ReadElement(const TiXmlElement* element) {
  ReadEveryWay(element);
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) ReadEveryWay(a);
  Try([&] {
    POINT pt;
    XmlGetPoint(element, &pt);
  });
  Try([&] {
    RECT rc;
    XmlGetRect(element, &rc);
  });
  Try([&] {
    SIZE size;
    XmlGetSize(element, &size);
  });
  Try([&] {
    POINT pt{};
    SIZE size{};
    XmlGetPointSize(element, &pt, &size);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // The product never hands the parser text nested deeper than its shape
  // guard allows (the parser recurses per level); neither does this harness.
  const XmlShape shape = MeasureXmlShape(text, 256, 256);
  if (shape.depth > 256 || shape.attributes > 256) return 0;
  TiXmlDocument doc;
  XmlParseBuffer(doc, text);
  if (doc.Error()) return 0;
  std::vector<const TiXmlElement*> todo;
  for (const TiXmlElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement()) todo.push_back(e);
  while (!todo.empty()) {
    const TiXmlElement* element = todo.back();
    todo.pop_back();
    ReadElement(element);
    for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) todo.push_back(c);
  }
  return 0;
}
