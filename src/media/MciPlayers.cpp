/*
 * Turns the calls of a window's code into calls on the one engine each player inherits, and their
 * outcomes into 1 or 0. An owner must be set before Open, which makes the engine; until then
 * playing, stopping, pausing and muting answer 0. Whether the bar shows is only a stored flag
 * here, which the owner reads back.
 */
#include "media/MciPlayers.h"

int CAudioForWindows::SetOwner(ui::Window* owner, MediaListener* listener, int visible) {
  owner_ = owner;
  listener_ = listener;
  visible_ = visible ? 1 : 0;
  return 0;
}

int CAudioForWindows::Open(const WString& path) {
  if (!owner_) return 0;
  // The answer rests on the engine existing, not on OpenEngine's result: a refused name still
  // gives 1, with the engine kept but closed.
  OpenEngine(owner_, listener_, path, false);
  return engine_ ? 1 : 0;
}

int CAudioForWindows::CloseMedia() {
  if (engine_) engine_->Close();
  return 0;
}

int CAudioForWindows::Play(int loop) {
  loop_ = loop ? 1 : 0;
  return engine_ && engine_->Play(loop_ != 0) ? 1 : 0;
}

int CAudioForWindows::Stop() { return engine_ && engine_->Stop() ? 1 : 0; }

int CAudioForWindows::Pause() { return engine_ && engine_->Pause() ? 1 : 0; }

int CAudioForWindows::OnNotifyMode(MediaToken token, mediaplayer::Mode mode) {
  // The engine itself starts a looping sound again at its end.
  (void)token;
  (void)mode;
  return 0;
}

int CAudioForWindows::ShowControls(int show) {
  visible_ = show ? 1 : 0;
  return 1;
}

int CAudioForWindows::SetMute(bool mute) {
  if (!engine_) return 0;
  engine_->SetMute(mute);
  return 1;
}

int CVideoForWindows::SetOwner(ui::Window* owner, MediaListener* listener) {
  owner_ = owner;
  listener_ = listener;
  return 0;
}

int CVideoForWindows::Open(const WString& path, int showControls, int& width, int& height) {
  if (!owner_) return 0;
  controls_ = showControls ? 1 : 0;
  OpenEngine(owner_, listener_, path, true);
  if (!engine_) return 0;
  // The sizes are only read here: 320 by 240 sets the surface, 0 by 240 leaves it alone.
  if (width > 0 && height > 0) engine_->SetSurfaceSize(width, height);
  return 1;
}

// Destroys the engine, unlike CloseMedia, which keeps it for the next Open; afterwards GetMode
// answers MCI_MODE_STOP and Play 0.
void CVideoForWindows::Close() { engine_.reset(); }

int CVideoForWindows::CloseMedia() {
  if (engine_) engine_->Close();
  return 0;
}

int CVideoForWindows::Play() { return engine_ && engine_->Play(false) ? 1 : 0; }

int CVideoForWindows::Stop() { return engine_ && engine_->Stop() ? 1 : 0; }

int CVideoForWindows::Pause() { return engine_ && engine_->Pause() ? 1 : 0; }

int CVideoForWindows::ShowControls(int show) {
  controls_ = show ? 1 : 0;
  return 1;
}

int CVideoForWindows::SetMute(bool mute) {
  if (!engine_) return 0;
  engine_->SetMute(mute);
  return 1;
}

bool CVideoForWindows::NaturalSize(int& width, int& height) const {
  if (!engine_ || !engine_->HasVideo()) return false;
  width = engine_->NaturalWidth();
  height = engine_->NaturalHeight();
  return true;
}
