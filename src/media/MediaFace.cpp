/*
 * Opens a medium for a player face: an engine is made or reused, the start gate decides whether
 * playing may begin, and the name is checked and mapped before the engine gets it. The gate is one
 * function for the whole process, asked anew at each open.
 */
#include "media/MediaFace.h"

#include <filesystem>

#include "platform/sys/FilePath.h"
#include "platform/ui/Window.h"

int MciModeFromEngine(mediaplayer::Mode mode) {
  switch (mode) {
    case mediaplayer::Mode::kOpening:
      return MCI_MODE_NOT_READY;
    case mediaplayer::Mode::kPlaying:
      return MCI_MODE_PLAY;
    case mediaplayer::Mode::kPaused:
      return MCI_MODE_PAUSE;
    case mediaplayer::Mode::kStopped:
    case mediaplayer::Mode::kNone:
      break;
  }
  return MCI_MODE_STOP;
}

WString MediaSourceName(const WString& pathOrUrl) {
  const std::u16string& s = pathOrUrl.str();
  if (s.find(u"://") != std::u16string::npos)
    return mediaplayer::MediaPlayer::IsAcceptedSource(pathOrUrl) ? pathOrUrl : WString();
  const NativePath native = ResolvePath(s);
  if (!native.ok || native.path.empty()) return WString();
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(native.path, ec);
  return ec ? WString() : WString::FromUtf8(absolute.string());
}

namespace {

std::function<bool(HWND)>& StartGate() {
  static std::function<bool(HWND)> gate;
  return gate;
}

}  // namespace

void SetMediaStartGate(std::function<bool(HWND owner)> gate) { StartGate() = std::move(gate); }

bool CMediaFace::OpenEngine(ui::Window* owner, MediaListener* listener, const WString& path, bool video) {
  HWND window = owner ? owner->GetSafeHwnd() : nullptr;
  if (!engine_ || window != engine_->Owner() || listener != listener_ || video != video_) {
    mediaplayer::Options options;
    options.owner = window;
    options.listener = listener;
    options.video = video;
    // A replacement is built before the assignment destroys the old engine, so both exist briefly.
    engine_ = std::make_unique<mediaplayer::MediaPlayer>(options);
    owner_ = owner;
    listener_ = listener;
    video_ = video;
  }
  // Set before Open so that the medium cannot start ahead of the gate's answer; with no gate this
  // clears a hold left by an earlier open.
  engine_->HoldStart(StartGate() && !StartGate()(window));
  const WString name = MediaSourceName(path);
  if (name.IsEmpty()) {
    // A reused engine may still have the previous medium open, so a refused name closes it.
    engine_->Close();
    return false;
  }
  return engine_->Open(name);
}
