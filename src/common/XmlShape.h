// The shape of XML text as the XML parser would build it, found without
// building it: how deep its elements nest and how many attributes one element
// has at most. Lets a loader refuse text whose nesting would exhaust the
// parser's recursion, or whose attribute count would make it slow, before
// the parser runs.
#pragma once
#include <tinyxml.h>

#include <cstddef>
#include <string_view>

struct XmlShape {
  int depth = 0;        // deepest element nesting seen
  int attributes = 0;   // most attributes on one element
  size_t elements = 0;  // start tags walked
};

// Walks the text token by token as the parser does (elements, attribute
// values, text with its entities and UTF-8 sequences, comments, CDATA,
// declarations, unknown markup) and stops once `depthLimit` or
// `attributeLimit` is passed, or where the parser would stop with an error.
// A value above a limit means the text passed it. A NUL ends the text as
// for the parser, unless a UTF-8 sequence that the parser takes whole steps
// over it.
XmlShape MeasureXmlShape(std::string_view text, int depthLimit, int attributeLimit,
                         TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN);

// One element's text, found on the same walk: the first element named
// `child` directly inside the first top-level element named `parent`. `text`
// is where its content lies in the walked text when that content starts with
// printable ASCII other than '&' up to a '<' (the parser makes it the
// element's first child, a text node of exactly these bytes); empty
// otherwise.
struct XmlTextProbe {
  std::string_view parent;
  std::string_view child;
  std::string_view text;
};
XmlShape MeasureXmlShape(std::string_view text, int depthLimit, int attributeLimit, XmlTextProbe& probe);
