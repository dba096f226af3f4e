// SaveLoop: the central system's uploads of the savegame (one role of KorvelSystem, which owns it
// and forwards its names here).
//
// Every `frequency` seconds of game time one upload while saving is enabled; at most one upload
// of the loop is in flight. Each attempt has a number and its own time-out in the central
// object's delayed-event queue, so a stale time-out never counts against a later attempt; three
// failures in a row show the no-internet popup. Pause, focus loss and quit send one leave-time
// upload (the HTTP client is pumped by hand before returning, since the app may be suspended).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/routine.h"

namespace korvel {

class KorvelSystem;
struct ResponseObject;

class SaveLoop {
 public:
  explicit SaveLoop(KorvelSystem& system) : system_(system) {}

  engine::Routine WriteSavegame();
  void Tick(float deltaTime) { saveAgainTimer -= deltaTime; }
  void DoSendSavegame();
  void SaveCallback(ResponseObject& response);
  void OnSavingFailed();
  void SaveOnQuit(bool quitOnCallback);
  bool ApplicationWantsToQuit();
  void HandleApplicationPause(bool pause);
  void HandleApplicationFocus(bool focus);
  void HandleApplicationQuit();

  int32_t SaveTimeoutSeconds() const { return saveTimeout_; }
  bool SaveTimeoutArmed() const { return !saveTimeoutHandle_.empty(); }
  std::optional<int64_t> LastUploadStatus() const { return lastUploadStatus_; }
  bool LeaveUploadAnswered() const { return leaveUploadAnswered_; }

  // The central system's fields of the same names.
  float SaveToBackendFrequency = 30;
  float saveAgainTimer = -1;
  int32_t SaveErrorCount = 0;
  bool SavingEnabled = true;
  bool SkipSaveOnExit = false;
  bool SavingFromLeaveInProgress = false;

 private:
  KorvelSystem& system_;
  int32_t saveTimeout_ = 20;
  std::string saveTimeoutHandle_;
  // The number of the newest attempt; a time-out or a reply of an older one is recognised by it.
  uint64_t saveAttempt_ = 0;
  std::optional<int64_t> lastUploadStatus_;
  bool leaveUploadAnswered_ = false;
};

}  // namespace korvel
