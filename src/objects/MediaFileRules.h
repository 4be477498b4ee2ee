// File-name rules by which the media windows choose a player, the legacy
// skin carried inside a media URL, and the rewriting of video-site links.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/WString.h"

class CRes;
class CTitleData;

bool IsRealMediaFile(std::u16string_view path);
inline bool IsRealVideoFile(std::u16string_view path) { return IsRealMediaFile(path); }
bool IsMp3File(std::u16string_view path);
bool IsM4aFile(std::u16string_view path);
bool IsFlvFile(std::u16string_view path);
bool IsMp4File(std::u16string_view path);
bool IsM4vFile(std::u16string_view path);
bool IsF4vFile(std::u16string_view path);
// `resource` may be null or -1; only a real resource carries the flag.
bool IsFlashPlayableFile(std::u16string_view path, const CRes* resource);

// 0 without text, 1 for files the system player handles, else 2.
int32_t ClassifyAudioFile(const char16_t* extension);
// 0 without text; 21 (bit 0x4 set: the movie player) or 9.
int32_t GetVideoPlayerKind(const char16_t* extension, const CRes* resource);
constexpr int32_t VIDEOPLAYER_MOVIE_BIT = 0x4;

// "#<hex id>#<url>": strips the prefix and answers the skin it names (null
// for none). Any other URL, one with a fragment among them, is left as it is.
CRes* DecodeSkinFromUrl(CTitleData* title, WString& url);
// Puts the skin's id in front of a URL that has no "#" yet.
void EncodeSkinIntoUrl(const CRes* skin, WString& url);

// Short links and watch links of the video site become embed-player links.
void NormalizeVideoSiteUrl(WString& link);
extern const char16_t kVideoSiteShortPrefix[];  // 16 characters
extern const char16_t kVideoSiteEmbedPrefix[];  // 25 characters
