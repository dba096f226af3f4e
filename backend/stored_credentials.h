// The account credentials in the platform's secure storage ("Credentials": user id ":" secret),
// read and written in one place for the boot and the network manager.
#pragma once

#include <optional>
#include <string>

namespace korvel {

struct StoredCredentials {
  // The key a refused account's credentials are moved to before a new account is made, so a
  // player or support can still reach the old one.
  static constexpr const char* kRefusedKey = "RefusedCredentials";

  // The stored credentials; none when missing or empty.
  static std::optional<std::string> Get();
  // Stores them and saves the settings; false (one error line) when they could not be stored.
  static bool Store(const std::string& credentials);
  // Stores the credentials of an account made after the server refused the stored one; the
  // refused pair moves to kRefusedKey first (replacing an earlier one). Nothing is logged of them.
  static bool StoreReplacingRefused(const std::string& credentials);
};

}  // namespace korvel
