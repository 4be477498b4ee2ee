// What every player face shares: one engine (the libmpv player) owned by the
// face, the owner window whose listener receives its notices (posted: a
// notice may come after its face replaced the engine, so the owner asks
// IsMine), and the file name rules at the file-system boundary.
#pragma once
#include <functional>
#include <memory>

#include "platform/mediaplayer/MediaPlayer.h"
#include "platform/text/WString.h"

namespace ui {
class Window;
}

using MediaToken = mediaplayer::PlayerToken;
using MediaListener = mediaplayer::Listener;

// The modes an MCI player reports.
constexpr int MCI_MODE_NOT_READY = 524;
constexpr int MCI_MODE_STOP = 525;
constexpr int MCI_MODE_PLAY = 526;
constexpr int MCI_MODE_SEEK = 528;
constexpr int MCI_MODE_PAUSE = 529;
constexpr int MCI_MODE_OPEN = 530;

// The engine's mode as an MCI mode. A medium that could not be opened
// reports stopped: nothing plays.
int MciModeFromEngine(mediaplayer::Mode mode);

// A medium name as the engine takes it: an http or https address as it
// stands, else the title's path mapped to the file system. Empty when the
// name is refused (another scheme, a drive or share path).
WString MediaSourceName(const WString& pathOrUrl);

// Whether media of an owner window may start playing now (the page runtime
// answers whether the window's page is on screen). A player opened while it
// answers no holds its start until StartHeld. Without a gate media start at
// once.
void SetMediaStartGate(std::function<bool(HWND owner)> gate);

class CMediaFace {
 public:
  virtual ~CMediaFace() = default;
  mediaplayer::MediaPlayer* Engine() const { return engine_.get(); }
  // Whether a notice comes from this face's engine.
  bool IsMine(MediaToken token) const { return engine_ && engine_->Token() == token; }
  long GetPosition() const { return engine_ ? long(engine_->Position()) : 0; }
  long GetLength() const { return engine_ ? long(engine_->Length()) : 0; }
  int IsAtEnd() const { return engine_ && engine_->IsAtEnd() ? 1 : 0; }
  int GetMode() const { return engine_ ? MciModeFromEngine(engine_->Current()) : MCI_MODE_STOP; }
  // Playing: not still opening (a play asked for then waits for the medium),
  // paused or stopped. The owner reads the fall from playing as the end.
  int IsPlaying() const {
    const int mode = GetMode();
    return mode == MCI_MODE_PLAY || mode == MCI_MODE_SEEK ? 1 : 0;
  }
  // Lets a held start go: a play asked for meanwhile begins now.
  void StartHeld() {
    if (engine_) engine_->HoldStart(false);
  }

 protected:
  // Makes the engine on first use and opens `path` in it (asynchronously);
  // its notices go to `listener` through `owner`'s queue. False when the
  // name is refused or the engine cannot start.
  bool OpenEngine(ui::Window* owner, MediaListener* listener, const WString& path, bool video);
  std::unique_ptr<mediaplayer::MediaPlayer> engine_;
  ui::Window* owner_ = nullptr;
  MediaListener* listener_ = nullptr;
  bool video_ = false;
};
