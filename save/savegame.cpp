// The savegame's process-wide state, the fresh save, adopting a stored save,
// and what the save asks of the rest of the game.
#include "save/savegame.h"

#include <memory>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/data/json.h"
#include "save/savegame_internal.h"

namespace korvel {

using engine::Log;

namespace savegame_detail {

std::string CurrentPlanetId() {
  const IGameQueries* game = Savegame::services.game;
  return game != nullptr ? game->CurrentPlanetID() : std::string();
}

void LogRejected(std::string_view textName, std::string_view reason) {
  Log::Error("Savegame \"" + std::string(textName) + "\" rejected: " + std::string(reason));
}

}  // namespace savegame_detail

namespace {

using savegame_detail::CurrentPlanetId;
using savegame_detail::FindNullRecord;
using savegame_detail::LogRejected;

bool AdoptParsed(std::shared_ptr<Savegame::SavegameData> serverData, const std::function<std::string()>& original) {
  if (!serverData) return false;
  if (!serverData->Bases) {
    Log::Info("not setting savegame data from server because bases are null");
    return false;
  }
  // Another version is never adopted, whatever else it holds.
  if (serverData->SavegameVersion != Savegame::CURRENT_SAVEGAME_VERSION) {
    Log::Milestone("OLD savegame found, not loading");
    // The next upload replaces the stored save; keep this one.
    Savegame::WriteBackup("version" + std::to_string(serverData->SavegameVersion), original());
    Savegame::HasLoadedData = false;
    return false;
  }
  if (auto path = FindNullRecord(*serverData)) {
    LogRejected("server savegame", "member \"" + *path + "\": null record");
    Savegame::WriteBackup("unreadable", original());
    return false;
  }
  Savegame::HasLoadedData = true;
  // A copy: the caller's record (the login reply) stays whole and shares the
  // sub-records, as one object would.
  Savegame::Data = *serverData;
  if (!Savegame::Data.PlanetScene || Savegame::Data.PlanetScene->empty())
    Savegame::Data.PlanetScene = CurrentPlanetId();
  Savegame::Data.Loaded = Savegame::Now();
  return true;
}

}  // namespace

// ---- process-wide state ---------------------------------------------------------

Savegame::State Savegame::state;
// References to static members are bound at compile time, so these are valid
// before any dynamic initialiser runs.
Savegame::SavegameData& Savegame::Data = Savegame::state.Data;
bool& Savegame::IsDeleted = Savegame::state.IsDeleted;
bool& Savegame::HasLoadedData = Savegame::state.HasLoadedData;
std::vector<std::string>& Savegame::allBases = Savegame::state.allBases;
Savegame::Services& Savegame::services = Savegame::state.services;

engine::Event<const std::string&, BuildingId, int, int> Savegame::OnBuildingBought;
engine::Event<const std::string&, BuildingId, int> Savegame::OnRobotArmBought;
engine::Event<const std::string&, BuildingId, BuildingModel*> Savegame::OnBuildingModelEnabled;
engine::Event<BuildingId, int> Savegame::OnUpgradeBought;
engine::Event<BuildingModel*, int> Savegame::OnEnergyUpgradeBought;
engine::Event<QuestId> Savegame::OnQuestClaimed;
engine::Event<TutorialStepId> Savegame::OnTutorialStepSolved;
engine::Event<TutorialEventId, bool> Savegame::OnCustomEvent;
engine::Event<> Savegame::OnArtifactInventoryChanged;
engine::Event<> Savegame::OnShopEnabled;
engine::Event<> Savegame::OnUFOCaught;
engine::Event<BugType> Savegame::OnBugCaught;
engine::Event<> Savegame::OnDroneMissionStarted;

engine::DateTime Savegame::Now() { return services.now ? services.now() : engine::SystemUtcNow(); }

// ---- set-up and adoption ----------------------------------------------------------

void Savegame::Init(const std::vector<std::string>& baseIds) {
  Log::Info("Bases init: " + std::to_string(baseIds.size()));
  allBases = baseIds;
  SavegameData data;
  data.Wallet = std::make_shared<Savegame::Wallet>();
  data.Wallet->Resources[ResourceType::SteelBar] = 0;
  data.Wallet->Resources[ResourceType::IronOre] = 0;
  data.Bases.emplace();
  data.DroneRewardQueue.emplace();
  for (const auto& id : baseIds) data.Bases->try_emplace(id, std::make_shared<Town>());
  data.Researches.emplace();
  data.Created = Now();
  data.PlanetStarted = data.Created;
  data.PlayDurations.emplace();
  Data = std::move(data);
  InitShop(false);
  Data.Quality = CreateDefaultQualitySettings();
  Data.Progress = std::make_shared<ProgressData>();
  Data.BuildingUpgrades.emplace();
  Data.ClaimedQuests.emplace();
  Data.SolvedTutorialSteps.emplace();
  Data.CustomEvents.emplace();
  Data.Artifacts.emplace();
  Data.QuestCounter.emplace();
  Data.BuildingsBoughtWithGems.emplace();
  Data.FirstInstallVersion = services.applicationVersion;
  Data.AdBoostActive = Data.Created;
}

std::shared_ptr<Savegame::QualitySettings> Savegame::CreateDefaultQualitySettings() {
  auto q = std::make_shared<QualitySettings>();
  q->FpsSixty = true;
  q->PostProcessing = true;
  q->Bloom = true;
  q->FXAA = true;
  q->Shadows = true;
  q->Resolution = 0.7f;
  q->SoundVolume = 1;
  q->FXVolume = 1;
  q->AutoLevel = QualitySettingsGraphicsLevel::Undetected;
  q->QualityLevel = 2;
  q->AllowNotifications = true;
  q->DroneNotifications = true;
  q->StorageNotifications = true;
  return q;
}

void Savegame::SetDataFromServer(std::shared_ptr<SavegameData> serverData) {
  const SavegameData* raw = serverData.get();
  AdoptParsed(std::move(serverData), [raw] { return raw != nullptr ? Serialize(*raw) : std::string(); });
}

namespace {

// Removes every null list element and null object member, at any depth; whether any went. A
// null member of a record reads as absent anyway; in a list or map it is an entry without a value.
bool DropNullEntries(engine::Json& json) {
  bool dropped = false;
  if (json.is_array()) {
    for (auto it = json.begin(); it != json.end();) {
      if (it->is_null()) {
        it = json.erase(it);
        dropped = true;
      } else {
        dropped |= DropNullEntries(*it);
        ++it;
      }
    }
  } else if (json.is_object()) {
    for (auto it = json.begin(); it != json.end();) {
      if (it.value().is_null()) {
        it = json.erase(it);
        dropped = true;
      } else {
        dropped |= DropNullEntries(it.value());
        ++it;
      }
    }
  }
  return dropped;
}

}  // namespace

bool Savegame::SetDataFromServerJson(const engine::Json& serverSave) {
  if (serverSave.is_null()) return false;
  auto original = [&serverSave] { return engine::DumpJson(serverSave, engine::JsonWriteOptions{2, false}); };
  auto parsed = std::make_shared<SavegameData>();
  if (ParseJson(serverSave, *parsed, "server savegame")) return AdoptParsed(std::move(parsed), original);
  // The stored text is kept whole before anything is dropped from it.
  WriteBackup("unreadable", original());
  // One entry without a value must not cost the player the rest of the save.
  engine::Json pruned = serverSave;
  if (!DropNullEntries(pruned) || !ParseJson(pruned, *parsed, "server savegame without its null entries")) {
    return false;
  }
  Log::Milestone("Server savegame adopted without its null entries");
  return AdoptParsed(std::move(parsed), original);
}

void Savegame::SetData(SavegameData data) { Data = std::move(data); }

void Savegame::SetSavedTime(engine::DateTime serverTime) { Data.Saved = serverTime; }

// ---- what the save asks of the rest of the game ------------------------------------

void Savegame::ClearPlayerPrefs() {
  if (services.clearPlayerPrefs) services.clearPlayerPrefs();
}

void Savegame::PrintPlayerprefs() {
  Log::Info("Privacy Accepted: " + (services.privacyAcceptedTime ? services.privacyAcceptedTime() : std::string()));
}

}  // namespace korvel
