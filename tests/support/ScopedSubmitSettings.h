// The submit settings are the process's: a test that changes them gives the
// earlier ones back when it ends, so that the suites after it see theirs.
#pragma once
#include "actions/SubmitResults.h"

class ScopedSubmitSettings {
 public:
  explicit ScopedSubmitSettings(const SubmitSettings& settings) : saved_(GetSubmitSettings()) {
    SetSubmitSettings(settings);
  }
  ~ScopedSubmitSettings() { SetSubmitSettings(saved_); }
  ScopedSubmitSettings(const ScopedSubmitSettings&) = delete;
  ScopedSubmitSettings& operator=(const ScopedSubmitSettings&) = delete;

 private:
  SubmitSettings saved_;
};
