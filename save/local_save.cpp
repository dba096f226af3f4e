// The data-folder copy of the newest uploaded savegame.
#include "save/local_save.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/data/json.h"

namespace korvel {

namespace {

using engine::Log;

// Looked up at each call rather than kept, because the services can be bound again; null until a
// folder is bound.
engine::IDataFolder* Folder() { return Savegame::services.dataFolder; }

}  // namespace

// Parses text anew at each call, so changes to one returned record do not reach the next.
std::shared_ptr<Savegame::SavegameData> LocalSave::Parsed() const {
  auto data = std::make_shared<Savegame::SavegameData>();
  if (!Savegame::Parse(text, *data, FileName)) return nullptr;
  return data;
}

bool LocalSave::Write(const LocalSave& save) {
  engine::IDataFolder* folder = Folder();
  if (folder == nullptr) return false;  // nowhere to keep it (tools and tests without a folder)
  // Built around the text as it is, so the copy holds exactly what was sent.
  std::string file;
  file.reserve(save.text.size() + save.userid.size() + 64);
  // DumpJson adds the quotes and escapes the account id, so a quote mark in it cannot break the
  // file.
  file += "{\"userid\":" + engine::DumpJson(engine::Json(save.userid));
  file += std::string(",\"acknowledged\":") + (save.acknowledged ? "true" : "false");
  file += ",\"written\":\"" + save.written.ToIso8601() + "\"";
  file += ",\"savegame\":";
  // Goes in unquoted as a nested value, so text must already be a JSON object; an empty text would
  // leave "savegame": without a value, and Read would reject the file.
  file += save.text;
  file += "}\n";
  if (!folder->WriteText(FileName, file)) {
    Log::Error(std::string("The local savegame copy could not be written: ") + FileName);
    return false;
  }
  return true;
}

std::optional<LocalSave> LocalSave::Read() {
  engine::IDataFolder* folder = Folder();
  if (folder == nullptr || !folder->Exists(FileName)) return std::nullopt;
  const std::optional<std::string> text = folder->ReadText(FileName);
  std::optional<engine::Json> json = text ? engine::ParseJson(*text) : std::nullopt;
  LocalSave save;
  Savegame::SavegameData data;
  // The order matters: each type test guards the access after it, and ParseJson runs last, on a
  // member known to be an object.
  const bool readable = json && json->is_object() && json->contains("userid") && (*json)["userid"].is_string() &&
                        json->contains("acknowledged") && (*json)["acknowledged"].is_boolean() &&
                        json->contains("savegame") && (*json)["savegame"].is_object() &&
                        Savegame::ParseJson((*json)["savegame"], data, FileName);
  if (!readable) {
    Log::Error(std::string("The local savegame copy cannot be read: ") + FileName);
    // Frees the file name, so the next Write does not replace the unreadable content.
    MoveAside("unreadablecopy");
    return std::nullopt;
  }
  save.userid = (*json)["userid"].get<std::string>();
  save.acknowledged = (*json)["acknowledged"].get<bool>();
  // Serialized again from the parsed record, so its layout need not match the file's byte for
  // byte.
  save.text = Savegame::Serialize(data);
  // The time is optional: when absent or malformed, written keeps its default and the copy still
  // loads.
  if (const auto it = json->find("written"); it != json->end() && it->is_string()) {
    if (auto written = engine::DateTime::ParseIso8601(it->get<std::string>())) save.written = *written;
  }
  return save;
}

// Also false when the rename fails, the one case that logs an error; the file then keeps its name.
bool LocalSave::MoveAside(std::string_view reason) {
  engine::IDataFolder* folder = Folder();
  if (folder == nullptr || !folder->Exists(FileName)) return false;
  const std::string name = Savegame::BackupFileName(reason);
  if (!folder->Move(FileName, name)) {
    Log::Error(std::string("The local savegame copy could not be moved to ") + name);
    return false;
  }
  Log::Milestone("Local savegame copy kept as " + name);
  return true;
}

void LocalSave::Drop() {
  if (engine::IDataFolder* folder = Folder()) folder->Delete(FileName);
}

}  // namespace korvel
