// The shape of XML text as the XML parser would build it, found without
// building it: how deep its elements nest and how many attributes one element
// has at most. Lets a loader refuse text whose nesting would exhaust the
// parser's recursion, or whose attribute count would make it slow, before
// the parser runs.
#pragma once
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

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

// Where chosen elements lie, found on the same walk: the elements whose
// names `Wanted` takes, nested at any depth in the elements named
// `container` directly inside the first top-level element named `root`.
// Each span runs from its '<' to just after its end; they come in document
// order, `skip` being the index after the spans nested in it, `group`
// which container (0 for the first) holds it and `depth` how deep it is
// nested (2: a child of the container) and `tag` how many bytes from its
// '<' to the end of its name. `complete`: the walk went to the end of what
// the parser reads as the walk reads it, so that the spans are the parser's
// elements; when false they are not to be used.
struct XmlSpan {
  size_t begin = 0, end = 0;
  uint32_t skip = 0, group = 0, depth = 0, tag = 0;
};
class XmlSpans {
 public:
  XmlSpans(std::string_view rootName, std::string_view containerName) : root(rootName), container(containerName) {}
  virtual ~XmlSpans() = default;
  virtual bool Wanted(std::string_view name) = 0;

  std::string_view root, container;
  std::vector<XmlSpan> spans;
  // The encoding the parser reads the root element in.
  TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN;
  bool complete = false;
};
XmlShape MeasureXmlShape(std::string_view text, int depthLimit, int attributeLimit, XmlTextProbe& probe,
                         XmlSpans& spans);
