// One sound or movie player over libmpv: the contract every media player of
// the program is a face of. Opening is asynchronous (no call waits for the
// network or the decoder); mode changes and new video frames reach the
// owner's listener as tasks posted to the owner window, on the UI thread.
// Video is rendered by mpv's software renderer into a 32-bit surface the
// player keeps (bytes B, G, R, X, top-down, the layout of our bitmaps), and
// the owner draws it.
//
// Playback keeps the medium's clock even without a sound device: when no
// audio output can be opened, mpv's null output takes its place, so a
// 2-second sound still lasts 2 seconds; its end is reported once they have
// passed (the null output reports it a little early).
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/WString.h"
#include "platform/ui/Handles.h"

class Bitmap;
class DC;
struct mpv_handle;
struct mpv_render_context;

namespace mediaplayer {

// Modes as the owner sees them.
enum class Mode {
  kNone,     // nothing opened, or the medium could not be opened
  kOpening,  // opened, not yet ready (file probing, network, buffering)
  kStopped,  // ready at the start, stopped by Stop, or at the end
  kPlaying,
  kPaused,
};

// Names the player a notice comes from: a notice that waited in the queue
// while its player was replaced carries the old player's token.
enum class PlayerToken : uintptr_t {};

// Told of a player's notices. Each is a task posted to the owner window, so
// it comes on the UI thread in the order of the window's posted messages,
// and is dropped unrun when the window is gone by then.
class Listener {
 public:
  // The player's mode changed to `mode`.
  virtual void OnPlayerMode(PlayerToken player, Mode mode) = 0;
  // A new video frame is in the player's surface.
  virtual void OnPlayerFrame(PlayerToken player) {}

 protected:
  ~Listener() = default;
};

struct Options {
  // The window the notices are posted to and the listener they call; none:
  // not posted.
  HWND owner = nullptr;
  Listener* listener = nullptr;
  // Decode and render the picture (false: sound only).
  bool video = false;
};

class MediaPlayer {
 public:
  explicit MediaPlayer(const Options& options);
  ~MediaPlayer();
  MediaPlayer(const MediaPlayer&) = delete;
  MediaPlayer& operator=(const MediaPlayer&) = delete;

  // The audio outputs mpv tries in turn ("null" plays silently in real
  // time; empty: mpv's own list). Taken by players made afterwards; the
  // environment variable VENDULE_AUDIO_OUTPUT gives the start value.
  static void SetAudioOutputs(const std::string& outputs);
  static std::string GetAudioOutputs();
  // Waits until the players closed in the background have let go of mpv
  // (tests).
  static void WaitForClosedPlayers();
  // The same for at most `limit`; false when some still wind down (mpv may
  // take seconds to let go of its audio output on a loaded machine).
  static bool WaitForClosedPlayers(std::chrono::milliseconds limit);
  // Whether a medium name may be opened: a local file path, or an http or
  // https address. Other schemes (and mpv's own protocol prefixes) are
  // refused.
  static bool IsAcceptedSource(const WString& pathOrUrl);

  // Starts opening a medium (closing the one before); the player stays
  // paused at the start until Play. False when the name is refused or mpv
  // cannot be started; the mode is then kNone.
  bool Open(const WString& pathOrUrl);
  void Close();
  // Plays from the current position; with `loop` the medium starts again at
  // its end (LoopCount counts the restarts). False without a medium or
  // while it failed to open. A medium that is still opening plays as soon
  // as it is ready.
  bool Play(bool loop);
  // Stops and goes back to the start.
  bool Stop();
  bool Pause();
  // While held, a play waits (as for a medium still opening) and starts when
  // the hold is let go: the picture or sound it belongs to is not on screen
  // yet.
  void HoldStart(bool hold);
  bool StartHeld() const { return startHeld_; }
  bool IsPlaying() const { return Current() == Mode::kPlaying; }
  Mode Current() const;
  // The opened medium failed (not media, cut, missing, refused by the
  // server); the mode is kNone.
  bool Failed() const { return failed_; }
  bool IsReady() const { return loaded_; }
  // Milliseconds; 0 until known.
  int64_t Position() const;
  int64_t Length() const;
  bool IsAtEnd() const { return loaded_ && eof_; }
  // mpv itself reports that it holds still (paused or at the end).
  bool EngineHolds() const { return enginePaused_; }
  int LoopCount() const { return loops_; }
  // The picture's size; 0 x 0 until known and for sounds.
  int NaturalWidth() const { return width_; }
  int NaturalHeight() const { return height_; }
  bool HasVideo() const { return width_ > 0 && height_ > 0; }
  void SetMute(bool mute);
  bool IsMuted() const { return muted_; }
  // 0 to 100.
  void SetVolume(int volume);
  PlayerToken Token() const { return token_; }
  // The window the notices are posted to.
  HWND Owner() const { return options_.owner; }

  // ---- Video surface ----
  // The size frames are rendered at (mpv scales); 0 x 0: the natural size.
  void SetSurfaceSize(int width, int height);
  // Renders the current frame now when one is pending; true when the
  // surface changed. The frame message does this before it is posted.
  bool RenderPendingFrame();
  // Renders the current frame into the surface again (after a size change).
  bool RedrawSurface();
  int SurfaceWidth() const { return surfaceW_; }
  // The surface as a 32-bit top-down bitmap (opaque pixels); null until the
  // first frame.
  const std::shared_ptr<Bitmap>& Surface() const { return surface_; }
  // The colour 0x00RRGGBB of one surface pixel (0 outside).
  uint32_t SurfacePixel(int x, int y) const;
  int FramesRendered() const { return frames_; }
  // Draws the surface into `dc` at (x, y), stretched to cx x cy.
  void DrawSurface(DC* dc, int x, int y, int cx, int cy) const;
  // Renders the current frame into any 32-bit surface (bench and owners
  // with a surface of their own); false when mpv has nothing to render.
  bool RenderInto(void* pixels, int width, int height, int stride);

  // Handles what mpv reported (the notifier calls it on the UI thread).
  void HandleEvents();

 private:
  struct Shared;
  class Notifier;
  void Destroy();
  // mpv is made and started on a thread of its own (it takes tens of
  // milliseconds); the medium is loaded once it is there.
  void StartEngine();
  void OnStarted();
  void Load();
  void Notify(bool force = false);
  void PostFrame();
  // Starts playing a loaded medium that waited for its play.
  void BeginPlaying();
  void Command(const char* const* args);
  void ApplyPause(bool pause);
  // The medium's own clock: playing started (again) now at the position.
  void StartClock();
  // mpv reached the end. It is the end once the medium's time since the
  // play started has passed; until then the player still plays (a hold).
  void ReachEnd();
  void FinishEnd();
  void CancelHold();
  void OnHoldOver(uint64_t generation);

  Options options_;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<Notifier> notifier_;
  PlayerToken token_{};
  ::mpv_handle* mpv_ = nullptr;
  ::mpv_render_context* render_ = nullptr;
  std::string pendingName_;
  bool startFailed_ = false;
  bool opened_ = false;
  bool loaded_ = false;
  bool failed_ = false;
  bool eof_ = false;
  bool stopped_ = true;
  bool paused_ = true;  // what we asked mpv for
  bool playWhenReady_ = false;
  bool startHeld_ = false;
  bool loop_ = false;
  bool enginePaused_ = true;
  bool muted_ = false;
  int volume_ = 100;
  int loops_ = 0;
  double position_ = 0;
  double duration_ = 0;
  int width_ = 0;
  int height_ = 0;
  Mode lastMode_ = Mode::kNone;
  int surfaceWantW_ = 0;
  int surfaceWantH_ = 0;
  int surfaceW_ = 0;
  int surfaceH_ = 0;
  std::shared_ptr<Bitmap> surface_;
  std::unique_ptr<DC> surfaceDC_;  // holds surface_
  uint8_t* bits_ = nullptr;
  int frames_ = 0;
  bool framePending_ = false;
  std::chrono::steady_clock::time_point clockStart_{};
  double clockStartPosition_ = 0;
  bool clockRunning_ = false;
  bool holding_ = false;
  uint64_t holdGeneration_ = 0;
  std::shared_ptr<std::atomic<bool>> holdCancel_;
  std::thread holdThread_;
};

}  // namespace mediaplayer
