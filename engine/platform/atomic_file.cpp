/*
 * Replaces files by writing a sibling temporary file, flushing it and renaming it over the target,
 * then flushing the directory. The first failing step supplies the error text, and later steps are
 * skipped except for closing and removing the temporary file.
 */
#include "engine/platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace engine {

namespace {

// Reads errno, so it must be called before anything else can overwrite the failed call's value.
std::string Reason(const char* step, const std::filesystem::path& p) {
  return std::string(step) + " " + p.string() + ": " + std::strerror(errno);
}

bool WriteAll(int fd, std::string_view data) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    // write may accept only part of the data, so the loop advances by what was taken; an
    // interrupted call is retried.
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// The rename itself is only durable once the directory entry is flushed.
void SyncDirectory(const std::filesystem::path& dir) {
  // A bare file name has an empty parent path, which means the current directory.
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failure is not reported, because the rename has already taken effect.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// Staying in the target's directory keeps both names on one file system, which rename needs.
std::filesystem::path AtomicTempPath(const std::filesystem::path& path) {
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  return tmp;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view data, const AtomicWriteOptions& options,
                         std::string* error) {
  std::string ignored;
  std::string& why = error ? *error : ignored;
  const std::filesystem::path tmp = AtomicTempPath(path);
  const mode_t createMode = options.mode ? static_cast<mode_t>(*options.mode) : 0666;
  // O_TRUNC discards a leftover temporary file's content, and O_NOFOLLOW makes the open fail if
  // the name is a symbolic link.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, createMode);
  if (fd < 0) {
    why = Reason("cannot create", tmp);
    return false;
  }
  bool ok = true;
  // A leftover temp file may carry wider bits; the new content never does.
  if (options.mode && ::fchmod(fd, static_cast<mode_t>(*options.mode)) != 0) {
    why = Reason("cannot set mode of", tmp);
    ok = false;
  }
  if (ok && !WriteAll(fd, data)) {
    why = Reason("cannot write", tmp);
    ok = false;
  }
  // Must precede the rename; otherwise a crash could leave the target's name on incomplete data.
  if (ok && ::fsync(fd) != 0) {
    why = Reason("cannot flush", tmp);
    ok = false;
  }
  // The descriptor is closed even after a failure, but the earlier reason is kept.
  if (::close(fd) != 0 && ok) {
    why = Reason("cannot close", tmp);
    ok = false;
  }
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    why = Reason("cannot rename onto", path);
    ok = false;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  SyncDirectory(path.parent_path());
  return true;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  // An empty file is not an error and yields an empty string.
  if (in.bad()) return std::nullopt;
  return std::move(ss).str();
}

}  // namespace engine
