// Request and reply records of the backend protocol. JSON member names are the field names;
// dates are ISO 8601 texts; ResourceType is written by name (a number is also read);
// LoginType and ConnectGPStatus are numbers. Members missing in a reply keep the empty value.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/backend_client.h"
#include "content/enums.h"
#include "engine/data/datetime.h"
#include "engine/data/enum_traits.h"
#include "engine/data/fields.h"
#include "engine/data/ordered_map.h"
#include "save/savegame.h"

namespace korvel {

using ServerSavegame = Savegame::SavegameData;

enum class ConnectGPStatus : int {
  OkNew = 0,     // the id is now bound to this account
  OkRepeat = 1,  // it already was
  Conflict = 2,  // another account holds it
  Overwrite = 3,
};
ENGINE_ENUM(ConnectGPStatus, Number, OkNew, OkRepeat, Conflict, Overwrite)

struct ResValue {
  ResourceType Resource = ResourceType::None;
  int32_t Value = 0;
  void describe(engine::Fields& f) { f("Resource", Resource)("Value", Value); }
};

// A message waiting for the player; its items are granted when it is claimed.
struct ServerMessage {
  std::string ID;
  std::string Text;
  std::optional<std::vector<ResValue>> Items;
  void describe(engine::Fields& f) { f("ID", ID)("Text", Text)("Items", Items); }
};

struct LoginUser {
  std::string sessiontoken;
  std::string secret;  // only in a registration reply; kept in secure storage by the boot scene
  std::string userid;
  engine::DateTime created;
  engine::DateTime loggedIn;
  // The stored savegame as it came (null for an account without one). Kept as JSON so that a save
  // this build cannot read never fails the login; Savegame::SetDataFromServerJson adopts it.
  engine::Json Savegame;
  std::string GPID;  // "-" or empty when none is linked
  bool debugMode = false;
  std::optional<engine::OrderedMap<std::string, ServerMessage>> serverMessages;

  void describe(engine::Fields& f) {
    f("sessiontoken", sessiontoken)("secret", secret)("userid", userid)("created", created)("loggedIn", loggedIn)(
        "Savegame", Savegame)("GPID", GPID)("debugMode", debugMode)("serverMessages", serverMessages);
  }
};

// Reply of "/register" and "/login".
struct LoginDTO : BaseDTO {
  engine::DateTime timestamp;  // the server's time when it answered (UTC)
  std::shared_ptr<LoginUser> user;
  LoginType loginType = LoginType::LoggedIn;
  void describe(engine::Fields& f) { f("timestamp", timestamp)("user", user)("loginType", loginType); }
};

// Reply of "/save".
struct GameSavedDTO : BaseDTO {
  engine::DateTime savedTS;  // the server's time of the stored save
  void describe(engine::Fields& f) { f("savedTS", savedTS); }
};

// Reply of "/connectgp".
struct ConnectGPResponeDTO {
  ConnectGPStatus Status = ConnectGPStatus::OkNew;
  engine::DateTime ConflictLastSaved;  // with Conflict: when the other account last saved
  std::string ConflictLastPlanet;      // with Conflict: its planet id (may be empty)
  std::string ConflictCreds;           // with Conflict: its user id ":" secret
  void describe(engine::Fields& f) {
    f("Status", Status)("ConflictLastSaved", ConflictLastSaved)("ConflictLastPlanet", ConflictLastPlanet)(
        "ConflictCreds", ConflictCreds);
  }
};

// Body of "/register".
struct RegisterPayload {
  std::shared_ptr<ServerSavegame> OldSavegame;  // the legacy local savegame, or null
  std::string Referrer;
  std::string Device;
  std::string Language;
  void describe(engine::Fields& f) {
    f("OldSavegame", OldSavegame)("Referrer", Referrer)("Device", Device)("Language", Language);
  }
};

}  // namespace korvel
