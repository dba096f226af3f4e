// The backend's addresses: the configured base address followed by each operation's path.
#pragma once

#include <string>

namespace korvel {

class BackendAPI {
 public:
  BackendAPI() = delete;

  // Scheme and host, no trailing slash (from the backend settings).
  static std::string BaseURL();

  static std::string Register() { return BaseURL() + "/register"; }
  static std::string Login() { return BaseURL() + "/login"; }
  static std::string Save() { return BaseURL() + "/save"; }
  // Callers add "/" and the content version.
  static std::string Content() { return BaseURL() + "/content"; }
  // Callers add "/" and the prepared savegame's name.
  static std::string CheatSave() { return BaseURL() + "/cheatsave"; }
  static std::string ClaimMessage() { return BaseURL() + "/claimmessage"; }
  static std::string ConnectGP() { return BaseURL() + "/connectgp"; }
  static std::string ResetGP() { return BaseURL() + "/resetgp"; }
  static std::string Analytics() { return BaseURL() + "/analytics"; }
  static std::string DebugUploadSave() { return BaseURL() + "/bucketsave"; }
  static std::string SendErrorLog() { return BaseURL() + "/bucketlog"; }
  static std::string Ping() { return BaseURL() + "/ping"; }
  // The server's clock; no operation of the game asks it.
  static std::string GetTime() { return BaseURL() + "/time"; }
};

}  // namespace korvel
