// A private temporary folder for one run: made with mkdtemp (mode 0700) under
// $TMPDIR or /tmp, and removed with everything in it when its owner removes
// it or is destroyed.
#pragma once
#include <string>

class TempFolder {
 public:
  // Makes the folder; `prefix` starts its name (a random part follows).
  explicit TempFolder(const std::string& prefix = "Vendule-");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // False when the folder could not be made.
  bool IsValid() const { return !path_.empty(); }
  // UTF-8 path without a trailing "/"; empty when not valid or removed.
  const std::string& GetPath() const { return path_; }
  // Deletes the folder and its contents (links are removed, never followed).
  // Answers false when something could not be deleted.
  bool Remove();
  // Also removes the folder when the program ends by a signal (a crash, a
  // kill or an interrupt); the signal then takes its course. One folder at a
  // time: a later call replaces the earlier one.
  void RemoveOnFatalSignal();

 private:
  std::string path_;
};
