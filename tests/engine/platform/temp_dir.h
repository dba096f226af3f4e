/*
 * Makes a uniquely named directory when constructed and deletes it with its contents when
 * destroyed; copying is disabled so that one object owns the folder.
 */
#pragma once
// A fresh folder under the system temp folder, removed with everything in it.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace engine::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel_platform_XXXXXX").string();
    // mkdtemp rewrites the trailing X characters in place, so it needs the string's own writable
    // buffer.
    char* made = mkdtemp(pattern.data());
    path_ = made ? std::filesystem::path(made) : std::filesystem::path();
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing from the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace engine::testing
