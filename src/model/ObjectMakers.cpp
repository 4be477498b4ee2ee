/*
 * Keeps three registries, by XML element name, by legacy object tag and by legacy content kind,
 * and answers null for an unknown key. Each map is a static inside its function, built at the
 * first call, so a registration that runs during another file's static initialisation already
 * finds it constructed.
 */
#include "model/ObjectMakers.h"

#include <map>
#include <string>

namespace {

// The transparent comparison lets Find look up a string_view without building a std::string.
std::map<std::string, XmlObjectMaker, std::less<>>& XmlMakers() {
  static std::map<std::string, XmlObjectMaker, std::less<>> makers;
  return makers;
}

std::map<ObjectTypeTag, ObjectCreateFn>& TagMakers() {
  static std::map<ObjectTypeTag, ObjectCreateFn> makers;
  return makers;
}

std::map<uint32_t, ObjectCreateFn>& ContentMakers() {
  static std::map<uint32_t, ObjectCreateFn> makers;
  return makers;
}

// Looks up without inserting, as operator[] would. Map nodes stay in place, so the address stays
// good while other makers are registered.
template <class Map, class Key>
auto Find(Map& map, const Key& key) -> decltype(&map.begin()->second) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

}  // namespace

void RegisterXmlObjectMaker(std::string_view element, XmlObjectMaker maker) {
  XmlMakers().insert_or_assign(std::string(element), maker);
}

const XmlObjectMaker* FindXmlObjectMaker(std::string_view element) { return Find(XmlMakers(), element); }

void RegisterLegacyTagMaker(ObjectTypeTag tag, ObjectCreateFn create) { TagMakers()[tag] = create; }

ObjectCreateFn FindLegacyTagMaker(ObjectTypeTag tag) {
  ObjectCreateFn* found = Find(TagMakers(), tag);
  return found ? *found : nullptr;
}

void RegisterLegacyContentMaker(uint32_t kind, ObjectCreateFn create) { ContentMakers()[kind] = create; }

ObjectCreateFn FindLegacyContentMaker(uint32_t kind) {
  ObjectCreateFn* found = Find(ContentMakers(), kind);
  return found ? *found : nullptr;
}
