// Builds legacy binary titles for the tests, the benchmark and the fuzzing
// seeds: chunks, object records and the parts the record readers share,
// framed the way tests/fixtures/legacy/make_legacy.py frames them.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "LegacyBytes.h"

namespace legacy_bytes {

// The base part of an object record: its length (counting itself), then id,
// parent id, name, flags, last updated, an empty string list and the closing
// word.
inline LegacyBytes BasePart(int32_t id, int32_t parent, std::string_view name, uint32_t lastUpdated = 1000) {
  LegacyBytes body;
  body.U32(uint32_t(id)).U32(uint32_t(parent)).Str8(name).U32(0).U32(lastUpdated).U32(0).U32(0);
  return LegacyBytes().U32(body.Size() + 4).Append(body);
}

// A container record: base part, background and text colours, width, height.
inline LegacyBytes PlateRecord(int32_t id, int32_t parent, std::string_view name, int32_t width = -1,
                               int32_t height = -1) {
  return BasePart(id, parent, name).U32(0xFFFFFFFF).U32(0xFFFFFFFF).U32(uint32_t(width)).U32(uint32_t(height));
}

// The content part, its length word counting itself: base part, position,
// size, visible, resource, on top, locked, proportional, object flags.
inline LegacyBytes ContentPart(int32_t id, int32_t parent, std::string_view name, int32_t x, int32_t y, int32_t cx,
                               int32_t cy, int32_t resource = 0) {
  LegacyBytes part = BasePart(id, parent, name);
  part.U32(uint32_t(x)).U32(uint32_t(y)).U32(uint32_t(cx)).U32(uint32_t(cy)).U32(1).U32(uint32_t(resource));
  part.U32(0).U32(0).U32(0).U32(0);
  return LegacyBytes().U32(part.Size() + 4).Append(part);
}

// An action item: its length word counting itself, kind, target, target
// object id.
inline LegacyBytes ActionItem(int32_t kind, int32_t target, int32_t object) {
  return LegacyBytes().U32(16).U32(uint32_t(kind)).U32(uint32_t(target)).U32(uint32_t(object));
}

// A button going to object `target`.
inline LegacyBytes ButtonRecord(int32_t id, int32_t parent, int32_t target) {
  return ContentPart(id, parent, "Go", 10, 10, 80, 24).U32(0).Append(ActionItem(0, 9, target)).U32(0).U32(0);
}

// Object record with its tag and length; CWOB records get their kind word.
inline LegacyBytes Record(std::string_view tag, const LegacyBytes& body) {
  return LegacyBytes().Raw(tag).U32(body.Size()).Append(body);
}
inline LegacyBytes ContentRecord(uint32_t kind, const LegacyBytes& body) {
  return LegacyBytes().Raw("CWOB").U32(body.Size() + 4).U32(kind).Append(body);
}

// Chunks. RSRC and VARD hold a count, then each record with its length.
inline LegacyBytes Chunk(std::string_view tag, const LegacyBytes& body) {
  return LegacyBytes().Raw(tag).U32(body.Size()).Append(body);
}
inline LegacyBytes ListChunk(std::string_view tag, const std::vector<LegacyBytes>& records) {
  LegacyBytes body;
  body.U32(uint32_t(records.size()));
  for (const LegacyBytes& r : records) body.U32(r.Size()).Append(r);
  return Chunk(tag, body);
}
inline LegacyBytes ResourceRecord(int32_t id, int32_t type, std::string_view name, std::string_view link) {
  return LegacyBytes().U32(uint32_t(id)).U32(uint32_t(type)).Str8(name).Str8(link);
}
inline LegacyBytes VariableRecord(int32_t id, std::string_view name, std::string_view value,
                                  uint32_t lastUpdated = 1000) {
  return LegacyBytes().U32(uint32_t(id)).Str8(name).Str8(value).U32(0).U32(0).U32(lastUpdated);
}
inline LegacyBytes Globals(uint32_t nextId, uint32_t flags = 0) {
  return Chunk("GLBL", LegacyBytes().U32(nextId).U32(flags).U32(0).Str8(""));
}

// A whole file: magic, version, then the chunks.
inline std::vector<uint8_t> TitleFile(const std::vector<LegacyBytes>& chunks, std::string_view magic = "QZT",
                                      uint32_t version = 12) {
  LegacyBytes file;
  file.Raw(magic).U32(version);
  for (const LegacyBytes& c : chunks) file.Append(c);
  return file.Bytes();
}

}  // namespace legacy_bytes
