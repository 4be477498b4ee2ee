/*
 * Reads the stage size of Flash movies and stands in for the Flash-based media player.
 * BuildVideoPlayerFlashVars writes the settings text, SetFlashVars parses it, and SetMovie then
 * opens the medium it names, so the settings have to come first. After that, commands enter
 * through CallFunction and act on the engine. Mode notices and time polls go the other way: they
 * become XML requests that leave through the sink, using the callback names registered earlier.
 */
#include "media/ShockwaveFlash.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>

#include "common/Escaping.h"
#include "platform/sys/FilePath.h"
#include "platform/sys/FileSystem.h"

// The first argument is tested before the second, so a second one given without a first is
// dropped.
WString BuildExternalInterfaceRequest(const WString& function, const WString& first, const WString& second) {
  if (first.IsEmpty())
    return WString::Format(u"<invoke name=\"%s\" returntype=\"xml\"><arguments></arguments></invoke>", function);
  if (second.IsEmpty())
    return WString::Format(
        u"<invoke name=\"%s\" returntype=\"xml\"><arguments><string>%s</string></arguments></invoke>", function, first);
  return WString::Format(
      u"<invoke name=\"%s\" returntype=\"xml\"><arguments><string>%s</string><string>%s</string></arguments></invoke>",
      function, first, second);
}

// For "<string>PLAYING</string>" the text starts at index 8 and the answer is "PLAYING". Only the
// outermost opening tag is stripped, so "<a><b>x</b></a>" gives "<b>x". Without any ">" the
// reading starts at the first character.
WString ReadExternalInterfaceAnswer(const WString& answer) {
  const std::u16string& s = answer.str();
  size_t start = s.find(u'>');
  start = start == std::u16string::npos ? 0 : start + 1;
  const size_t end = s.find(u"</", start);
  if (end == std::u16string::npos) return WString();
  return WString(s.substr(start, end - start));
}

namespace {

// Reads bits from the most significant bit of each byte, never past `size`.
struct BitReader {
  const uint8_t* data;
  size_t size;
  size_t bit = 0;
  bool ok = true;
  // Running out of data clears ok for good and answers 0, so a caller can read several fields in a
  // row and test ok once at the end.
  uint32_t Unsigned(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      if (bit / 8 >= size) {
        ok = false;
        return 0;
      }
      v = (v << 1) | ((data[bit / 8] >> (7 - bit % 8)) & 1u);
      ++bit;
    }
    return v;
  }
  // Two's complement of n bits: with n = 5 the bits 11110 read as 30, the top bit (16) is set, and
  // 30 - 32 gives -2. A width of 0 returns early because the shift by n - 1 would be undefined.
  int32_t Signed(int n) {
    if (n == 0) return 0;
    const uint32_t v = Unsigned(n);
    if (n < 32 && (v & (1u << (n - 1)))) return int32_t(int64_t(v) - (int64_t(1) << n));
    return int32_t(v);
  }
};

constexpr size_t kRectBytes = 17;  // 5 + 4 x 31 bits at most

}  // namespace

bool GetSwfFrameSizeFromBytes(const uint8_t* data, size_t size, int& width, int& height) {
  width = height = 0;
  // The minimum also keeps size - 8 below from wrapping around.
  if (!data || size < 21) return false;
  const bool plain = data[0] == 'F' && data[1] == 'W' && data[2] == 'S';
  const bool compressed = data[0] == 'C' && data[1] == 'W' && data[2] == 'S';
  if (!plain && !compressed) return false;
  uint8_t rect[kRectBytes] = {};
  size_t have = 0;
  if (plain) {
    // The first 8 bytes are the file header, which stays uncompressed in both kinds of movie; the
    // rectangle is the first thing behind it.
    have = std::min(kRectBytes, size - 8);
    std::copy(data + 8, data + 8 + have, rect);
  } else {
    // Only the start of the stream is needed: inflate until the rectangle's
    // bytes are there, whatever length the header claims.
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(data + 8);
    z.avail_in = uInt(std::min<size_t>(size - 8, 0x7FFFFFFF));
    z.next_out = rect;
    z.avail_out = kRectBytes;
    const int status = inflate(&z, Z_SYNC_FLUSH);
    have = kRectBytes - z.avail_out;
    inflateEnd(&z);
    // A stream that is cut short or ends early passes here. The reader below is limited to the
    // bytes that did come out, so bits.ok decides whether they were enough.
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return false;
  }
  BitReader bits{rect, have};
  // The first 5 bits give the width of each of the four values that follow, 0 to 31 bits.
  const int n = int(bits.Unsigned(5));
  // The order of the declarators is the order in the file, and each one is complete before the
  // next begins, so the reads cannot be swapped.
  const int32_t xmin = bits.Signed(n), xmax = bits.Signed(n), ymin = bits.Signed(n), ymax = bits.Signed(n);
  if (!bits.ok) return false;
  // Stage coordinates are in twips, 20 to a pixel: 0 to 11000 makes 550 pixels.
  const int64_t w = (int64_t(xmax) - xmin) / 20, h = (int64_t(ymax) - ymin) / 20;
  if (w <= 0 || h <= 0 || w > 10000 || h > 10000) {
    width = 320;
    height = 240;
  } else {
    width = int(w);
    height = int(h);
  }
  return true;
}

bool GetSwfFrameSize(const WString& path, int& width, int& height) {
  width = height = 0;
  const NativePath native = ResolvePath(path.str());
  if (!native.ok) return false;
  std::FILE* in = OpenRegularFileStream(native.path);
  if (!in) return false;
  // The rectangle lies in the first bytes of a plain movie; a compressed one
  // needs no more than a few kilobytes of its stream for it.
  std::vector<uint8_t> bytes(64 * 1024);
  // Shrinks the buffer to what was read, so the zero bytes behind a short file are not parsed as
  // part of it.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
  std::fclose(in);
  return GetSwfFrameSizeFromBytes(bytes.data(), bytes.size(), width, height);
}

bool IsMediaPlayerState(const WString& text) {
  for (const char16_t* name : {u"PAUSED", u"BUFFERING", u"IDLE", u"PLAYING", u"COMPLETED"})
    if (text.EqualsNoCase(name)) return true;
  return false;
}

// The text is stored in result, given to the player if there is one, and returned; a null player
// just yields the text.
WString BuildVideoPlayerFlashVars(CFlashMediaPlayer* player, WString& result, const MediaPlayerParams& params) {
  WString file = params.fileName, streamer, type;
  const WString& media = params.mediaPath;
  if (media.GetLength() >= 4 && media.Left(4).EqualsNoCase(u"rtmp")) {
    const int slash = media.ReverseFind(u'/');
    file = media.Mid(slash + 1);
    streamer = u"&streamer=" + (slash >= 0 ? media.Left(slash) : WString()).str();
    type = WString(u"&type=rtmp");
  }
  const WString autostart(params.autostart ? u"&autostart=true" : u"");
  const WString events(params.events ? u"&funcOnEvent=onEvent" : u"");
  const WString repeat(params.repeat ? u"&repeat=always" : u"");
  const WString skin = params.skin.IsEmpty() ? WString() : WString::Format(u"&skin=%s", params.skin);
  const WString fullScreen(params.fullScreen ? u"&usefullscreen=true" : u"");
  WString controlBar;
  // Switching the bar off wins over controlBarOver; a bar that is on and not over the picture adds
  // no setting.
  if (!params.controlBar) controlBar = WString(u"&controlbar=none");
  else if (params.controlBarOver)
    controlBar = WString(u"&controlbar=over&controlbar.margin=0&controlbar.idlehide=true");
  const WString volume = WString::Format(u"&volume=%s", WString(params.mute ? u"0" : u"100"));
  // Captions need both the plug-in and the file. The closing "&" can leave an empty part in the
  // text, which SetFlashVars skips because it has no "=".
  const WString captions =
      !params.plugins.IsEmpty() && !params.captionsFile.IsEmpty()
          ? WString::Format(u"&plugins=%s&captions.file=%s&captions.back=true&", params.plugins, params.captionsFile)
          : WString();
  result = WString::Format(u"file=%s%s&width=%d&height=%d%s%s%s%s%s%s%s%s%s%s%s", file, streamer,
                           int(params.right - params.left), int(params.bottom - params.top), volume,
                           WString(u"&stretching=exactfit"), type, autostart, events, repeat, skin, fullScreen,
                           WString(u"&displayclick=none"), captions, controlBar);
  if (player) player->SetFlashVars(result);
  return result;
}

// ---- The media player ----

namespace {

// Only "%26" is turned back, so "a%26b%20c" becomes "a&b%20c". This has to happen after the text
// is split at "&", or the file name would be cut in two.
WString DecodeVarValue(const WString& value) {
  WString out = value;
  out.Replace(u"%26", u"&");
  return out;
}

// The value is escaped here; id and type go in as they are, so they must be plain XML names.
WString Property(const char16_t* id, const WString& value, const char16_t* type) {
  return WString::Format(u"<property id=\"%s\"><%s>%s</%s></property>", WString(id), WString(type),
                         XmlEscape(value.str()), WString(type));
}

WString Request(const WString& name, const WString& properties) {
  return WString::Format(u"<invoke name=\"%s\" returntype=\"xml\"><arguments><object>%s</object></arguments></invoke>",
                         name, properties);
}

}  // namespace

// The first three arguments are assigned in the body because those members belong to the base
// class. Nothing is opened until SetMovie.
CFlashMediaPlayer::CFlashMediaPlayer(ui::Window* owner, MediaListener* listener, bool video, RequestSink sink)
    : sink_(std::move(sink)) {
  owner_ = owner;
  listener_ = listener;
  video_ = video;
}

// Every parsed setting is reset first, so nothing from an earlier text survives. Keys are compared
// without regard to case, a repeated key takes its last value, and keys not handled below remain
// only in vars_.
void CFlashMediaPlayer::SetFlashVars(const WString& vars) {
  vars_ = vars;
  file_ = WString();
  autostart_ = repeat_ = false;
  controlBar_ = true;
  WString streamer;
  // The lambda is called on the spot and returns the parts by value; the loop keeps that vector
  // alive until it ends. An empty text gives one empty part, which is skipped.
  for (const std::u16string& part : [&] {
         std::vector<std::u16string> parts;
         const std::u16string& s = vars.str();
         size_t start = 0;
         // The file comes first and may hold "&" only as "%26".
         while (start <= s.size()) {
           const size_t amp = s.find(u'&', start);
           parts.push_back(s.substr(start, amp == std::u16string::npos ? std::u16string::npos : amp - start));
           if (amp == std::u16string::npos) break;
           start = amp + 1;
         }
         return parts;
       }()) {
    // Only the first "=" separates, so "file=a?b=1" keeps the value "a?b=1".
    const size_t eq = part.find(u'=');
    if (eq == std::u16string::npos) continue;
    const WString key(part.substr(0, eq));
    const WString value(part.substr(eq + 1));
    if (key.EqualsNoCase(u"file")) file_ = DecodeVarValue(value);
    else if (key.EqualsNoCase(u"streamer")) streamer = DecodeVarValue(value);
    else if (key.EqualsNoCase(u"autostart")) autostart_ = value.EqualsNoCase(u"true");
    else if (key.EqualsNoCase(u"repeat")) repeat_ = value.EqualsNoCase(u"always");
    else if (key.EqualsNoCase(u"controlbar")) controlBar_ = !value.EqualsNoCase(u"none");
  }
  // A stream server is named apart; only http and https streams play.
  if (!streamer.IsEmpty()) file_ = streamer + u"/" + file_.str();
}

// Needs the settings from SetFlashVars, since the medium comes from file_ and not from the path
// given here.
void CFlashMediaPlayer::SetMovie(const WString& playerPath) {
  (void)playerPath;
  started_ = true;
  // Cleared before opening, so the first mode notice of the new medium announces the player once.
  // When nothing opens, the announcement is made below without waiting for a notice.
  readySent_ = false;
  if (file_.IsEmpty() || !OpenEngine(owner_, listener_, file_, video_)) {
    // Nothing to play: the player is there and idle.
    if (!readySent_) {
      readySent_ = true;
      Send(Request(WString(u"playerReady"), Property(u"id", WString(u"player"), u"string")));
    }
    return;
  }
  if (autostart_) engine_->Play(repeat_);
}

void CFlashMediaPlayer::Send(const WString& request) {
  // Calling an empty std::function throws, so a player without a sink drops its requests.
  if (sink_) sink_(request);
}

WString CFlashMediaPlayer::StateName() const {
  if (!engine_) return WString(u"IDLE");
  switch (engine_->Current()) {
    case mediaplayer::Mode::kOpening:
      return WString(u"BUFFERING");
    case mediaplayer::Mode::kPlaying:
      return WString(u"PLAYING");
    case mediaplayer::Mode::kPaused:
      return WString(u"PAUSED");
    case mediaplayer::Mode::kStopped:
      // One engine mode covers two player states: stopped at the end of the medium is "COMPLETED",
      // stopped anywhere else is "IDLE".
      return WString(engine_->IsAtEnd() ? u"COMPLETED" : u"IDLE");
    case mediaplayer::Mode::kNone:
      break;
  }
  return WString(u"IDLE");
}

bool CFlashMediaPlayer::CallFunction(const WString& function, const WString& first, const WString& second) {
  // Every call is recorded, including those answered with false below.
  calls_.push_back(BuildExternalInterfaceRequest(function, first, second));
  if (function == u"addModelListener") {
    // There is one callback per kind: a later registration replaces the earlier one, and an empty
    // name turns the reports off. META is accepted but nothing is stored for it.
    if (first.EqualsNoCase(u"STATE")) stateCallback_ = second;
    else if (first.EqualsNoCase(u"TIME")) timeCallback_ = second;
    else if (!first.EqualsNoCase(u"META")) return false;
    return true;
  }
  if (function != u"sendEvent") return false;
  // Both names toggle, so PLAY sent while the medium plays pauses it. Unlike STOP, MUTE and
  // VOLUME, they answer false when there is no engine.
  if (first.EqualsNoCase(u"PLAY") || first.EqualsNoCase(u"PLAYPAUSE")) {
    if (!engine_) return false;
    if (engine_->IsPlaying()) engine_->Pause();
    else engine_->Play(repeat_);
    return true;
  }
  if (first.EqualsNoCase(u"STOP")) {
    if (engine_) engine_->Stop();
    return true;
  }
  if (first.EqualsNoCase(u"MUTE")) {
    // Any text other than "true" unmutes.
    if (engine_) engine_->SetMute(second.EqualsNoCase(u"true"));
    return true;
  }
  if (first.EqualsNoCase(u"VOLUME")) {
    // Text that does not start with a number counts as 0, and "50x" counts as 50.
    if (engine_) engine_->SetVolume(std::atoi(second.ToUtf8().c_str()));
    return true;
  }
  return false;
}

bool CFlashMediaPlayer::OnNotifyMode(MediaToken token) {
  if (!IsMine(token)) return false;
  // The ready request goes out before any state request, so the receiver hears of the player
  // before its first state.
  if (!readySent_) {
    readySent_ = true;
    Send(Request(WString(u"playerReady"), Property(u"id", WString(u"player"), u"string")));
  }
  const WString state = StateName();
  // Only a change is reported. The first notice compares with an empty text and so always counts
  // as one: BUFFERING is sent with the old state IDLE, and a following PLAYING with the old state
  // BUFFERING.
  if (state != lastState_.str()) {
    const WString old = lastState_.IsEmpty() ? WString(u"IDLE") : lastState_;
    // Updated even when no callback is set, so a listener added later gets the correct old state
    // with its first change.
    lastState_ = state;
    if (!stateCallback_.IsEmpty())
      Send(Request(stateCallback_,
                   Property(u"newstate", state, u"string") + Property(u"oldstate", old, u"string").str()));
  }
  return true;
}

void CFlashMediaPlayer::ReportTime() {
  if (timeCallback_.IsEmpty() || !engine_ || !engine_->IsReady()) return;
  auto seconds = [](int64_t ms) {
    char text[32];
    // std::to_chars ignores the locale, so the decimal sign is always a point: 1500 ms gives
    // "1.500". The longest 64-bit value needs 21 characters, which fits the buffer.
    const auto r = std::to_chars(text, text + sizeof(text), double(ms) / 1000.0, std::chars_format::fixed, 3);
    return WString::FromUtf8(std::string_view(text, size_t(r.ptr - text)));
  };
  Send(Request(timeCallback_, Property(u"position", seconds(engine_->Position()), u"number") +
                                  Property(u"duration", seconds(engine_->Length()), u"number").str()));
}
