/*
 * Sorts media files by extension into player choices and edits media URLs in place. The extension
 * tests ignore ASCII case, and an .mp4 file also needs the Flash video flag of its resource to
 * count as playable in Flash. The skin functions are a pair: one puts a resource id in front of a
 * URL as hexadecimal text, the other takes it off and looks the resource up in the title.
 */
#include "objects/MediaFileRules.h"

#include <cwctype>

#include "model/BaseObject.h"
#include "model/Res.h"
#include "model/TitleData.h"

const char16_t kVideoSiteShortPrefix[] = u"http://youtu.be/";
const char16_t kVideoSiteEmbedPrefix[] = u"http://www.youtube.com/v/";

namespace {

// From the last "." to the end; the whole path when it has none.
std::u16string_view Extension(std::u16string_view path) {
  const size_t dot = path.rfind(u'.');
  // A path without a dot cannot equal an extension that starts with one, so a file named "mp3" is
  // not taken for ".mp3".
  return dot == std::u16string_view::npos ? path : path.substr(dot);
}

bool HasExtension(std::u16string_view path, std::u16string_view ext) {
  return !path.empty() && EqualsNoCaseAscii(Extension(path), ext);
}

bool HasFlashVideoFlag(const CRes* resource) {
  return IsRealPointer(resource) && (resource->m_nFlags & RESFLAG_FLASHVIDEO);
}

bool IsRuleSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

}  // namespace

bool IsRealMediaFile(std::u16string_view path) {
  const size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos) return false;
  // The longest known name has three characters, so a cut at four still tells longer extensions
  // apart: ".rmmx" gives "rmmx" and matches nothing.
  const std::u16string_view ext = path.substr(dot + 1).substr(0, 4);
  for (std::u16string_view known : {u"ra", u"ram", u"rm", u"rmm"})
    if (EqualsNoCaseAscii(ext, known)) return true;
  return false;
}

bool IsMp3File(std::u16string_view path) { return HasExtension(path, u".mp3"); }
bool IsM4aFile(std::u16string_view path) { return HasExtension(path, u".m4a"); }
bool IsFlvFile(std::u16string_view path) { return HasExtension(path, u".flv"); }
bool IsMp4File(std::u16string_view path) { return HasExtension(path, u".mp4"); }
bool IsM4vFile(std::u16string_view path) { return HasExtension(path, u".m4v"); }
bool IsF4vFile(std::u16string_view path) { return HasExtension(path, u".f4v"); }

bool IsFlashPlayableFile(std::u16string_view path, const CRes* resource) {
  if (path.empty()) return false;
  if (IsF4vFile(path) || IsM4vFile(path) || IsFlvFile(path) || IsMp3File(path) || IsM4aFile(path)) return true;
  return IsMp4File(path) && HasFlashVideoFlag(resource);
}

int32_t ClassifyAudioFile(const char16_t* extension) {
  if (!extension) return 0;
  const std::u16string_view ext(extension);
  // The dot belongs to the text: ".ra" and ".mp3" give 1, while ".ogg" and a bare "mp3" give 2.
  return (IsRealMediaFile(ext) || EqualsNoCaseAscii(ext, u".mp3") || EqualsNoCaseAscii(ext, u".wav")) ? 1 : 2;
}

int32_t GetVideoPlayerKind(const char16_t* extension, const CRes* resource) {
  if (!extension) return 0;
  const std::u16string_view ext(extension);
  if (EqualsNoCaseAscii(ext, u".mov") || (EqualsNoCaseAscii(ext, u".mp4") && !HasFlashVideoFlag(resource))) return 21;
  return 9;
}

CRes* DecodeSkinFromUrl(CTitleData* title, WString& url) {
  // Only "#", a hexadecimal id, "#" and the real URL carry a skin; any
  // other URL with a "#" (a fragment such as "talk.mp3#t=30") stays whole.
  std::u16string& text = url.str();
  if (text.empty() || text[0] != u'#') return nullptr;
  const size_t end = text.find(u'#', 1);
  // At most eight digits may stand between the signs, which is what 32 bits hold, so the sum below
  // cannot overflow.
  if (end == std::u16string::npos || end == 1 || end > 9) return nullptr;
  uint32_t value = 0;
  for (size_t i = 1; i < end; ++i) {
    const char16_t c = AsciiLower(text[i]);
    uint32_t digit;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else return nullptr;
    value = value * 16 + digit;
  }
  // Reached only after every digit has passed, so a rejected URL is unchanged. "#1F#a.mp3" becomes
  // "a.mp3" with id 1 * 16 + 15 = 31. The prefix goes even when the id then finds no skin.
  text.erase(0, end + 1);
  const int32_t skinId = int32_t(value);
  if (skinId == 0 || skinId == -1 || !title) return nullptr;
  return title->FindResourceById(skinId);
}

void EncodeSkinIntoUrl(const CRes* skin, WString& url) {
  // Any "#" blocks the prefix, so a second call cannot add another one.
  if (!IsRealPointer(skin) || url.str().find(u'#') != std::u16string::npos) return;
  // Joined, not formatted: the URL may hold a zero character.
  url = WString::Format(u"#%X#", uint32_t(skin->m_nId)) + url;
}

void NormalizeVideoSiteUrl(WString& link) {
  std::u16string& text = link.str();
  size_t b = 0, e = text.size();
  while (b < e && IsRuleSpace(text[b])) ++b;
  while (e > b && IsRuleSpace(text[e - 1])) --e;
  text = text.substr(b, e - b);
  // The search resumes 3 characters on, just behind the "/v/" that replaced the 9 characters.
  for (size_t at = text.find(u"/watch?v="); at != std::u16string::npos; at = text.find(u"/watch?v=", at + 3))
    text.replace(at, 9, u"/v/");
  const size_t feature = text.find(u"&feature");
  if (feature != std::u16string::npos && feature != 0) text.erase(feature);
  const std::u16string_view shortPrefix(kVideoSiteShortPrefix);
  // 27 is the 16 characters of the prefix plus an id of 11; anything shorter stays as it is.
  if (text.size() >= 27 && EqualsNoCaseAscii(std::u16string_view(text).substr(0, 16), shortPrefix)) {
    const size_t slash = text.rfind(u'/');
    const std::u16string id =
        (slash != std::u16string::npos && slash > 0) ? text.substr(slash + 1) : text.substr(text.size() - 11);
    text = std::u16string(kVideoSiteEmbedPrefix) + id;
  }
}
