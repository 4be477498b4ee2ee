// The chunked binary title format of older titles: magic, version word and
// chunk tags, for the reader (CTitleData::LoadBinary) and for the tools that
// write such files (fixtures, benchmarks, fuzzing seeds).
#pragma once
#include <cstdint>

#include "model/BaseObject.h"

namespace legacy_title {

constexpr char kMagicAnsi[3] = {'Q', 'Z', 'T'};
constexpr char kMagicUnicode[3] = {'Q', 'Z', 'U'};
constexpr char kMagicCompressed[3] = {'Q', 'Z', 'C'};
// Recognised as this format and refused.
constexpr char kMagicRefused[3][3] = {{'Q', 'Z', 'B'}, {'Q', 'Z', 'O'}, {'Q', 'Z', 'P'}};

constexpr uint32_t kCurrentVersion = 12;
// This version and later ones are refused.
constexpr uint32_t kFirstUnknownVersion = 13;

constexpr uint32_t TAG_RSRC = MakeObjectTypeTag("RSRC");
constexpr uint32_t TAG_VARD = MakeObjectTypeTag("VARD");
constexpr uint32_t TAG_GLBL = MakeObjectTypeTag("GLBL");
constexpr uint32_t TAG_OBJD = MakeObjectTypeTag("OBJD");

}  // namespace legacy_title
