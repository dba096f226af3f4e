#include "engine/platform/settings_store.h"

#include "engine/core/log.h"
#include "engine/data/datetime.h"
#include "engine/platform/atomic_file.h"

#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <system_error>

namespace engine {

namespace {

using Json = nlohmann::ordered_json;

// "<file>.broken-<UTC time>", numbered when that name is taken.
std::filesystem::path AsidePath(const std::filesystem::path& file) {
  // Whole seconds, as the server names a damaged database: 20261227T112442Z.
  std::string stamp;
  for (char c : SystemUtcNow().ToIso8601()) {
    if (c == '.' || c == 'Z') break;
    if (c != ':' && c != '-') stamp += c;
  }
  stamp += 'Z';
  const std::string base = file.string() + ".broken-" + stamp;
  std::filesystem::path aside = base;
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(aside, ec) && n < 1000; ++n) aside = base + "-" + std::to_string(n);
  return aside;
}

// Reads a JSON object file; anything else counts as empty. A file that exists but cannot be read
// as an object is renamed aside first, so whatever it still holds can be recovered by hand and
// the next save does not overwrite it; *keptAside tells the caller.
Json LoadObject(const std::filesystem::path& file, std::string_view what, bool* keptAside) {
  *keptAside = false;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return Json::object();
  auto text = ReadWholeFile(file);
  Json j = text ? Json::parse(*text, nullptr, false) : Json();
  if (text && !j.is_discarded() && j.is_object()) return j;
  const std::filesystem::path aside = AsidePath(file);
  std::filesystem::rename(file, aside, ec);
  *keptAside = !ec;
  const std::string where =
      ec ? " (could not be kept aside: " + ec.message() + ")" : " (kept aside as " + aside.string() + ")";
  if (!text) {
    Log::Error(std::string(what) + " unreadable, starting empty: " + file.string() + where);
  } else {
    Log::Error(std::string(what) + " is not a JSON object, starting empty: " + file.string() + where);
  }
  return Json::object();
}

// Text that is not valid UTF-8 cannot be written as JSON: with replaceInvalidText the bad bytes
// become U+FFFD so the other values still get saved; without it the write fails.
bool WriteObject(const std::filesystem::path& file, const Json& values, const AtomicWriteOptions& options,
                 std::string_view what, bool replaceInvalidText) {
  std::string text;
  try {
    text =
        values.dump(2, ' ', false, replaceInvalidText ? Json::error_handler_t::replace : Json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& e) {
    Log::Error("" + std::string(what) + " not saved: " + e.what());
    return false;
  }
  std::error_code ec;
  if (!file.parent_path().empty()) std::filesystem::create_directories(file.parent_path(), ec);
  std::string error;
  if (!WriteFileAtomically(file, text, options, &error)) {
    Log::Error("" + std::string(what) + " not saved: " + error);
    return false;
  }
  return true;
}

}  // namespace

// ---- MemorySettingsStore ------------------------------------------------------

const Json* MemorySettingsStore::Find(std::string_view key) const {
  auto it = values_.find(std::string(key));
  return it == values_.end() ? nullptr : &*it;
}

bool MemorySettingsStore::HasKey(std::string_view key) const { return Find(key) != nullptr; }

int MemorySettingsStore::GetInt(std::string_view key, int defaultValue) const {
  const Json* v = Find(key);
  if (!v || !v->is_number_integer()) return defaultValue;
  if (v->is_number_unsigned()) {
    auto u = v->get<uint64_t>();
    return u > static_cast<uint64_t>(INT_MAX) ? defaultValue : static_cast<int>(u);
  }
  auto i = v->get<int64_t>();
  return (i < INT_MIN || i > INT_MAX) ? defaultValue : static_cast<int>(i);
}

float MemorySettingsStore::GetFloat(std::string_view key, float defaultValue) const {
  const Json* v = Find(key);
  if (!v || !v->is_number()) return defaultValue;
  return static_cast<float>(v->get<double>());
}

std::string MemorySettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
  const Json* v = Find(key);
  if (!v || !v->is_string()) return std::string(defaultValue);
  return v->get<std::string>();
}

void MemorySettingsStore::SetInt(std::string_view key, int value) { values_[std::string(key)] = value; }

void MemorySettingsStore::SetFloat(std::string_view key, float value) {
  // JSON has no NaN or infinity; such a value would make the whole file unreadable.
  if (!std::isfinite(value)) {
    Log::Warn("Setting \"" + std::string(key) + "\" ignored: not a finite number");
    return;
  }
  values_[std::string(key)] = static_cast<double>(value);
}

void MemorySettingsStore::SetString(std::string_view key, std::string_view value) {
  values_[std::string(key)] = std::string(value);
}

void MemorySettingsStore::DeleteKey(std::string_view key) { values_.erase(std::string(key)); }

void MemorySettingsStore::DeleteAll() {
  values_ = Json::object();
  if (secure_) secure_->DeleteAll();
}

bool MemorySettingsStore::Save() {
  if (!Persist(values_)) return false;
  ++saveCount_;
  return true;
}

bool MemorySettingsStore::Persist(const Json&) { return true; }

// ---- FileSettingsStore --------------------------------------------------------

FileSettingsStore::FileSettingsStore(std::filesystem::path file, ISecureStorage* linkedSecureStorage)
    : MemorySettingsStore(linkedSecureStorage), file_(std::move(file)) {
  values_ = LoadObject(file_, "Stored settings", &unreadableFileKeptAside_);
}

bool FileSettingsStore::Persist(const Json& values) {
  return WriteObject(file_, values, {}, "Stored settings", /*replaceInvalidText=*/true);
}

// ---- MemorySecureStorage ------------------------------------------------------

bool MemorySecureStorage::Has(std::string_view key) const { return values_.contains(std::string(key)); }

std::optional<std::string> MemorySecureStorage::Get(std::string_view key) const {
  auto it = values_.find(std::string(key));
  if (it == values_.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool MemorySecureStorage::Set(std::string_view key, std::string_view value) {
  Json next = values_;
  next[std::string(key)] = std::string(value);
  if (!Persist(next)) return false;
  values_ = std::move(next);
  return true;
}

bool MemorySecureStorage::Delete(std::string_view key) {
  if (!values_.contains(std::string(key))) return true;
  Json next = values_;
  next.erase(std::string(key));
  if (!Persist(next)) return false;
  values_ = std::move(next);
  return true;
}

bool MemorySecureStorage::DeleteAll() {
  values_ = Json::object();
  return true;
}

bool MemorySecureStorage::Persist(const Json&) { return true; }

// ---- FileSecureStorage --------------------------------------------------------

FileSecureStorage::FileSecureStorage(std::filesystem::path file) : file_(std::move(file)) {
  // An older copy may have been created with wider permission bits.
  struct stat st {};
  if (::stat(file_.c_str(), &st) == 0 && (st.st_mode & 077) != 0) ::chmod(file_.c_str(), 0600);
  values_ = LoadObject(file_, "Secure storage", &unreadableFileKeptAside_);
}

bool FileSecureStorage::Persist(const Json& values) {
  // A secret is never stored altered: a value that cannot be written is refused.
  return WriteObject(file_, values, AtomicWriteOptions{0600}, "Secure storage", /*replaceInvalidText=*/false);
}

bool FileSecureStorage::DeleteAll() {
  MemorySecureStorage::DeleteAll();
  std::error_code ec;
  std::filesystem::remove(AtomicTempPath(file_), ec);
  std::filesystem::remove(file_, ec);
  if (ec) {
    Log::Error("Secure storage could not be deleted: " + ec.message());
    return false;
  }
  return true;
}

}  // namespace engine
