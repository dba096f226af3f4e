// The legacy local savegame file and the backups that keep a save before it is replaced or cut.
#include "save/savegame.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/log.h"

namespace korvel {

using engine::Log;

// Reads, writes and deletes the one save file in the data folder, and keeps copies of saves that
// must not be lost. LoadFromFile adopts a save into Data, while ReadLegacySave hands back a
// separate object and leaves Data alone. Both compare the version with CURRENT_SAVEGAME_VERSION
// and keep a save of another version under a backup name. Without a data folder, loading finds
// nothing and writing only logs an error.
std::string Savegame::SaveFilePath() {
  return (services.dataFolder != nullptr ? services.dataFolder->Root().string() : std::string()) + SaveFileName;
}

void Savegame::LoadFromFile() {
  Log::Milestone("Loading savegame from path: " + SaveFilePath());
  std::string text;
  if (services.dataFolder != nullptr && services.dataFolder->Exists(SaveFileName)) {
    // A file that cannot be read counts as empty text, and the load then ends with Data unchanged.
    text = services.dataFolder->ReadText(SaveFileName).value_or(std::string());
  } else {
    Log::Milestone("Savegame path not found");
  }
  if (text.empty()) return;
  // Parsed into a separate object so that a rejected text leaves the current Data as it was.
  SavegameData parsed;
  if (!Parse(text, parsed, SaveFileName)) return;
  Data = std::move(parsed);
  if (!Data.Bases) return;
  if (Data.SavegameVersion == CURRENT_SAVEGAME_VERSION) {
    HasLoadedData = true;
    Data.Loaded = Now();
  } else {
    Log::Milestone("OLD savegame found, not loading");
    // A fresh save will replace this file on the next write; keep it.
    WriteBackup("version" + std::to_string(Data.SavegameVersion), text);
    HasLoadedData = false;
  }
}

void Savegame::Write() {
  // After Delete, a later write would bring the file back, so it is skipped.
  if (IsDeleted) return;
  Data.SavegameVersion = CURRENT_SAVEGAME_VERSION;
  Data.Saved = Now();
  // Passes false because the version is already set above; PlanetScene is written as it stands.
  if (services.dataFolder == nullptr || !services.dataFolder->WriteText(SaveFileName, GetSerializedData(false))) {
    Log::Error("Savegame could not be written to " + SaveFilePath());
  }
}

void Savegame::Delete() {
  if (services.dataFolder != nullptr) services.dataFolder->Delete(SaveFileName);
  IsDeleted = true;
}

std::shared_ptr<Savegame::SavegameData> Savegame::ReadLegacySave() {
  Log::Info("Checking if I can read an old savegame");
  if (services.dataFolder == nullptr || !services.dataFolder->Exists(SaveFileName)) return nullptr;
  auto text = services.dataFolder->ReadText(SaveFileName);
  if (!text) return nullptr;
  auto data = std::make_shared<SavegameData>();
  if (!Parse(*text, *data, SaveFileName)) return nullptr;
  if (data->SavegameVersion != CURRENT_SAVEGAME_VERSION) {
    // Another version means a fresh game, and the server would refuse it: kept, not sent.
    Log::Milestone("OLD savegame found, not sending it: version " + std::to_string(data->SavegameVersion));
    // Moved rather than copied, so the next check finds no file and does not handle the same save
    // again.
    MoveLegacySaveAside("version" + std::to_string(data->SavegameVersion));
    return nullptr;
  }
  return data;
}

// Returns true only when a file existed and was moved; the content is neither parsed nor checked.
bool Savegame::MoveLegacySaveToBackup() {
  if (services.dataFolder == nullptr || !services.dataFolder->Exists(SaveFileName)) return false;
  Log::Milestone("Savegame was migrated! Will pseudo delete the file now");
  if (!services.dataFolder->Move(SaveFileName, MigrationBackupFileName)) {
    Log::Error("Legacy savegame could not be moved to " + std::string(MigrationBackupFileName));
    return false;
  }
  return true;
}

std::string Savegame::BackupFileName(std::string_view reason) {
  std::string stamp;
  for (char c : Now().ToIso8601()) {
    // Drops the separators from the time, so 03:04:05 becomes 030405 in the name.
    if (c != ':' && c != '-' && c != '.') stamp += c;
  }
  const std::string base = "/korvel_save01__backup_" + std::string(reason) + "_" + stamp;
  std::string name = base + ".json";
  if (services.dataFolder == nullptr) return name;
  // Two backups with the same reason and time stamp need different names: the second ends in _2,
  // the third in _3, and the search stops at _999.
  for (int n = 2; services.dataFolder->Exists(name) && n < 1000; ++n) name = base + "_" + std::to_string(n) + ".json";
  return name;
}

// Writes the given text to a new file and leaves the save file in place. Returns the backup's
// name, or an empty string when nothing was written.
std::string Savegame::WriteBackup(std::string_view reason, std::string_view text) {
  if (services.dataFolder == nullptr) {
    Log::Error("No data folder: savegame backup (" + std::string(reason) + ") not written");
    return {};
  }
  const std::string name = BackupFileName(reason);
  if (!services.dataFolder->WriteText(name, text)) {
    Log::Error("Savegame backup could not be written: " + name);
    return {};
  }
  Log::Milestone("Savegame backup written: " + name);
  return name;
}

std::string Savegame::MoveLegacySaveAside(std::string_view reason) {
  if (services.dataFolder == nullptr || !services.dataFolder->Exists(SaveFileName)) return {};
  const std::string name = BackupFileName(reason);
  if (!services.dataFolder->Move(SaveFileName, name)) {
    Log::Error("Legacy savegame could not be moved to " + name);
    return {};
  }
  Log::Milestone("Legacy savegame kept as " + name);
  return name;
}

}  // namespace korvel
