// Which player a media file goes to, the skin inside a media URL and the
// rewriting of video-site links.
#include "objects/MediaFileRules.h"

#include "ObjectsFixture.h"

namespace {

TEST(MediaFileRules, ExtensionPredicates) {
  struct Case {
    const char16_t* path;
    bool real, mp3, m4a, flv, mp4;
  };
  // Only the text from the last dot on counts, in either case: "x.mp3.m4a" is m4a and not mp3, and
  // the dot in the folder "a.b" does not hide ".rmm".
  const Case cases[] = {
      {u"song.RA", true, false, false, false, false},    {u"a.b\\clip.rmm", true, false, false, false, false},
      {u"clip.rmvb", false, false, false, false, false},  // "rmvb" is not listed
      {u"clip.rmv", false, false, false, false, false},  {u"noext", false, false, false, false, false},
      {u"x.Mp3", false, true, false, false, false},      {u"x.mp3.m4a", false, false, true, false, false},
      {u"x.FLV", false, false, false, true, false},      {u".mp4", false, false, false, false, true},
      {u"", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    // Copying the range narrows each UTF-16 unit to a char, which keeps the label readable because
    // the paths here are plain ASCII.
    SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
    EXPECT_EQ(IsRealMediaFile(c.path), c.real);
    EXPECT_EQ(IsRealVideoFile(c.path), c.real);
    EXPECT_EQ(IsMp3File(c.path), c.mp3);
    EXPECT_EQ(IsM4aFile(c.path), c.m4a);
    EXPECT_EQ(IsFlvFile(c.path), c.flv);
    EXPECT_EQ(IsMp4File(c.path), c.mp4);
  }
  EXPECT_TRUE(IsM4vFile(u"a.M4V"));
  EXPECT_TRUE(IsF4vFile(u"a.f4v"));
  // A path without "." is compared whole.
  EXPECT_TRUE(IsMp3File(u".mp3"));
  EXPECT_FALSE(IsMp3File(u"mp3"));
}

TEST(MediaFileRules, PlayerChoice) {
  CRes plain, flashVideo;
  flashVideo.m_nFlags = RESFLAG_FLASHVIDEO;
  // A resource pointer of -1 is a marker, not an object. The functions under test have to compare
  // it before they read any flags, since there is nothing behind it to dereference.
  CRes* const minusOne = reinterpret_cast<CRes*>(intptr_t(-1));
  struct Case {
    const char16_t* text;
    const CRes* res;
    bool flashPlayable;
    int32_t video;
    int32_t audio;
  };
  // For mp4 the resource decides: the one with RESFLAG_FLASHVIDEO makes it playable, plain and -1
  // do not. The flv, m4a, mp3 and F4V rows qualify without that flag.
  const Case cases[] = {
      {u"a.flv", &plain, true, 9, 2},    {u"a.m4a", nullptr, true, 9, 2},  {u"a.mp3", nullptr, true, 9, 2},
      {u"a.F4V", nullptr, true, 9, 2},   {u"a.mp4", &plain, false, 9, 2},  {u"a.mp4", &flashVideo, true, 9, 2},
      {u"a.mp4", minusOne, false, 9, 2}, {u"a.wav", nullptr, false, 9, 2}, {u"", nullptr, false, 9, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsFlashPlayableFile(c.text, c.res), c.flashPlayable) << int(c.res == &flashVideo);

  // Kind tables take the text whole.
  EXPECT_EQ(GetVideoPlayerKind(nullptr, nullptr), 0);
  // The lookup wants the bare extension: ".MOV" gives 21, while "a.mov" below gives 9, so a caller
  // has to cut the extension off first.
  EXPECT_EQ(GetVideoPlayerKind(u".MOV", nullptr), 21);
  EXPECT_EQ(GetVideoPlayerKind(u".mp4", &plain), 21);
  EXPECT_EQ(GetVideoPlayerKind(u".mp4", minusOne), 21);
  EXPECT_EQ(GetVideoPlayerKind(u".mp4", &flashVideo), 9);
  EXPECT_EQ(GetVideoPlayerKind(u"a.mov", nullptr), 9);
  EXPECT_TRUE(GetVideoPlayerKind(u".mov", nullptr) & VIDEOPLAYER_MOVIE_BIT);
  EXPECT_FALSE(GetVideoPlayerKind(u".avi", nullptr) & VIDEOPLAYER_MOVIE_BIT);

  EXPECT_EQ(ClassifyAudioFile(nullptr), 0);
  EXPECT_EQ(ClassifyAudioFile(u".WAV"), 1);
  EXPECT_EQ(ClassifyAudioFile(u".mp3"), 1);
  EXPECT_EQ(ClassifyAudioFile(u".ram"), 1);
  EXPECT_EQ(ClassifyAudioFile(u".mid"), 2);
  EXPECT_EQ(ClassifyAudioFile(u"s.mp3"), 2);  // the last four characters of a longer path
}

class SkinUrlTest : public ObjectsTest {};

TEST_F(SkinUrlTest, DecodeAndEncode) {
  MakeTitle();
  auto* skin = new CRes();
  // 26 is 0x1A, the hex id in the URLs below. Decoding finds the skin through the title, so it has
  // to be in m_resources first.
  skin->m_nId = 26;
  title_.m_resources.push_back(skin);
  struct Case {
    const char16_t* url;
    CRes* skin;
    const char16_t* rest;
  };
  // A well-formed prefix is stripped even when its id finds no skin, as in "#63#x". Eight hex
  // digits still form a prefix; nine do not, and the URL stays whole.
  const Case cases[] = {
      {u"#1A#http://example.org/a.flv", skin, u"http://example.org/a.flv"},
      {u"#1a#", skin, u""},
      {u"#0#x", nullptr, u"x"},
      {u"#FFFFFFFF#x", nullptr, u"x"},
      {u"#63#x", nullptr, u"x"},  // 99 names no resource
      // Only "#", hex digits and "#" are a skin prefix; anything else is the URL.
      {u"#1A", nullptr, u"#1A"},
      {u"##1A#x", nullptr, u"##1A#x"},
      {u"#zz#x", nullptr, u"#zz#x"},
      {u"#123456789#x", nullptr, u"#123456789#x"},
      {u"#", nullptr, u"#"},
      {u"talk.mp3#t=30", nullptr, u"talk.mp3#t=30"},
      {u"http://example.org/p#1A#x", nullptr, u"http://example.org/p#1A#x"},
      {u"http://example.org/a.flv", nullptr, u"http://example.org/a.flv"},
  };
  for (const Case& c : cases) {
    // Decoding edits the string in place and returns the skin, so every row works on its own copy
    // and checks both results.
    WString url(c.url);
    EXPECT_EQ(DecodeSkinFromUrl(&title_, url), c.skin) << url.str().size();
    EXPECT_EQ(url.str(), std::u16string(c.rest));
  }

  WString url(u"rtmp://host/a");
  EncodeSkinIntoUrl(skin, url);
  EXPECT_EQ(url.str(), u"#1A#rtmp://host/a");
  EncodeSkinIntoUrl(skin, url);  // already carries one
  EXPECT_EQ(url.str(), u"#1A#rtmp://host/a");
  EXPECT_EQ(DecodeSkinFromUrl(&title_, url), skin);
  EXPECT_EQ(url.str(), u"rtmp://host/a");
  // The whole URL is kept, a zero character in it too.
  WString zero(std::u16string(u"a\0b", 3));
  EncodeSkinIntoUrl(skin, zero);
  // The prefix "#1A#" adds 4 characters to the 3 of the URL, hence 7. Without the explicit length
  // the literal would end at its zero character.
  EXPECT_EQ(zero.str(), std::u16string(u"#1A#a\0b", 7));
  WString none(u"x");
  // Null and -1 both mean no skin, and neither may leave a prefix behind.
  EncodeSkinIntoUrl(nullptr, none);
  EncodeSkinIntoUrl(reinterpret_cast<CRes*>(intptr_t(-1)), none);
  EXPECT_EQ(none.str(), u"x");
}

TEST(MediaFileRules, NormalizeVideoSiteUrl) {
  const std::u16string embed(kVideoSiteEmbedPrefix);
  const std::u16string shortLink(kVideoSiteShortPrefix);
  // The boundary row below rests on these lengths: 16 characters plus an 11-character id make 27,
  // while a 10-character id makes 26 and is not rewritten.
  ASSERT_EQ(embed.size(), 25u);
  ASSERT_EQ(shortLink.size(), 16u);
  // The first row combines the steps: surrounding blanks and line ends go, the parameters from "&"
  // on are dropped, and the id is put behind the embed prefix.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"  http://www.youtube.com/watch?v=abcdefghijk&feature=related&x=1 \r\n", embed + u"abcdefghijk"},
      {u"http://www.youtube.com/watch?v=abcdefghijk", embed + u"abcdefghijk"},
      {u"&feature=x", u"&feature=x"},  // at the first character: kept
      {shortLink + u"abcdefghijk", embed + u"abcdefghijk"},
      {u"HTTP://YOUTU.BE/abcdefghijk", embed + u"abcdefghijk"},
      {shortLink + u"abcdefghij", shortLink + u"abcdefghij"},  // 26 characters: unchanged
      {u"http://example.org/movie.flv", u"http://example.org/movie.flv"},
      {u"", u""},
  };
  for (const auto& [in, out] : cases) {
    WString link(in);
    NormalizeVideoSiteUrl(link);
    EXPECT_EQ(link.str(), out);
  }
}

}  // namespace
