// libFuzzer harness for the media skin carried in a media object's URL
// ("#<hex id>#<url>"): any text either names no skin and stays whole, or
// loses its prefix; a skin found is one of the title's resources, and
// writing it back into the rest gives a URL that names the same skin.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/Res.h"
#include "model/TitleData.h"
#include "objects/MediaFileRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CTitleData* title = [] {
    auto* t = new CTitleData;
    for (int32_t id : {1, 2, 0x1F, 0xABCDEF, 0x7FFFFFFF, -2}) {
      auto* res = new CRes(t);
      res->m_nId = id;
      t->m_resources.push_back(res);
    }
    return t;
  }();
  const WString original = WString::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  WString url = original;
  CRes* skin = DecodeSkinFromUrl(title, url);
  const std::u16string_view before = original.view(), after = url.view();
  if (after.size() > before.size() || before.substr(before.size() - after.size()) != after) __builtin_trap();
  if (after.size() != before.size() && (before.empty() || before[0] != u'#')) __builtin_trap();
  if (!skin) return 0;
  if (title->FindResourceById(skin->m_nId) != skin) __builtin_trap();
  WString again = url;
  if (after.find(u'#') != std::u16string_view::npos) return 0;  // the writer leaves such a URL alone
  EncodeSkinIntoUrl(skin, again);
  if (DecodeSkinFromUrl(title, again) != skin || again.view() != after) __builtin_trap();
  return 0;
}
