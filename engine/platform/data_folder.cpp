/*
 * Resolves caller-given names to paths below one root and does the file work on them, once on disk
 * and once in a map. Both versions send each name through DataFolderRelativePath first, so a
 * refused name fails before anything is touched, and different spellings of one file meet at the
 * same path or key. The disk version keeps no file open between calls.
 */
#include "engine/platform/data_folder.h"

#include "engine/core/log.h"
#include "engine/platform/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace engine {

std::filesystem::path DefaultDataFolderPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Relative values are invalid by the base-directory rules and are ignored.
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg) / "korvel";
  // An empty variable counts as unset here too, so the path is not built from "".
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "korvel";
  return std::filesystem::current_path() / "korvel-data";
}

// Leading slashes go first, because joining an absolute path to the root would drop the root.
// Normalising comes before the ".." test: "a/../b" becomes "b" and passes, while "a/../../b"
// becomes "../b" and is refused.
std::optional<std::filesystem::path> DataFolderRelativePath(std::string_view name) {
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  if (name.empty()) return std::nullopt;
  std::filesystem::path rel = std::filesystem::path(std::string(name)).lexically_normal();
  if (rel.empty() || rel.is_absolute()) return std::nullopt;
  for (const auto& part : rel) {
    if (part == "..") return std::nullopt;
  }
  // "a/.." normalises to ".", which would name the folder itself and not a file in it.
  if (rel == ".") return std::nullopt;
  return rel;
}

// A failure is only logged and the object stays usable; WriteText and AppendText try to create the
// directories again.
DiskDataFolder::DiskDataFolder(std::filesystem::path root) : root_(std::move(root)) {
  std::error_code ec;
  std::filesystem::create_directories(root_, ec);
  if (ec) Log::Error("Data folder could not be created: " + root_.string() + ": " + ec.message());
}

std::optional<std::filesystem::path> DiskDataFolder::PathOf(std::string_view name) const {
  auto rel = DataFolderRelativePath(name);
  if (!rel) {
    Log::Error("Data folder refused the name \"" + std::string(name) + "\"");
    return std::nullopt;
  }
  return root_ / *rel;
}

// A directory of that name gives false, and so does a failed status query, since the error_code
// form does not throw.
bool DiskDataFolder::Exists(std::string_view name) const {
  auto p = PathOf(name);
  std::error_code ec;
  return p && std::filesystem::is_regular_file(*p, ec);
}

std::optional<std::string> DiskDataFolder::ReadText(std::string_view name) const {
  auto p = PathOf(name);
  if (!p) return std::nullopt;
  return ReadWholeFile(*p);
}

bool DiskDataFolder::WriteText(std::string_view name, std::string_view text) {
  auto p = PathOf(name);
  if (!p) return false;
  std::error_code ec;
  // The error code is not examined: if the directory is missing, the write below fails and is
  // reported there.
  std::filesystem::create_directories(p->parent_path(), ec);
  std::string error;
  if (!WriteFileAtomically(*p, text, {}, &error)) {
    Log::Error("Data folder write failed: " + error);
    return false;
  }
  return true;
}

bool DiskDataFolder::AppendText(std::string_view name, std::string_view text) {
  auto p = PathOf(name);
  if (!p) return false;
  std::error_code ec;
  std::filesystem::create_directories(p->parent_path(), ec);
  // O_APPEND puts each write at the file's current end, even if another writer has extended it
  // meanwhile.
  int fd = ::open(p->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) {
    Log::Error("Data folder append failed: " + p->string() + ": " + std::strerror(errno));
    return false;
  }
  const char* data = text.data();
  size_t left = text.size();
  bool ok = true;
  // write() may take fewer bytes than asked: of 10 bytes it may accept 4, leaving 6 for the next
  // round. After an error the bytes already written stay, so false can mean a partial append.
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  ::close(fd);
  if (!ok) Log::Error("Data folder append failed: " + p->string());
  return ok;
}

bool DiskDataFolder::Move(std::string_view from, std::string_view to) {
  auto a = PathOf(from);
  auto b = PathOf(to);
  if (!a || !b) return false;
  std::error_code ec;
  std::filesystem::create_directories(b->parent_path(), ec);
  // rename resets ec, so the test below judges the rename alone; a missing target directory shows
  // up as its failure.
  std::filesystem::rename(*a, *b, ec);
  if (ec) {
    Log::Error("Data folder move failed: " + a->string() + " -> " + b->string() + ": " + ec.message());
    return false;
  }
  return true;
}

bool DiskDataFolder::Delete(std::string_view name) {
  auto p = PathOf(name);
  if (!p) return false;
  std::error_code ec;
  std::filesystem::remove(*p, ec);
  // remove() returns false without an error for a missing file, so success is read from ec and not
  // from its result.
  if (ec) {
    Log::Error("Data folder delete failed: " + p->string() + ": " + ec.message());
    return false;
  }
  return true;
}

// ---- MemoryDataFolder -----------------------------------------------------------

namespace {
std::optional<std::string> Key(std::string_view name) {
  auto rel = DataFolderRelativePath(name);
  if (!rel) return std::nullopt;
  return rel->generic_string();
}
}  // namespace

bool MemoryDataFolder::Exists(std::string_view name) const {
  auto k = Key(name);
  return k && files_.count(*k) > 0;
}

std::optional<std::string> MemoryDataFolder::ReadText(std::string_view name) const {
  auto k = Key(name);
  if (!k) return std::nullopt;
  auto it = files_.find(*k);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

bool MemoryDataFolder::WriteText(std::string_view name, std::string_view text) {
  auto k = Key(name);
  if (!k) return false;
  files_[*k] = std::string(text);
  return true;
}

bool MemoryDataFolder::AppendText(std::string_view name, std::string_view text) {
  auto k = Key(name);
  if (!k) return false;
  // operator[] creates an empty entry for a missing key, so appending also creates the file.
  files_[*k] += text;
  return true;
}

bool MemoryDataFolder::Move(std::string_view from, std::string_view to) {
  auto a = Key(from);
  auto b = Key(to);
  if (!a || !b) return false;
  auto it = files_.find(*a);
  if (it == files_.end()) return false;
  // The text is taken out and the old entry erased before the target is set, so moving a file onto
  // its own name keeps its content.
  std::string text = std::move(it->second);
  files_.erase(it);
  files_[*b] = std::move(text);
  return true;
}

bool MemoryDataFolder::Delete(std::string_view name) {
  auto k = Key(name);
  if (!k) return false;
  files_.erase(*k);
  return true;
}

}  // namespace engine
