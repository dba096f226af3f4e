#pragma once
// Stored settings: a small typed key-value store in one JSON file of the data folder,
// plus secure storage for secrets in a separate file only the user can read.
// Both are used from the main thread only.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Holds secrets such as the account credentials. Every change is written at once.
class ISecureStorage {
 public:
  virtual ~ISecureStorage() = default;
  virtual bool Has(std::string_view key) const = 0;
  virtual std::optional<std::string> Get(std::string_view key) const = 0;
  // False when the change could not be stored; the old value then stays.
  virtual bool Set(std::string_view key, std::string_view value) = 0;
  virtual bool Delete(std::string_view key) = 0;
  virtual bool DeleteAll() = 0;
  // The file was there but could not be read, and was renamed aside; the storage started empty.
  virtual bool UnreadableFileKeptAside() const { return false; }
};

// Values are typed: an int key read as a string gives the default, and so on.
// Changes live in memory until Save().
class ISettingsStore {
 public:
  virtual ~ISettingsStore() = default;
  virtual bool HasKey(std::string_view key) const = 0;
  virtual int GetInt(std::string_view key, int defaultValue = 0) const = 0;
  // Whole numbers stored by hand in the file also read as floats.
  virtual float GetFloat(std::string_view key, float defaultValue = 0.0f) const = 0;
  virtual std::string GetString(std::string_view key, std::string_view defaultValue = {}) const = 0;
  virtual void SetInt(std::string_view key, int value) = 0;
  virtual void SetFloat(std::string_view key, float value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  // Removes every setting and, with it, everything in the linked secure storage.
  virtual void DeleteAll() = 0;
  // Writes the settings out; false when that failed (the old file is kept).
  virtual bool Save() = 0;
  // The file was there but could not be read, and was renamed aside ("<file>.broken-<time>"); the
  // store started empty. That is a damaged install, not a fresh one.
  virtual bool UnreadableFileKeptAside() const { return false; }
};

// In-memory store: the fake for tests and the base of the file store.
class MemorySettingsStore : public ISettingsStore {
 public:
  explicit MemorySettingsStore(ISecureStorage* linkedSecureStorage = nullptr) : secure_(linkedSecureStorage) {}

  bool HasKey(std::string_view key) const override;
  int GetInt(std::string_view key, int defaultValue = 0) const override;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
  void SetInt(std::string_view key, int value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetString(std::string_view key, std::string_view value) override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  bool Save() override;

  bool UnreadableFileKeptAside() const override { return unreadableFileKeptAside_; }

  int saveCount() const { return saveCount_; }
  const nlohmann::ordered_json& values() const { return values_; }
  // Tests: start as a store whose file was found damaged.
  void SetUnreadableFileKeptAside(bool keptAside) { unreadableFileKeptAside_ = keptAside; }

 protected:
  virtual bool Persist(const nlohmann::ordered_json& values);
  nlohmann::ordered_json values_ = nlohmann::ordered_json::object();
  bool unreadableFileKeptAside_ = false;

 private:
  const nlohmann::ordered_json* Find(std::string_view key) const;
  ISecureStorage* secure_;
  int saveCount_ = 0;
};

// JSON file store, written atomically. A missing file starts empty; an unreadable one is renamed
// aside and starts empty (one log line); a temporary file left by an interrupted save is ignored.
class FileSettingsStore final : public MemorySettingsStore {
 public:
  FileSettingsStore(std::filesystem::path file, ISecureStorage* linkedSecureStorage = nullptr);
  const std::filesystem::path& file() const { return file_; }

 protected:
  bool Persist(const nlohmann::ordered_json& values) override;

 private:
  std::filesystem::path file_;
};

class MemorySecureStorage : public ISecureStorage {
 public:
  bool Has(std::string_view key) const override;
  std::optional<std::string> Get(std::string_view key) const override;
  bool Set(std::string_view key, std::string_view value) override;
  bool Delete(std::string_view key) override;
  bool DeleteAll() override;
  bool UnreadableFileKeptAside() const override { return unreadableFileKeptAside_; }
  void SetUnreadableFileKeptAside(bool keptAside) { unreadableFileKeptAside_ = keptAside; }

 protected:
  virtual bool Persist(const nlohmann::ordered_json& values);
  nlohmann::ordered_json values_ = nlohmann::ordered_json::object();
  bool unreadableFileKeptAside_ = false;
};

// A JSON file with mode 0600 (owner read and write only), replaced atomically. An unreadable file
// is renamed aside (keeping its mode) before the storage starts empty.
class FileSecureStorage final : public MemorySecureStorage {
 public:
  explicit FileSecureStorage(std::filesystem::path file);
  const std::filesystem::path& file() const { return file_; }
  bool DeleteAll() override;

 protected:
  bool Persist(const nlohmann::ordered_json& values) override;

 private:
  std::filesystem::path file_;
};

}  // namespace engine
