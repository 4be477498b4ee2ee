/*
 * Plays sound and pictures through libmpv and tells a listener when the mode changes or a frame
 * has been drawn. The first accepted Open starts a thread that loads and sets up the engine; its
 * handles come back through Shared and a message to a hidden window. After that mpv's callbacks
 * only post messages, and the UI thread drains the events, keeps the cached state that Current,
 * Position and Length answer from, and renders frames into a bitmap. Commands to mpv are
 * asynchronous, so members record what was asked and events report what happened. Destroy passes
 * the engine to a closing thread.
 */
#include "platform/mediaplayer/MediaPlayer.h"

#include <mpv/client.h>
#include <mpv/render.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DC.h"
#include "platform/net/Http.h"
#include "platform/sys/FileSystem.h"
#include "platform/sys/SharedLibrary.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

namespace mediaplayer {

namespace {

constexpr UINT kEventMessage = WM_USER + 0x3A0;

// The renderer leaves the fourth byte of each pixel undefined: the frame's
// pixels made opaque, eight at a time where the processor has AVX2.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void MakeOpaqueAvx2(uint32_t* p, size_t n) {
  // Sets the top byte and keeps the colour: 0x00123456 becomes 0xFF123456.
  for (size_t i = 0; i < n; ++i) p[i] |= 0xFF000000u;
}
#endif
void MakeOpaque(uint32_t* p, size_t n) {
#if defined(__x86_64__) && defined(__GNUC__)
  // Asked once and kept. The AVX2 variant must not run on a processor without those instructions,
  // so others take the plain loop below, with the same result.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    MakeOpaqueAvx2(p, n);
    return;
  }
#endif
  for (size_t i = 0; i < n; ++i) p[i] |= 0xFF000000u;
}
constexpr UINT kFrameMessage = WM_USER + 0x3A1;
constexpr UINT kStartedMessage = WM_USER + 0x3A2;
// Carries the hold's generation in wParam, so that OnHoldOver can tell a stale message from the
// current one.
constexpr UINT kHoldMessage = WM_USER + 0x3A3;
// An end that mpv reports this much before the medium's own time has passed
// is held until that time (the null audio output ends early).
constexpr auto kHoldSlack = std::chrono::milliseconds(20);
// Frames are rendered at most this large (the picture is scaled down).
constexpr int kMaxSurfaceSide = 4096;

// libmpv and the libraries under it are loaded when the first player starts,
// not with the program: they are many, and most pages play nothing. Only the
// system's libmpv is loaded, by the soname it had when the program was built.
struct MpvApi {
  // True only when every function below was found. The search stops at the first missing name and
  // leaves the rest null, so this is tested before any pointer is used.
  bool loaded = false;
  decltype(&::mpv_command_async) command_async = nullptr;
  decltype(&::mpv_create) create = nullptr;
  decltype(&::mpv_initialize) initialize = nullptr;
  decltype(&::mpv_observe_property) observe_property = nullptr;
  decltype(&::mpv_render_context_create) render_context_create = nullptr;
  decltype(&::mpv_render_context_free) render_context_free = nullptr;
  decltype(&::mpv_render_context_render) render_context_render = nullptr;
  decltype(&::mpv_render_context_set_update_callback) render_context_set_update_callback = nullptr;
  decltype(&::mpv_render_context_update) render_context_update = nullptr;
  decltype(&::mpv_set_option_string) set_option_string = nullptr;
  decltype(&::mpv_set_property_async) set_property_async = nullptr;
  decltype(&::mpv_set_wakeup_callback) set_wakeup_callback = nullptr;
  decltype(&::mpv_terminate_destroy) terminate_destroy = nullptr;
  decltype(&::mpv_wait_event) wait_event = nullptr;
};

const MpvApi& Mpv() {
  static const MpvApi api = [] {
    // Static like the table itself: the library object must not go away when this initializer
    // returns, since the pointers found in it are kept.
    static const sys::SharedLibrary lib(VENDULE_MPV_SONAME);
    MpvApi a;
    a.loaded = lib.Find("mpv_command_async", &a.command_async) && lib.Find("mpv_create", &a.create) &&
               lib.Find("mpv_initialize", &a.initialize) && lib.Find("mpv_observe_property", &a.observe_property) &&
               lib.Find("mpv_render_context_create", &a.render_context_create) &&
               lib.Find("mpv_render_context_free", &a.render_context_free) &&
               lib.Find("mpv_render_context_render", &a.render_context_render) &&
               lib.Find("mpv_render_context_set_update_callback", &a.render_context_set_update_callback) &&
               lib.Find("mpv_render_context_update", &a.render_context_update) &&
               lib.Find("mpv_set_option_string", &a.set_option_string) &&
               lib.Find("mpv_set_property_async", &a.set_property_async) &&
               lib.Find("mpv_set_wakeup_callback", &a.set_wakeup_callback) &&
               lib.Find("mpv_terminate_destroy", &a.terminate_destroy) && lib.Find("mpv_wait_event", &a.wait_event);
    return a;
  }();
  return api;
}

// Handed to observe_property and returned by mpv in reply_userdata, so HandleEvents can switch on
// a number instead of comparing property names.
enum PropertyId : uint64_t { kTimePos = 1, kDuration, kEofReached, kWidth, kHeight, kPause };

// Guards the string behind Outputs(), which does not lock by itself: callers take this mutex
// first.
std::mutex& OutputsMutex() {
  static std::mutex m;
  return m;
}
std::string& Outputs() {
  // The environment is read once, at first use; SetAudioOutputs replaces the value afterwards.
  // When it is empty, StartEngine leaves the choice of output to mpv.
  static std::string outputs = [] {
    const char* env = std::getenv("VENDULE_AUDIO_OUTPUT");
    return std::string(env ? env : "");
  }();
  return outputs;
}

// mpv handles being let go on their own threads, so that no UI call waits
// for a stream or decoder to wind down.
class Closer {
 public:
  // A std::thread destroyed while still joinable ends the program, so the threads left over are
  // joined here.
  ~Closer() { WaitAll(); }
  void Add(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before the thread exists, so WaitAllFor cannot see zero while this work is still to
    // run.
    ++open_;
    threads_.emplace_back([this, work = std::move(work)] {
      work();
      // Taken only after the work is done, so several players can wind down at the same time.
      std::lock_guard<std::mutex> done(mutex_);
      --open_;
      closed_.notify_all();
    });
  }
  void WaitAll() {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The threads are moved out under the lock and joined without it: each needs the mutex to
      // count itself down, and joining while holding it would deadlock.
      threads.swap(threads_);
    }
    for (auto& t : threads)
      if (t.joinable()) t.join();
  }
  bool WaitAllFor(std::chrono::milliseconds limit) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // At the time limit the threads stay in the list and go on working; a later wait can still
      // join them. At zero all work is done and the joins below are short.
      if (!closed_.wait_for(lock, limit, [this] { return open_ == 0; })) return false;
    }
    WaitAll();
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable closed_;
  int open_ = 0;
  std::vector<std::thread> threads_;
};
Closer& TheCloser() {
  static Closer closer;
  return closer;
}

PlayerToken NextToken() {
  // Counts up from 1 and does not reuse a number, so a task still queued for a destroyed player
  // carries a token that no later player has.
  static std::atomic<uintptr_t> next{1};
  return PlayerToken(next++);
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

// What the player shares with its starter thread, mpv's callbacks and the hold thread. The
// callbacks hold a plain pointer to it, so it must outlive the engine; the closing work in Destroy
// keeps a reference until the engine is gone.
struct MediaPlayer::Shared {
  // Written by the starter thread before `started`, read after it.
  mpv_handle* mpv = nullptr;
  mpv_render_context* render = nullptr;
  std::atomic<bool> started{false};
  std::thread starter;
  // Atomic because other threads read it whenever they post; Destroy clears it before the window
  // goes.
  std::atomic<HWND> notifier{nullptr};
  // Set from the first wake-up until HandleEvents begins, so a burst of wake-ups costs one
  // message.
  std::atomic<bool> eventPosted{false};
  std::atomic<bool> framePosted{false};

  // Called on a thread of mpv's choosing, where its client functions must not be called; hence
  // only a message is posted. exchange returns the earlier value, so just the first caller posts.
  static void OnWakeup(void* ctx) {
    auto* s = static_cast<Shared*>(ctx);
    if (!s->eventPosted.exchange(true)) ui::PostMessage(s->notifier.load(), kEventMessage);
  }
  static void OnRenderUpdate(void* ctx) {
    auto* s = static_cast<Shared*>(ctx);
    if (!s->framePosted.exchange(true)) ui::PostMessage(s->notifier.load(), kFrameMessage);
  }
};

// A hidden window on the UI thread that takes mpv's wake-ups.
class MediaPlayer::Notifier : public ui::Window {
 public:
  explicit Notifier(MediaPlayer* player) : player_(player) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kEventMessage) {
      player_->HandleEvents();
      return 0;
    }
    if (message == kStartedMessage) {
      player_->OnStarted();
      return 0;
    }
    if (message == kHoldMessage) {
      player_->OnHoldOver(uint64_t(wParam));
      return 0;
    }
    if (message == kFrameMessage) {
      if (player_->RenderPendingFrame()) player_->PostFrame();
      return 0;
    }
    return ui::Window::WindowProc(message, wParam, lParam);
  }

 private:
  MediaPlayer* player_;
};

MediaPlayer::MediaPlayer(const Options& options) : options_(options), token_(NextToken()) {}

MediaPlayer::~MediaPlayer() { Destroy(); }

// Reaches only players whose engine starts later: StartEngine copies the string once for each
// engine.
void MediaPlayer::SetAudioOutputs(const std::string& outputs) {
  std::lock_guard<std::mutex> lock(OutputsMutex());
  Outputs() = outputs;
}

std::string MediaPlayer::GetAudioOutputs() {
  std::lock_guard<std::mutex> lock(OutputsMutex());
  return Outputs();
}

void MediaPlayer::WaitForClosedPlayers() { TheCloser().WaitAll(); }

bool MediaPlayer::WaitForClosedPlayers(std::chrono::milliseconds limit) { return TheCloser().WaitAllFor(limit); }

bool MediaPlayer::IsAcceptedSource(const WString& pathOrUrl) {
  const std::string s = pathOrUrl.ToUtf8();
  // Load passes the name as a C string, which would end at an embedded zero byte and name
  // something other than what was checked here.
  if (s.empty() || s.find('\0') != std::string::npos) return false;
  const size_t scheme = s.find("://");
  if (scheme != std::string::npos) return StartsWithNoCase(s, "http://") || StartsWithNoCase(s, "https://");
  // Local files only by absolute path: "-" (standard input) and mpv's own
  // prefixes ("av:", "lavfi:", "memory:" ...) never reach mpv as names.
  if (s[0] != '/') return false;
  // Nor a FIFO, a device or a folder, which mpv would wait on or read as a
  // stream. A missing file goes on and fails as mpv reports it.
  const int fd = OpenRegularFile(s);
  if (fd >= 0) {
    close(fd);
    return true;
  }
  // OpenRegularFile's errno decides, so nothing may come between that call and this line. A
  // missing file (ENOENT) gives true.
  return errno != EISDIR && errno != ENXIO;
}

// True means that the source was taken, not that it plays: a medium that cannot be opened shows
// later as an END_FILE error and mode kNone. The state of the previous medium is dropped even when
// the new source is refused.
bool MediaPlayer::Open(const WString& pathOrUrl) {
  CancelHold();
  clockRunning_ = false;
  // Kept before the flag is cleared: a refused source must still stop the medium that mpv has
  // open.
  const bool wasOpen = opened_;
  opened_ = loaded_ = eof_ = playWhenReady_ = false;
  failed_ = false;
  stopped_ = paused_ = true;
  loops_ = 0;
  position_ = duration_ = 0;
  width_ = height_ = 0;
  pendingName_.clear();
  if (!IsAcceptedSource(pathOrUrl)) {
    if (wasOpen && mpv_) {
      const char* stop[] = {"stop", nullptr};
      Command(stop);
    }
    Notify();
    return false;
  }
  if (!shared_) StartEngine();
  if (startFailed_) {
    Notify();
    return false;
  }
  // Kept because mpv may still be starting; OnStarted then loads it. Another Open before that
  // simply replaces the name.
  pendingName_ = pathOrUrl.ToUtf8();
  opened_ = true;
  if (mpv_) Load();
  Notify();
  return true;
}

void MediaPlayer::StartEngine() {
  auto shared = std::make_shared<Shared>();
  notifier_ = std::make_unique<Notifier>(this);
  // The window must exist before the thread starts, because the thread posts to its handle.
  notifier_->CreateEx(0, WString(), WString(u"media"), WS_POPUP, RECT{0, 0, 0, 0}, nullptr, 0);
  shared->notifier = notifier_->GetSafeHwnd();
  Shared* s = shared.get();
  // The thread gets copies and the plain Shared pointer, never `this`: the player may be destroyed
  // while the engine is still starting. Shared itself lasts, since Destroy's closing work joins
  // this thread before letting it go.
  const bool video = options_.video;
  const std::string outputs = GetAudioOutputs();
  shared->starter = std::thread([s, video, outputs] {
    mpv_handle* h = Mpv().loaded ? Mpv().create() : nullptr;
    if (h) {
      if (!outputs.empty()) Mpv().set_option_string(h, "ao", outputs.c_str());
      // Without a usable sound device the medium still runs in silence, with its time advancing.
      Mpv().set_option_string(h, "audio-fallback-to-null", "yes");
      Mpv().set_option_string(h, "vo", video ? "libmpv" : "null");
      if (!video) Mpv().set_option_string(h, "vid", "no");
      // Set before initialize, which is when mpv would read its configuration and scripts. The
      // state logic here relies on three of them: "idle" keeps the engine alive without a medium,
      // "pause" keeps a loaded medium still until BeginPlaying, and "keep-open" leaves a finished
      // medium loaded and paused, so that the end arrives as eof-reached and a seek can start it
      // again.
      const char* const fixed[][2] = {
          {"config", "no"},
          {"load-scripts", "no"},
          {"ytdl", "no"},
          {"terminal", "no"},
          {"input-default-bindings", "no"},
          {"input-vo-keyboard", "no"},
          {"osc", "no"},
          {"idle", "yes"},
          {"keep-open", "yes"},
          {"pause", "yes"},
          {"hwdec", "no"},
          {"sub-auto", "no"},
          {"audio-file-auto", "no"},
          {"resume-playback", "no"},
          {"save-position-on-quit", "no"},
          {"hr-seek", "yes"},
          {"network-timeout", "20"},
          {"load-unsafe-playlists", "no"},
          // Media over https are fetched with the server's certificate checked.
          {"tls-verify", "yes"},
          // A frame is handed over when it is due, so rendering it never
          // waits for its time (the render call runs on the UI thread).
          {"video-timing-offset", "0"},
      };
      for (const auto& option : fixed) Mpv().set_option_string(h, option[0], option[1]);
      if (Mpv().initialize(h) < 0) {
        Mpv().terminate_destroy(h);
        h = nullptr;
      }
    }
    if (h) {
      if (video) {
        const char* api = MPV_RENDER_API_TYPE_SW;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(api)},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        // Without a render context the sound still plays; RenderInto and RedrawSurface return
        // false when render_ is null.
        if (Mpv().render_context_create(&s->render, h, params) < 0) s->render = nullptr;
      }
      // The formats must match the casts in HandleEvents: double for times, int for flags, int64_t
      // for sizes.
      Mpv().observe_property(h, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
      Mpv().observe_property(h, kDuration, "duration", MPV_FORMAT_DOUBLE);
      Mpv().observe_property(h, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
      Mpv().observe_property(h, kWidth, "dwidth", MPV_FORMAT_INT64);
      Mpv().observe_property(h, kHeight, "dheight", MPV_FORMAT_INT64);
      Mpv().observe_property(h, kPause, "pause", MPV_FORMAT_FLAG);
      Mpv().set_wakeup_callback(h, &Shared::OnWakeup, s);
      if (s->render) Mpv().render_context_set_update_callback(s->render, &Shared::OnRenderUpdate, s);
    }
    // The order matters: the handle first, then the flag that publishes it, then the message.
    // OnStarted returns without doing anything if the flag is not set yet.
    s->mpv = h;
    s->started.store(true);
    ui::PostMessage(s->notifier.load(), kStartedMessage);
  });
  // The started message is handled on this same thread, so it cannot be seen before shared_ is
  // set.
  shared_ = std::move(shared);
}

void MediaPlayer::OnStarted() {
  if (!shared_ || !shared_->started.load() || mpv_) return;
  if (!shared_->mpv) {
    // Stays set for the life of the player: every later Open returns false.
    startFailed_ = true;
    if (opened_) failed_ = true;
    Notify();
    return;
  }
  mpv_ = shared_->mpv;
  render_ = shared_->render;
  // Mute and volume set before the engine was there exist only in the members. mpv starts unmuted
  // at 100, so only other values are sent.
  if (muted_) SetMute(true);
  if (volume_ != 100) SetVolume(volume_);
  if (opened_) Load();
  HandleEvents();
}

void MediaPlayer::Load() {
  // mpv may still be running from the previous medium; the new one must wait for BeginPlaying.
  ApplyPause(true);
  // What FFmpeg may open for this medium and for what it names (playlist
  // entries, segments, redirects): a network medium never reaches local
  // files, a local one never the network. Taken by the loadfile that follows.
  const bool remote = pendingName_.find("://") != std::string::npos;
  // The brackets quote the list, whose commas would otherwise separate further demuxer options.
  char* whitelist = const_cast<char*>(remote ? "protocol_whitelist=[http,https,tcp,tls,crypto,httpproxy]"
                                             : "protocol_whitelist=[file,crypto]");
  for (const char* option : {"demuxer-lavf-o", "stream-lavf-o"})
    Mpv().set_property_async(mpv_, 0, option, MPV_FORMAT_STRING, &whitelist);
  if (remote) {
    // Checked against the bundle the results are sent with (asked for here:
    // local media never open libcurl).
    const std::string caFile = net::TrustedCaFile();
    char* ca = const_cast<char*>(caFile.c_str());
    if (!caFile.empty()) Mpv().set_property_async(mpv_, 0, "tls-ca-file", MPV_FORMAT_STRING, &ca);
  }
  // "replace" ends the current medium. Its END_FILE then carries a reason other than error or end
  // of file, which HandleEvents ignores.
  const char* load[] = {"loadfile", pendingName_.c_str(), "replace", nullptr};
  Command(load);
  // A play asked for while mpv was starting waits for the medium as usual.
}

// The engine stays up and idle, so the next Open needs no new start.
void MediaPlayer::Close() {
  CancelHold();
  clockRunning_ = false;
  if (opened_ && mpv_) {
    const char* stop[] = {"stop", nullptr};
    Command(stop);
  }
  opened_ = loaded_ = eof_ = playWhenReady_ = failed_ = false;
  stopped_ = paused_ = true;
  position_ = duration_ = 0;
  Notify();
}

void MediaPlayer::Destroy() {
  CancelHold();
  if (!shared_) return;
  shared_->notifier = nullptr;
  if (notifier_) notifier_->DestroyWindow();
  notifier_.reset();
  mpv_ = nullptr;
  render_ = nullptr;
  // Moving the pointer out leaves shared_ null, so a second Destroy, such as the destructor's,
  // returns early.
  std::shared_ptr<Shared> shared = std::move(shared_);
  TheCloser().Add([shared] {
    // The starter writes both handles, so it is joined before they are read. The render context
    // must then be freed before the mpv handle it belongs to.
    if (shared->starter.joinable()) shared->starter.join();
    if (shared->render) Mpv().render_context_free(shared->render);
    if (shared->mpv) Mpv().terminate_destroy(shared->mpv);
  });
}

// Without an engine the command is dropped; Load, called by OnStarted, makes up for it. The list
// must end with a null pointer.
void MediaPlayer::Command(const char* const* args) {
  if (mpv_) Mpv().command_async(mpv_, 0, const_cast<const char**>(args));
}

void MediaPlayer::ApplyPause(bool pause) {
  if (!mpv_) return;
  int flag = pause ? 1 : 0;
  Mpv().set_property_async(mpv_, 0, "pause", MPV_FORMAT_FLAG, &flag);
}

// True when the play was accepted, even if it begins only later.
bool MediaPlayer::Play(bool loop) {
  if (!opened_ || failed_) return false;
  loop_ = loop;
  if (holding_) return true;  // still playing its last part
  stopped_ = false;
  if (!loaded_ || startHeld_) {
    // Remembered until the medium is loaded and no start hold is set: FILE_LOADED or
    // HoldStart(false), whichever comes last, then calls BeginPlaying.
    playWhenReady_ = true;
    Notify();
    return true;
  }
  BeginPlaying();
  Notify();
  return true;
}

void MediaPlayer::BeginPlaying() {
  playWhenReady_ = false;
  stopped_ = false;
  // A finished medium stands at its last frame, so it is rewound before the pause is lifted.
  // position_ is zeroed here because StartClock reads it before mpv reports the new time.
  if (eof_) {
    const char* seek[] = {"seek", "0", "absolute+exact", nullptr};
    Command(seek);
    eof_ = false;
    position_ = 0;
  }
  paused_ = false;
  ApplyPause(false);
  StartClock();
}

void MediaPlayer::HoldStart(bool hold) {
  if (startHeld_ == hold) return;
  startHeld_ = hold;
  // If the medium is not loaded yet, the FILE_LOADED event starts it instead. Holding one that
  // already plays does not interrupt it.
  if (!hold && playWhenReady_ && opened_ && loaded_ && !failed_) BeginPlaying();
  Notify();
}

// The medium stays loaded and rewound. The position reads 0 at once, without waiting for mpv to
// finish the seek.
bool MediaPlayer::Stop() {
  if (!opened_) return false;
  CancelHold();
  clockRunning_ = false;
  playWhenReady_ = false;
  stopped_ = paused_ = true;
  ApplyPause(true);
  if (loaded_) {
    const char* seek[] = {"seek", "0", "absolute+exact", nullptr};
    Command(seek);
  }
  eof_ = false;
  position_ = 0;
  Notify();
  return true;
}

bool MediaPlayer::Pause() {
  if (!opened_) return false;
  playWhenReady_ = false;
  clockRunning_ = false;
  if (holding_) {
    // mpv has ended already: a pause in the last moment is the end.
    CancelHold();
    FinishEnd();
    Notify();
    return true;
  }
  if (!paused_) {
    // stopped_ is left alone: a medium that was playing becomes kPaused, one that never played
    // stays kStopped.
    paused_ = true;
    ApplyPause(true);
  }
  Notify();
  return true;
}

Mode MediaPlayer::Current() const {
  if (!opened_ || failed_) return Mode::kNone;
  // A play held until the medium shows waits as one still opening does.
  if (!loaded_ || (startHeld_ && playWhenReady_)) return Mode::kOpening;
  // Tested before the stopped flags. During a hold paused_ is still false, so the medium reads as
  // playing until its time is over.
  if (!paused_) return Mode::kPlaying;
  if (stopped_ || eof_) return Mode::kStopped;
  return Mode::kPaused;
}

int64_t MediaPlayer::Position() const {
  if (!loaded_) return 0;
  // mpv's last reported time can fall short of the end: with a duration of 10.0 and a last
  // position of 9.96 a finished medium reports 10000 ms, not 9960.
  const double seconds = eof_ ? std::max(duration_, position_) : position_;
  return static_cast<int64_t>(std::llround(std::max(0.0, seconds) * 1000.0));
}

int64_t MediaPlayer::Length() const {
  return loaded_ ? static_cast<int64_t>(std::llround(std::max(0.0, duration_) * 1000.0)) : 0;
}

void MediaPlayer::SetMute(bool mute) {
  muted_ = mute;
  if (mpv_) {
    int flag = mute ? 1 : 0;
    Mpv().set_property_async(mpv_, 0, "mute", MPV_FORMAT_FLAG, &flag);
  }
}

void MediaPlayer::SetVolume(int volume) {
  volume_ = std::clamp(volume, 0, 100);
  if (mpv_) {
    double v = volume_;
    Mpv().set_property_async(mpv_, 0, "volume", MPV_FORMAT_DOUBLE, &v);
  }
}

// Records when and from where playing began, from which ReachEnd works out when the medium should
// end. It must run after eof_ and position_ are updated.
void MediaPlayer::StartClock() {
  clockStart_ = std::chrono::steady_clock::now();
  clockStartPosition_ = eof_ ? 0 : position_;
  clockRunning_ = true;
}

void MediaPlayer::ReachEnd() {
  // The end can be reported by both eof-reached and END_FILE; the second report changes nothing.
  if (eof_ || holding_) return;
  if (clockRunning_ && !paused_ && duration_ > clockStartPosition_) {
    // Started at 2.0 s of a 5.0 s medium, the end is due 3 s after clockStart_. If mpv reports it
    // after 2.5 s, 500 ms remain, more than the slack, and the end is held; with 10 ms left it
    // counts at once.
    const auto end = clockStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(duration_ - clockStartPosition_));
    if (end - std::chrono::steady_clock::now() > kHoldSlack && shared_) {
      holding_ = true;
      const uint64_t generation = ++holdGeneration_;
      auto cancel = std::make_shared<std::atomic<bool>>(false);
      holdCancel_ = cancel;
      std::shared_ptr<Shared> shared = shared_;
      // Works on its own copies and never touches the player. It sleeps at most 5 ms at a time, so
      // that CancelHold, which joins it on the UI thread, is not kept waiting for the rest of the
      // medium.
      holdThread_ = std::thread([cancel, shared, end, generation] {
        while (!cancel->load()) {
          const auto now = std::chrono::steady_clock::now();
          if (now >= end) break;
          std::this_thread::sleep_for(
              std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(5)));
        }
        if (!cancel->load()) ui::PostMessage(shared->notifier.load(), kHoldMessage, WPARAM(generation));
      });
      return;
    }
  }
  FinishEnd();
}

// Does not notify; the callers do so once their own changes are complete.
void MediaPlayer::FinishEnd() {
  eof_ = true;
  paused_ = stopped_ = true;
  clockRunning_ = false;
}

void MediaPlayer::CancelHold() {
  // The flag must be set before the join, or the join would last until the hold's end. The thread
  // must also be joined before holdThread_ can take another.
  if (holdCancel_) holdCancel_->store(true);
  if (holdThread_.joinable()) holdThread_.join();
  holdCancel_.reset();
  holding_ = false;
}

void MediaPlayer::OnHoldOver(uint64_t generation) {
  // A message may already be queued when its hold is cancelled. If hold 3 was cancelled and hold 4
  // runs, the message with 3 is dropped here.
  if (!holding_ || generation != holdGeneration_) return;
  CancelHold();
  if (opened_ && loaded_) FinishEnd();
  Notify();
}

void MediaPlayer::Notify(bool force) {
  const Mode mode = Current();
  // Without `force` only a change of mode is reported, so callers may notify after any step. The
  // task takes the listener and token by value because the player may be gone when it runs.
  if (mode == lastMode_ && !force) return;
  lastMode_ = mode;
  if (Listener* listener = options_.listener)
    ui::PostTask(options_.owner, [listener, token = token_, mode] { listener->OnPlayerMode(token, mode); });
}

void MediaPlayer::PostFrame() {
  if (Listener* listener = options_.listener)
    ui::PostTask(options_.owner, [listener, token = token_] { listener->OnPlayerFrame(token); });
}

void MediaPlayer::HandleEvents() {
  if (!shared_) return;
  // Cleared before draining: an event arriving during the loop posts a new message. Clearing it
  // afterwards could leave such an event unread.
  shared_->eventPosted = false;
  if (!mpv_) return;  // the engine is still starting: it drains on start
  for (;;) {
    // A zero timeout returns at once, with MPV_EVENT_NONE when the queue is empty. The event's
    // data lasts only until the next call, so values are copied out within the loop.
    mpv_event* event = Mpv().wait_event(mpv_, 0);
    if (!event || event->event_id == MPV_EVENT_NONE) break;
    switch (event->event_id) {
      case MPV_EVENT_FILE_LOADED:
        // The medium may have been closed while it was loading.
        if (!opened_) break;
        loaded_ = true;
        failed_ = false;
        if (playWhenReady_ && !startHeld_) BeginPlaying();
        break;
      case MPV_EVENT_END_FILE: {
        auto* end = static_cast<mpv_event_end_file*>(event->data);
        if (opened_ && end && end->reason == MPV_END_FILE_REASON_ERROR) {
          failed_ = true;
          loaded_ = false;
          playWhenReady_ = false;
        } else if (opened_ && end && end->reason == MPV_END_FILE_REASON_EOF && loaded_) {
          ReachEnd();
        }
        break;
      }
      case MPV_EVENT_PROPERTY_CHANGE: {
        auto* p = static_cast<mpv_event_property*>(event->data);
        // mpv reports a property that has no value now with MPV_FORMAT_NONE. The last position is
        // then kept, while duration and sizes fall back to 0.
        const bool has = p && p->data && p->format != MPV_FORMAT_NONE;
        switch (event->reply_userdata) {
          case kTimePos:
            if (has) position_ = *static_cast<double*>(p->data);
            break;
          case kDuration:
            duration_ = has ? *static_cast<double*>(p->data) : 0;
            break;
          case kWidth:
            // Limited to 0..1048576 before the 64-bit value is narrowed to int.
            width_ = has ? static_cast<int>(std::clamp<int64_t>(*static_cast<int64_t*>(p->data), 0, 1 << 20)) : 0;
            break;
          case kHeight:
            height_ = has ? static_cast<int>(std::clamp<int64_t>(*static_cast<int64_t*>(p->data), 0, 1 << 20)) : 0;
            break;
          case kEofReached:
            if (has && *static_cast<int*>(p->data) && loaded_ && !stopped_) {
              // A loop seeks back and lifts the pause that mpv set itself at the end, then
              // restarts the clock from 0. Without the loop flag, or when paused, this is the real
              // end.
              if (loop_ && !paused_) {
                ++loops_;
                const char* seek[] = {"seek", "0", "absolute+exact", nullptr};
                Command(seek);
                ApplyPause(false);
                position_ = 0;
                StartClock();
              } else {
                ReachEnd();
              }
            }
            break;
          case kPause:
            // mpv pauses by itself at the end of the medium (handled above).
            enginePaused_ = has && *static_cast<int*>(p->data);
            break;
        }
        break;
      }
      default:
        break;
    }
  }
  // A frame that came before the picture's size is drawn now.
  if (framePending_ && width_ > 0 && height_ > 0 && RenderPendingFrame()) PostFrame();
  // Once for the whole batch: a medium that loads and begins playing in one drain goes from
  // kOpening straight to kPlaying.
  Notify();
}

// Zero in either direction means the picture's own size. The new size takes effect with the next
// frame drawn.
void MediaPlayer::SetSurfaceSize(int width, int height) {
  surfaceWantW_ = std::clamp(width, 0, kMaxSurfaceSide);
  surfaceWantH_ = std::clamp(height, 0, kMaxSurfaceSide);
}

bool MediaPlayer::RenderInto(void* pixels, int width, int height, int stride) {
  if (!render_ || !pixels || width <= 0 || height <= 0) return false;
  int size[2] = {width, height};
  size_t pitch = static_cast<size_t>(stride);
  // Blue, green, red and an unused byte, the layout of the 32-bit bitmap that RedrawSurface makes.
  const char* format = "bgr0";
  // Never wait in the render call for the frame's time or for mpv's video
  // thread: the caller is the UI thread.
  int block = 0;
  mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                               {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                               {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>(format)},
                               {MPV_RENDER_PARAM_SW_STRIDE, &pitch},
                               {MPV_RENDER_PARAM_SW_POINTER, pixels},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  return Mpv().render_context_render(render_, params) >= 0;
}

bool MediaPlayer::RenderPendingFrame() {
  if (!shared_) return false;
  // Cleared before asking mpv, so that a frame arriving from here on posts its own message.
  shared_->framePosted = false;
  if (!render_) return false;
  const uint64_t flags = Mpv().render_context_update(render_);
  // A frame that could not be drawn earlier is tried again even when mpv has no new one.
  if (!(flags & MPV_RENDER_UPDATE_FRAME) && !framePending_) return false;
  return RedrawSurface();
}

bool MediaPlayer::RedrawSurface() {
  if (!render_) return false;
  // Set first and cleared only after a successful render, so each early return below leaves the
  // frame to be tried again.
  framePending_ = true;
  int w = surfaceWantW_, h = surfaceWantH_;
  if (w <= 0 || h <= 0) {
    w = width_;
    h = height_;
    if (w > kMaxSurfaceSide || h > kMaxSurfaceSide) {
      // Keeps the proportions: 8192x4320 gives a scale of 0.5 and 4096x2160. The lower limit of 1
      // keeps a very thin picture from vanishing.
      const double scale = static_cast<double>(kMaxSurfaceSide) / std::max(w, h);
      w = std::max(1, static_cast<int>(w * scale));
      h = std::max(1, static_cast<int>(h * scale));
    }
  }
  if (w <= 0 || h <= 0) {
    // The size is not known yet: the frame is rendered once it is.
    return false;
  }
  if (!surface_ || surfaceW_ != w || surfaceH_ != h) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = w;
    // A negative height puts the top row first in memory, the order in which mpv writes and
    // SurfacePixel reads.
    header.biHeight = -h;
    header.biPlanes = 1;
    header.biBitCount = 32;
    void* bits = nullptr;
    surface_ = Bitmap::CreateDIBSection(header, &bits);
    bits_ = static_cast<uint8_t*>(bits);
    // Drawn from one memory device context for its life.
    surfaceDC_ = surface_ && bits_ ? DC::CreateMemory() : nullptr;
    if (!surfaceDC_ || !surfaceDC_->SelectBitmap(surface_)) {
      // Everything is dropped together, so bits_ never outlives its bitmap and the next frame
      // tries to build the surface anew.
      surface_.reset();
      surfaceDC_.reset();
      bits_ = nullptr;
      surfaceW_ = surfaceH_ = 0;
      return false;
    }
    surfaceW_ = w;
    surfaceH_ = h;
  }
  const int stride = w * 4;
  if (!RenderInto(bits_, w, h, stride)) return false;
  framePending_ = false;
  MakeOpaque(reinterpret_cast<uint32_t*>(bits_), static_cast<size_t>(w) * h);
  ++frames_;
  return true;
}

uint32_t MediaPlayer::SurfacePixel(int x, int y) const {
  if (!bits_ || x < 0 || y < 0 || x >= surfaceW_ || y >= surfaceH_) return 0;
  // Masks off the opaque byte that MakeOpaque set. Black therefore reads as 0, the same as a point
  // outside the surface.
  return reinterpret_cast<const uint32_t*>(bits_)[static_cast<size_t>(y) * surfaceW_ + x] & 0xFFFFFFu;
}

void MediaPlayer::DrawSurface(DC* dc, int x, int y, int cx, int cy) const {
  if (!dc || !surface_ || !surfaceDC_ || cx <= 0 || cy <= 0) return;
  // Equal sizes are copied pixel for pixel; only a different size needs the stretching copy.
  if (cx == surfaceW_ && cy == surfaceH_) dc->BitBlt(x, y, cx, cy, surfaceDC_.get(), 0, 0, SRCCOPY);
  else dc->StretchBlt(x, y, cx, cy, surfaceDC_.get(), 0, 0, surfaceW_, surfaceH_, SRCCOPY);
}

}  // namespace mediaplayer
