// The object factory of the title XML: which class each element of
// "objectdata" makes. The containers of the title model and the classes of
// the actions library are built in here; every other class is found among
// the makers that its library registers (model/ObjectMakers.h).
// CTitleData::CreateObjectsFromXml (a parsed document) and
// CTitleData::CreateObjectsFromText (a text read one object element at a
// time, TitleObjectText) make the objects with it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "common/XmlShape.h"
#include "model/ObjectMakers.h"

// The maker of an element name (compared exactly): a built-in one first,
// then a registered one; none for a name that makes nothing.
const XmlObjectMaker* FindObjectMaker(std::string_view element);

// Makers by element name for one walk; most names (those of the values
// inside the objects) make nothing and come back many times. A small table
// placed by a hash of the name's length and end bytes, no hashing of the
// whole name: two names on one slot take turns, each looked up again when
// it comes back. The names are copies: the elements they came from may be
// gone.
class ObjectMakerCache {
 public:
  const XmlObjectMaker* Find(std::string_view name) {
    Slot& slot = slots_[Place(name)];
    if (!slot.filled || slot.name != name) {
      slot.name = name;
      slot.maker = FindObjectMaker(name);
      slot.filled = true;
    }
    return slot.maker;
  }

 private:
  static constexpr size_t kSlots = 128;
  static size_t Place(std::string_view name) {
    const size_t n = name.size();
    if (n == 0) return 0;
    const auto byte = [&](size_t i) { return size_t(static_cast<unsigned char>(name[i])); };
    return (n * 97 + byte(0) * 31 + byte(n - 1) * 7 + byte(n / 2)) % kSlots;
  }
  struct Slot {
    std::string name;
    const XmlObjectMaker* maker = nullptr;
    bool filled = false;
  };
  Slot slots_[kSlots];
};

// A title's text whose object elements (those with a maker, in
// "objectdata") are each parsed on their own as they are read: the rest of
// the text makes the document, and each object's element, with the object
// elements nested in it emptied, is parsed, read and freed before the next
// one, in document order. So the parsed objects never all exist at once,
// and each is read while its nodes are still in cache.
class TitleObjectText : public XmlSpans {
 public:
  TitleObjectText() : XmlSpans("venduletitle", "objectdata") {}
  bool Wanted(std::string_view name) override { return makers.Find(name) != nullptr; }

  std::string text;
  ObjectMakerCache makers;
  // Why an object's element did not parse.
  std::string error;
};
