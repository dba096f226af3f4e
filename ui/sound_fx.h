// SoundFX: the named interface and effect sounds on the central object, played as one-shots on
// the HUD's audio source. Each is a clip name; an empty name is silent.
#pragma once

#include <memory>
#include <string>

#include "core/interface_seams.h"
#include "engine/core/component.h"
#include "engine/world/audio.h"

namespace korvel {

class SoundFX : public engine::Component, public ISoundFX {
 public:
  std::string GemCollectFX, GemSpawnedFX, UfoCrashFX, UFOAppearsFX,
      FillBuildingStorageFXName = "FillBuildingStorage", LevelupBuildingName = "LevelupBuilding", EquipArtifact,
      UnequipArtifact, FuseArtifact, NotificationName = "Notification", RobotArmUnpaused, TutorialHintShown,
      TutorialHintOK, QuestSolved, ClaimQuest, BuildingBoughtName = "BuildingBought", DroneLeaveName = "DroneLeave",
      BugSplatter = "BugSplatter", StandardButtonGood, RobotArmPaused;

  std::shared_ptr<engine::AudioClip> Notification() const override { return Clip(NotificationName); }
  std::shared_ptr<engine::AudioClip> FillBuildingStorageFX() const override { return Clip(FillBuildingStorageFXName); }
  std::shared_ptr<engine::AudioClip> DroneLeave() const override { return Clip(DroneLeaveName); }
  std::shared_ptr<engine::AudioClip> LevelupBuilding() const override { return Clip(LevelupBuildingName); }
  std::shared_ptr<engine::AudioClip> BuildingBought() const override { return Clip(BuildingBoughtName); }
  std::shared_ptr<engine::AudioClip> BugSplatterFX() const override { return Clip(BugSplatter); }

  void describe(engine::Fields& f) override;

 private:
  static std::shared_ptr<engine::AudioClip> Clip(const std::string& name) {
    return name.empty() ? nullptr : engine::AudioClips::Get(name);
  }
};

}  // namespace korvel
