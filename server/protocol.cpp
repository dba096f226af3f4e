/*
 * Digests a body together with a salt, and checks the names that come in as path segments against
 * fixed ASCII ranges, so the locale has no say.
 */
#include "server/protocol.h"

#include "engine/platform/crypto.h"

namespace korvel::server {

namespace {

bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string PayloadDigest(std::string_view body, std::string_view salt) { return engine::Sha256Hex(body, salt); }

bool IsValidContentVersion(std::string_view v) {
  if (v.empty() || v.size() > 64 || !IsAlnum(v.front())) return false;
  for (char c : v)
    if (!IsAlnum(c) && c != '.' && c != '_' && c != '-') return false;
  // Single dots pass: "1.2" is accepted, "1..2" is refused.
  return v.find("..") == std::string_view::npos;
}

bool IsValidCheatSaveName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!IsAlnum(c) && c != '_') return false;
  return true;
}

}  // namespace korvel::server
