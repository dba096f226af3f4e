// The account-restore decision, taken when the game-services id is already bound to another
// account: switch to that account, or keep this one and move the id over. The popup that asks is
// the interface's (ui/account_restore_popup.h).
//
// The other account's credentials are kept in memory only: they become the stored credentials
// once the login with them has succeeded, so a failed restore leaves the current account working.
#pragma once

#include <functional>
#include <string>

namespace korvel {

// Switches to the other account: its credentials wait for the next login, the current game stops
// saving and the boot scene runs again. False (nothing done, a warning logged) without credentials.
bool RestoreOtherAccount(const std::string& credentials);
// Keeps this account: asks the backend to move the game-services id over to it. `done` runs once
// the backend has answered, whatever the answer, or at once without a login.
void KeepThisAccount(const std::string& gpId, std::function<void()> done);

}  // namespace korvel
