/*
 * Picks the data folder afresh on each call, so a later SetDataRoot takes effect at once.
 */
#include "engine/core/paths.h"

#include <cstdlib>
#include <filesystem>

#ifndef KORVEL_DEFAULT_DATA_DIR
#define KORVEL_DEFAULT_DATA_DIR "data"
#endif

namespace engine {

namespace {
std::string& Override() {
  static std::string value;
  return value;
}
}  // namespace

std::string DataRoot() {
  if (!Override().empty()) return Override();
  if (const char* env = std::getenv("KORVEL_DATA"); env != nullptr && *env != '\0') return env;
  return KORVEL_DEFAULT_DATA_DIR;
}

void SetDataRoot(std::string directory) { Override() = std::move(directory); }

std::string DataPath(const std::string& relative) {
  // Normalising works on the text alone, so nothing need exist: "data" with "ui/../scenes" gives
  // "data/scenes".
  return (std::filesystem::path(DataRoot()) / relative).lexically_normal().generic_string();
}

}  // namespace engine
