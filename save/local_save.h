// LocalSave: the copy of the newest savegame this install sent to its server, kept in the data
// folder. Progress made while the server cannot be reached, or lost on the server's side (a
// database made afresh), or left behind by lost credentials, is still on the device: the next
// start uploads a copy the server never confirmed, and a registration sends the copy along.
//
// One file, replaced atomically at every upload and once more when the server confirms it:
//   {"userid": "<account>", "acknowledged": <bool>, "written": "<game clock time>",
//    "savegame": {<the savegame as sent>}}
// A file that cannot be read is kept aside as a savegame backup and counts as absent.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/data/datetime.h"
#include "save/savegame.h"

namespace korvel {

struct LocalSave {
  static constexpr const char* FileName = "/korvel_save01__last.json";

  std::string userid;         // the account it was sent for ("" when not known)
  bool acknowledged = false;  // the server answered that it stored this very text
  std::string text;           // the savegame JSON as sent
  // When it was written, on the game clock: the moment the player's progress was last kept, from
  // which time away counts once the copy is played again (minimum when not known).
  engine::DateTime written;

  // The copy's savegame; null when this build cannot read it.
  std::shared_ptr<Savegame::SavegameData> Parsed() const;

  // Replaces the file atomically; false (one error line) when it could not be written.
  static bool Write(const LocalSave& save);
  // The copy in the data folder; none when there is no file or it cannot be read (then it is
  // moved to a backup first).
  static std::optional<LocalSave> Read();
  // Renames the file to a savegame backup named by reason; false when there was none.
  static bool MoveAside(std::string_view reason);
  static void Drop();
};

}  // namespace korvel
