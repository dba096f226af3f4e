#pragma once
// The application's persistent data folder: the legacy savegame, logs, analytics,
// notifications and other local records live here.
//
// Names are relative to the folder; a leading "/" is allowed (the game writes
// "/korvel_save01.json") and names that would leave the folder ("..") are refused.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class IDataFolder {
 public:
  virtual ~IDataFolder() = default;
  // Where the folder lives on disk ("" for a folder kept in memory).
  virtual std::filesystem::path Root() const = 0;
  virtual bool Exists(std::string_view name) const = 0;
  virtual std::optional<std::string> ReadText(std::string_view name) const = 0;
  // Replaces the whole file atomically; missing subfolders are created.
  virtual bool WriteText(std::string_view name, std::string_view text) = 0;
  // Adds to the end of the file (created when missing); for line logs.
  virtual bool AppendText(std::string_view name, std::string_view text) = 0;
  // Renames within the folder, replacing an existing target.
  virtual bool Move(std::string_view from, std::string_view to) = 0;
  // True when the file is gone afterwards (also when it never existed).
  virtual bool Delete(std::string_view name) = 0;
};

// $XDG_DATA_HOME/korvel, else $HOME/.local/share/korvel, else ./korvel-data.
std::filesystem::path DefaultDataFolderPath();

// The relative path a name stands for, or nullopt when it is empty or leaves the folder.
std::optional<std::filesystem::path> DataFolderRelativePath(std::string_view name);

class DiskDataFolder final : public IDataFolder {
 public:
  // Creates the folder when missing.
  explicit DiskDataFolder(std::filesystem::path root = DefaultDataFolderPath());

  std::filesystem::path Root() const override { return root_; }
  bool Exists(std::string_view name) const override;
  std::optional<std::string> ReadText(std::string_view name) const override;
  bool WriteText(std::string_view name, std::string_view text) override;
  bool AppendText(std::string_view name, std::string_view text) override;
  bool Move(std::string_view from, std::string_view to) override;
  bool Delete(std::string_view name) override;

  // The full path of a name inside the folder, or nullopt when refused.
  std::optional<std::filesystem::path> PathOf(std::string_view name) const;

 private:
  std::filesystem::path root_;
};

// Fake for tests: files kept in memory by their normalised name.
class MemoryDataFolder final : public IDataFolder {
 public:
  std::filesystem::path Root() const override { return {}; }
  bool Exists(std::string_view name) const override;
  std::optional<std::string> ReadText(std::string_view name) const override;
  bool WriteText(std::string_view name, std::string_view text) override;
  bool AppendText(std::string_view name, std::string_view text) override;
  bool Move(std::string_view from, std::string_view to) override;
  bool Delete(std::string_view name) override;

  const std::map<std::string, std::string>& files() const { return files_; }

 private:
  std::map<std::string, std::string> files_;
};

}  // namespace engine
