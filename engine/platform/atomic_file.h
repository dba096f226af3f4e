#pragma once
// Whole-file writes that either fully replace the old file or leave it untouched:
// the data goes to "<name>.tmp", is flushed to disk, then renamed over the old file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct AtomicWriteOptions {
  // Permission bits forced on the new file (e.g. 0600); unset keeps the umask default.
  std::optional<unsigned> mode;
};

// False (with a reason in *error) when any step fails; the old file is then intact
// and the temporary file removed.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view data,
                         const AtomicWriteOptions& options = {}, std::string* error = nullptr);

// The temporary file a write goes through, next to the target.
std::filesystem::path AtomicTempPath(const std::filesystem::path& path);

// The whole file, or nullopt when it is missing or unreadable.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

}  // namespace engine
