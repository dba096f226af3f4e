#include "server/api.h"

#include "engine/data/datetime.h"
#include "engine/platform/atomic_file.h"
#include "engine/platform/crypto.h"
#include "engine/platform/identity_token.h"
#include "server/log.h"
#include "server/protocol.h"
#include "server/savegame_check.h"
#include "server/secret_hash.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace korvel::server {

namespace {

using Json = nlohmann::ordered_json;

constexpr size_t kMaxUserHandleLength = 128;
constexpr size_t kMaxTokenLength = 256;
constexpr size_t kTokenBytes = 32;  // 256-bit session tokens
constexpr size_t kUserIdBytes = 16;
constexpr size_t kSecretBytes = 32;
// Touching a session on every request would add a write to each: it is touched at most this
// often, and at most every half idle period so a session in use never runs out.
constexpr UnixMillis kTouchIntervalMs = 60'000;
// Registration texts the server only records.
constexpr size_t kMaxProfileTextBytes = 256;
constexpr size_t kMaxEventTypeBytes = 128;
constexpr size_t kMaxMessageIdBytes = 256;
// Secrets handed to further devices of one account; the oldest goes when one more is added.
constexpr int kMaxDeviceCredentials = 5;
// Client addresses remembered for the registration limit before idle ones are dropped.
constexpr size_t kMaxTrackedAddresses = 100'000;

enum LoginType { kLoggedIn = 0, kRegistered = 1, kMigrated = 2 };
enum ConnectGPStatus { kOkNew = 0, kOkRepeat = 1, kConflict = 2 };

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

ApiResponse Error(int status, std::string_view reason) {
  Json j = Json::object();
  j["error"] = reason;
  return {status, j.dump()};
}

ApiResponse Ok(const Json& j) { return {status::kOk, j.dump()}; }

// Long enough for a restarted database to come back, short beside the game's own retries.
constexpr int kStoreRetryAfterSeconds = 30;

// The store failed, so nothing was decided about the request: the game tries again later, and
// never takes it for an unknown account or an ended session.
ApiResponse StoreUnavailable() {
  ApiResponse r = Error(status::kServiceUnavailable, "store unavailable");
  r.retryAfterSeconds = kStoreRetryAfterSeconds;
  return r;
}

// Parses a body that must be a JSON object; nullopt for anything else. The nesting limit is
// checked first, so the tree built here is always shallow.
std::optional<Json> ParseObject(std::string_view body) {
  std::string reason;
  if (!CheckJsonText(body, reason)) return std::nullopt;
  Json j = Json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

// At most `max` bytes of a UTF-8 text, cut before a character, never inside one.
std::string Truncated(const std::string& text, size_t max) {
  if (text.size() <= max) return text;
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

std::string Quoted(std::string_view text) { return Json(std::string(text)).dump(); }

// The string member `name`, or nullptr when absent or not a string.
const std::string* StringMember(const Json& j, std::string_view name) {
  auto it = j.find(name);
  if (it == j.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

}  // namespace

const std::string* ApiRequest::Header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (EqualsNoCase(k, name)) return &v;
  return nullptr;
}

Api::Api(const Config& config, Store& store)
    : config_(config),
      store_(store),
      dummySecretHash_(UnmatchableSecretHash(config.secretHashIterations)),
      touchIntervalMs_(std::min(kTouchIntervalMs, config.sessionIdleSeconds * 1000 / 2)) {}

std::string Api::ClientAddress(const ApiRequest& req) const {
  if (!config_.clientAddressHeader.empty()) {
    if (const std::string* forwarded = req.Header(config_.clientAddressHeader)) {
      // The balancer appends the address it saw; anything before it came from the client.
      std::string_view v = *forwarded;
      size_t comma = v.rfind(',');
      if (comma != std::string_view::npos) v.remove_prefix(comma + 1);
      while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
      while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
      if (!v.empty() && v.size() <= 64) return std::string(v);
    }
  }
  return req.peerAddress;
}

bool Api::TakeRegistration(const std::string& address) {
  const UnixMillis now = Now();
  const double perHour = config_.registrationsPerHour;
  std::lock_guard lock(registrationsMutex_);
  if (registrations_.size() >= kMaxTrackedAddresses) {
    // An address whose allowance has refilled completely is the same as one never seen.
    for (auto it = registrations_.begin(); it != registrations_.end();)
      it = now - it->second.updatedMs >= 3'600'000 ? registrations_.erase(it) : std::next(it);
    if (registrations_.size() >= kMaxTrackedAddresses) return false;
  }
  auto [it, fresh] = registrations_.try_emplace(address, Allowance{perHour, now});
  Allowance& a = it->second;
  if (!fresh) {
    a.left = std::min(perHour, a.left + static_cast<double>(now - a.updatedMs) * perHour / 3'600'000.0);
    a.updatedMs = now;
  }
  if (a.left < 1) return false;
  a.left -= 1;
  return true;
}

UnixMillis Api::Now() const { return config_.clock ? config_.clock() : SystemNowMillis(); }

void Api::HandleAsync(const ApiRequest& request, Reply reply) {
  std::optional<ApiResponse> res;
  try {
    bool touch = false;
    int64_t sessionId = 0;
    // Route takes `reply` when the answer comes later (a save, after its commit).
    res = Route(request, touch, sessionId, reply);
    // Only a request that went through refreshes its session, so a refused one leaves
    // the database exactly as it was.
    if (res && res->status == status::kOk && touch) store_.TouchSession(sessionId, Now());
  } catch (const std::exception& e) {
    LogError(std::string("#### request failed: ") + e.what());
    res = Error(status::kServerError, "internal error");
  }
  if (res && reply) reply(std::move(*res));
}

ApiResponse Api::Handle(const ApiRequest& request) {
  struct Waiter {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<ApiResponse> response;
  };
  auto waiter = std::make_shared<Waiter>();
  HandleAsync(request, [waiter](ApiResponse res) {
    std::lock_guard lock(waiter->mutex);
    waiter->response = std::move(res);
    waiter->done.notify_one();
  });
  std::unique_lock lock(waiter->mutex);
  waiter->done.wait(lock, [&] { return waiter->response.has_value(); });
  return std::move(*waiter->response);
}

std::optional<ApiResponse> Api::Route(const ApiRequest& req, bool& touch, int64_t& sessionId, Reply& reply) {
  const std::string& p = req.path;
  const bool isGet = req.method == "GET" || req.method == "HEAD";
  const bool isPost = req.method == "POST";

  // The one open path besides register and login.
  if (p == path::kPing) return isGet ? Ok(Json{{"pong", true}}) : Error(status::kMethodNotAllowed, "use GET");

  enum class Op {
    Register,
    Login,
    Save,
    Content,
    CheatSave,
    Claim,
    ConnectGP,
    ResetGP,
    Analytics,
    BucketSave,
    BucketLog,
    Time
  };
  Op op;
  std::string_view segment;
  bool post = true;
  auto under = [&](std::string_view prefix) {
    if (p.size() > prefix.size() && p.compare(0, prefix.size(), prefix) == 0 && p[prefix.size()] == '/') {
      segment = std::string_view(p).substr(prefix.size() + 1);
      return true;
    }
    return p == prefix;  // the bare prefix: a missing segment
  };
  if (p == path::kRegister)
    op = Op::Register;
  else if (p == path::kLogin)
    op = Op::Login;
  else if (p == path::kSave)
    op = Op::Save;
  else if (p == path::kClaimMessage)
    op = Op::Claim;
  else if (p == path::kConnectGP)
    op = Op::ConnectGP;
  else if (p == path::kResetGP)
    op = Op::ResetGP;
  else if (p == path::kAnalytics)
    op = Op::Analytics;
  else if (p == path::kBucketSave)
    op = Op::BucketSave;
  else if (p == path::kBucketLog)
    op = Op::BucketLog;
  else if (under(path::kContent)) {
    op = Op::Content;
    post = false;
  } else if (under(path::kCheatSave)) {
    op = Op::CheatSave;
    post = false;
  } else if (p == path::kTime) {
    op = Op::Time;
    post = false;
  } else
    return Error(status::kNotFound, "unknown path");

  if (post ? !isPost : !isGet) return Error(status::kMethodNotAllowed, post ? "use POST" : "use GET");
  if (req.body.size() > config_.maxBodyBytes) return Error(status::kPayloadTooLarge, "body too large");

  if (isPost) {
    const std::string* digest = req.Header(header::kDigest);
    if (!digest || !engine::ConstantTimeEquals(*digest, PayloadDigest(req.body, config_.digestSalt)))
      return Error(status::kForbidden, "bad digest");
  }

  // Every JSON body passes the nesting and number limits before any tree is built from it;
  // savegames get the same check with their own members in one pass.
  if (isPost && op != Op::Save && op != Op::BucketLog) {
    std::string reason;
    if (!CheckJsonText(req.body, reason)) return Error(status::kBadRequest, reason);
  }

  if (op == Op::Register) return Register(req);
  if (op == Op::Login) return Login(req);

  UserRecord user;
  switch (Authenticate(req, user, sessionId, touch)) {
    case AuthResult::Ok:
      break;
    case AuthResult::Refused:
      return Error(status::kUnauthorized, "no valid session");
    case AuthResult::StoreFailed:
      return StoreUnavailable();
  }

  switch (op) {
    case Op::Save:
      Save(user, req, touch, sessionId, reply);
      return std::nullopt;
    case Op::Content:
      return Content(segment);
    case Op::CheatSave:
      return CheatSave(user, segment);
    case Op::Claim:
      return Claim(user, req);
    case Op::ConnectGP:
      return ConnectGP(user, req);
    case Op::ResetGP:
      return ResetGP(user, req);
    case Op::Analytics:
      return Analytics(user, req);
    case Op::BucketSave:
      return Bucket(user, req, "save");
    case Op::BucketLog:
      return Bucket(user, req, "log");
    case Op::Time:
      return Ok(Json{{"timestamp", FormatIsoUtc(Now())}});
    default:
      break;
  }
  return Error(status::kNotFound, "unknown path");
}

Api::AuthResult Api::Authenticate(const ApiRequest& req, UserRecord& user, int64_t& sessionId, bool& touch) {
  const std::string* handle = req.Header(header::kUserHandle);
  const std::string* token = req.Header(header::kSessionToken);
  if (!handle || !token || handle->empty() || token->empty() || handle->size() > kMaxUserHandleLength ||
      token->size() > kMaxTokenLength)
    return AuthResult::Refused;
  auto found = store_.FindUserWithSessions(*handle);
  if (found.failed()) return AuthResult::StoreFailed;
  if (!found) return AuthResult::Refused;
  const std::string tokenHash = HashSessionToken(*token);
  const UnixMillis now = Now();
  const UnixMillis idleMs = config_.sessionIdleSeconds * 1000;
  // Sessions are looked up by the user handle, so a token only ever opens its own account.
  for (const SessionRecord& s : found->sessions) {
    if (!engine::ConstantTimeEquals(tokenHash, s.tokenHash)) continue;
    if (now - s.lastUsedMs > idleMs) return AuthResult::Refused;
    user = std::move(found->user);
    sessionId = s.id;
    touch = now - s.lastUsedMs >= touchIntervalMs_;
    return AuthResult::Ok;
  }
  return AuthResult::Refused;
}

ApiResponse Api::LoginReply(const UserRecord& user, const std::string& token, const std::string& secret,
                            int loginType) {
  // The stored save goes out as the text that was stored: it is never parsed again here, so
  // no stored row can make a login fail or crash.
  std::string save = "null";
  auto stored = store_.NewestSave(user.id);
  // A reply without the savegame would start the game afresh over the player's progress.
  if (stored.failed()) return StoreUnavailable();
  if (stored) save = std::move(stored->body);
  Json messages = Json::object();
  for (const MessageRecord& m : store_.OpenMessages(user.id)) {
    Json entry = Json::object();
    entry["ID"] = m.id;
    entry["Text"] = m.text;
    entry["Items"] = nullptr;
    if (!m.itemsJson.empty()) {
      std::string reason;
      Json items = CheckJsonText(m.itemsJson, reason) ? Json::parse(m.itemsJson, nullptr, false) : Json();
      if (items.is_array()) entry["Items"] = std::move(items);
    }
    messages[m.id] = std::move(entry);
  }

  std::string out;
  out.reserve(save.size() + 512);
  out += "{\"timestamp\":" + Quoted(FormatIsoUtc(Now()));
  out += ",\"user\":{\"sessiontoken\":" + Quoted(token);
  out += ",\"secret\":" + Quoted(secret);
  out += ",\"userid\":" + Quoted(user.id);
  out += ",\"created\":" + Quoted(FormatIsoUtc(user.createdMs));
  out += ",\"loggedIn\":" + Quoted(FormatIsoUtc(user.loggedInMs));
  out += ",\"Savegame\":";
  out += save;
  out += ",\"GPID\":" + Quoted(user.gpid);
  out += std::string(",\"debugMode\":") + (user.debug ? "true" : "false");
  out += ",\"serverMessages\":" + messages.dump();
  out += "},\"loginType\":" + std::to_string(loginType) + "}";
  return {status::kOk, std::move(out)};
}

ApiResponse Api::Register(const ApiRequest& req) {
  auto body = ParseObject(req.body);
  if (!body) return Error(status::kBadRequest, "body is not a JSON object");

  std::optional<SaveRecord> firstSave;
  const UnixMillis now = Now();
  // The old save is stored as the text received, never re-written: its size stays within the
  // body limit whatever its shape.
  if (auto text = TopLevelMemberText(req.body, "OldSavegame"); text && *text != "null") {
    if (text->empty() || text->front() != '{') return Error(status::kBadRequest, "OldSavegame is not an object");
    SaveOrder order;
    std::string reason;
    if (!CheckSavegameText(*text, now, order, reason)) return Error(status::kBadRequest, reason);
    firstSave = SaveRecord{0, std::string(*text), now, order.planetStartedTicks, order.savedTicks};
  }
  if (!TakeRegistration(ClientAddress(req))) return Error(status::kTooManyRequests, "too many registrations");

  UserRecord user;
  // Hex ids and secrets never contain the ":" that joins them in the stored credentials.
  user.id = engine::RandomHex(kUserIdBytes);
  std::string secret = engine::RandomHex(kSecretBytes);
  std::string token = engine::RandomHex(kTokenBytes);
  if (user.id.empty() || secret.empty() || token.empty()) return Error(status::kServerError, "internal error");
  user.secretHash = HashSecret(secret, config_.secretHashIterations);
  if (user.secretHash.empty()) return Error(status::kServerError, "internal error");
  user.createdMs = user.loggedInMs = now;
  if (const std::string* s = StringMember(*body, "Device")) user.device = Truncated(*s, kMaxProfileTextBytes);
  if (const std::string* s = StringMember(*body, "Language")) user.language = Truncated(*s, kMaxProfileTextBytes);
  if (const std::string* s = StringMember(*body, "Referrer")) user.referrer = Truncated(*s, kMaxProfileTextBytes);

  if (!store_.CreateUser(user, HashSessionToken(token), now, firstSave)) return StoreUnavailable();
  return LoginReply(user, token, secret, firstSave ? kMigrated : kRegistered);
}

ApiResponse Api::Login(const ApiRequest& req) {
  const std::string* handle = req.Header(header::kUserHandle);
  auto body = ParseObject(req.body);
  if (!body) return Error(status::kBadRequest, "body is not a JSON object");
  const std::string* secret = StringMember(*body, "secret");
  if (!secret) return Error(status::kBadRequest, "no secret");
  if (!handle || handle->empty() || handle->size() > kMaxUserHandleLength)
    return Error(status::kUnauthorized, "unknown user or wrong secret");

  auto user = store_.FindUser(*handle);
  if (user.failed()) return StoreUnavailable();
  bool ok = VerifySecret(*secret, user ? user->secretHash : dummySecretHash_);
  // Further devices of a game-services player each hold a secret of their own.
  if (user && !ok) {
    auto hashes = store_.CredentialHashes(user->id);
    if (hashes.failed()) return StoreUnavailable();
    for (const std::string& hash : *hashes)
      if ((ok = VerifySecret(*secret, hash))) break;
  }
  if (!user || !ok) return Error(status::kUnauthorized, "unknown user or wrong secret");

  std::string token = engine::RandomHex(kTokenBytes);
  if (token.empty()) return Error(status::kServerError, "internal error");
  const UnixMillis now = Now();
  if (!store_.AddSession(user->id, HashSessionToken(token), now, now - config_.sessionIdleSeconds * 1000,
                         config_.maxSessionsPerUser))
    return StoreUnavailable();
  user->loggedInMs = now;
  return LoginReply(*user, token, std::string(), kLoggedIn);
}

void Api::Save(const UserRecord& user, const ApiRequest& req, bool touch, int64_t sessionId, Reply& reply) {
  SaveOrder order;
  std::string reason;
  const UnixMillis now = Now();
  if (!CheckSavegameText(req.body, now, order, reason)) return reply(Error(status::kBadRequest, reason));
  // The stored copy carries the time it was stored at, so the next start counts the time away
  // from this upload; the order stays the one the game sent, so a reply lost on the way (the game
  // still holding the older time) cannot make its next upload look older than this one.
  SaveRecord save{0, WithSavedTime(req.body, FormatIsoUtc(now)), now, order.planetStartedTicks, order.savedTicks};
  // Answered by the thread that commits the save, only once the commit is done.
  store_.AddSaveAsync(user.id, std::move(save), false, config_.savesKept,
                      [this, now, touch, sessionId, reply = std::move(reply)](SaveOutcome outcome) {
                        ApiResponse res = StoreUnavailable();
                        try {
                          if (outcome == SaveOutcome::Stored) {
                            if (touch) store_.TouchSession(sessionId, Now());
                            res = Ok(Json{{"savedTS", FormatIsoUtc(now)}});
                          } else if (outcome == SaveOutcome::Older) {
                            res = Error(status::kConflict, "savegame is older than the stored one");
                          }
                        } catch (const std::exception& e) {
                          LogError(std::string("#### request failed: ") + e.what());
                          res = Error(status::kServerError, "internal error");
                        }
                        reply(std::move(res));
                      });
}

ApiResponse Api::Content(std::string_view version) {
  if (!IsValidContentVersion(version)) return Error(status::kBadRequest, "bad content version");
  if (!config_.contentVersion.empty() && version != config_.contentVersion)
    return Error(status::kNotFound, "unknown content version");
  Json content = Json::object();
  for (std::string_view name : kContentNames) {
    if (auto text = engine::ReadWholeFile(config_.dataDir + "/content/" + std::string(name) + ".json"))
      content[std::string(name)] = std::move(*text);
  }
  if (content.empty()) return Error(status::kNotFound, "no content available");
  Json reply = Json::object();
  reply["content"] = std::move(content);
  return Ok(reply);
}

ApiResponse Api::CheatSave(const UserRecord& user, std::string_view name) {
  if (!user.debug) return Error(status::kForbidden, "debug users only");
  if (!IsValidCheatSaveName(name)) return Error(status::kBadRequest, "bad savegame name");
  auto text = engine::ReadWholeFile(config_.dataDir + "/cheatsaves/" + std::string(name) + ".json");
  if (!text) return Error(status::kNotFound, "no such prepared savegame");
  SaveOrder order;
  std::string reason;
  if (!ReadSaveOrderText(*text, order, reason)) {
    LogError("#### prepared savegame " + std::string(name) + " is not a valid savegame");
    return Error(status::kServerError, "prepared savegame is broken");
  }
  const UnixMillis now = Now();
  // The debug user asked for this one, so it replaces whatever is newest.
  SaveRecord save{0, std::move(*text), now, order.planetStartedTicks, order.savedTicks};
  if (store_.AddSave(user.id, save, true, config_.savesKept) != SaveOutcome::Stored) return StoreUnavailable();
  return Ok(Json{{"savedTS", FormatIsoUtc(now)}});
}

ApiResponse Api::Claim(const UserRecord& user, const ApiRequest& req) {
  auto body = ParseObject(req.body);
  const std::string* mid = body ? StringMember(*body, "mid") : nullptr;
  if (!mid || mid->empty() || mid->size() > kMaxMessageIdBytes) return Error(status::kBadRequest, "no message id");
  switch (store_.ClaimMessage(user.id, *mid, Now())) {
    case ClaimOutcome::Claimed:
      return Ok(Json{{"mid", *mid}});
    case ClaimOutcome::AlreadyClaimed:
      return Error(status::kConflict, "message already claimed");
    // Another user's message looks exactly like a missing one.
    case ClaimOutcome::NotFound:
      return Error(status::kNotFound, "no such message");
    case ClaimOutcome::Failed:
      break;
  }
  return StoreUnavailable();
}

namespace {

// How a link request showed that it speaks for its game-services id.
enum class GpProof {
  LearnedKey,  // signed with the key learned for the id: its own player
  OwnKey,      // signed with the key the request brings (a first link, or a new install's key)
  SharedKey,   // an older client, signed with the shared key of the settings
};

struct GpRequest {
  std::string gpid;
  std::string key;  // the key the body brings, when it verified the token
  GpProof proof = GpProof::SharedKey;
};

constexpr size_t kMaxGpidBytes = 256;
constexpr size_t kMaxIdentityKeyBytes = 64;  // an Ed25519 public key is 43 characters

// The game-services id of a body whose identity token verifies for exactly that id, and by
// which key. Only a token under the key learned for the id proves the caller is that id's
// player; the other two prove only that the token was made for it (anyone can make a key, and
// the shared key ships with every older client), so they may link an id nobody holds or one
// the caller's account already holds, never reach another account.
std::optional<GpRequest> CheckGpRequest(const std::string& bodyText, Store& store, const std::string& sharedKey,
                                        UnixMillis now, ApiResponse& refusal) {
  auto body = ParseObject(bodyText);
  const std::string* gpid = body ? StringMember(*body, "GPID") : nullptr;
  if (!gpid || gpid->empty() || gpid->size() > kMaxGpidBytes) {
    refusal = Error(status::kBadRequest, "no game-services id");
    return std::nullopt;
  }
  const std::string* tokenMember = StringMember(*body, kIdentityTokenMember);
  const std::string* keyMember = StringMember(*body, kIdentityKeyMember);
  const std::string token = tokenMember ? *tokenMember : std::string();
  const std::string key = keyMember && keyMember->size() <= kMaxIdentityKeyBytes ? *keyMember : std::string();
  const int64_t nowSeconds = now / 1000;
  auto learned = store.GpidKey(*gpid);
  if (!learned) {
    refusal = StoreUnavailable();
    return std::nullopt;
  }
  auto signs = [&](const std::optional<std::string>& id) { return id && *id == *gpid; };
  GpRequest request{*gpid, {}, GpProof::SharedKey};
  if (!learned->empty() && signs(engine::VerifySignedIdentityToken(token, *learned, nowSeconds))) {
    request.proof = GpProof::LearnedKey;
  } else if (!key.empty() && signs(engine::VerifySignedIdentityToken(token, key, nowSeconds))) {
    request.proof = GpProof::OwnKey;
    request.key = key;
  } else if (!signs(engine::VerifyIdentityToken(token, sharedKey, nowSeconds))) {
    refusal = Error(status::kForbidden, "game-services id not verified");
    return std::nullopt;
  }
  return request;
}

// After the caller's account took or kept the id: learns the key a first link (or the
// holder's new install) brings. False only when the store failed.
bool LearnGpidKey(Store& store, const GpRequest& request, UnixMillis now) {
  if (request.proof != GpProof::OwnKey) return true;
  return store.SetGpidKey(request.gpid, request.key, now);
}

}  // namespace

ApiResponse Api::ConnectGP(const UserRecord& user, const ApiRequest& req) {
  ApiResponse refusal;
  auto request = CheckGpRequest(req.body, store_, config_.identityKey, Now(), refusal);
  if (!request) return refusal;

  GpLinkResult link = store_.LinkGpid(user.id, request->gpid);
  Json reply = Json::object();
  switch (link.kind) {
    case GpLinkResult::Kind::Linked:
    case GpLinkResult::Kind::AlreadyMine:
      if (!LearnGpidKey(store_, *request, Now())) return StoreUnavailable();
      reply["Status"] = link.kind == GpLinkResult::Kind::Linked ? kOkNew : kOkRepeat;
      return Ok(reply);
    case GpLinkResult::Kind::Failed:
      return StoreUnavailable();
    case GpLinkResult::Kind::HeldByOther:
      break;
  }
  // The other account's credentials go only to the id's own player.
  if (request->proof != GpProof::LearnedKey) return Error(status::kForbidden, "game-services id not verified");

  // The caller proved it is the game-services player of the other account, so it may use
  // that account too. Stored secrets are only hashes: this device gets a fresh secret of its
  // own, and the account's other devices keep theirs and their sessions.
  std::string secret = engine::RandomHex(kSecretBytes);
  std::string hash = secret.empty() ? std::string() : HashSecret(secret, config_.secretHashIterations);
  if (hash.empty()) return Error(status::kServerError, "internal error");
  // Read first: the player picks an account by these, so they never stand in for a failed read.
  auto save = store_.NewestSave(link.otherUser);
  if (save.failed()) return StoreUnavailable();
  if (!store_.AddCredential(link.otherUser, hash, Now(), kMaxDeviceCredentials)) return StoreUnavailable();
  std::string lastSaved = engine::DateTime::MinValue().ToIso8601();
  std::string lastPlanet;
  if (save) {
    lastSaved = FormatIsoUtc(save->storedMs);
    if (auto planet = TopLevelString(save->body, "PlanetScene")) lastPlanet = std::move(*planet);
  }
  reply["Status"] = kConflict;
  reply["ConflictLastSaved"] = lastSaved;
  reply["ConflictLastPlanet"] = lastPlanet;
  reply["ConflictCreds"] = link.otherUser + ":" + secret;
  return Ok(reply);
}

ApiResponse Api::ResetGP(const UserRecord& user, const ApiRequest& req) {
  ApiResponse refusal;
  auto request = CheckGpRequest(req.body, store_, config_.identityKey, Now(), refusal);
  if (!request) return refusal;
  GpLinkResult link = store_.LinkGpid(user.id, request->gpid);
  switch (link.kind) {
    case GpLinkResult::Kind::Linked:
    case GpLinkResult::Kind::AlreadyMine:
      if (!LearnGpidKey(store_, *request, Now())) return StoreUnavailable();
      break;
    case GpLinkResult::Kind::Failed:
      return StoreUnavailable();
    case GpLinkResult::Kind::HeldByOther:
      // Taking the id from another account needs the same proof as its credentials.
      if (request->proof != GpProof::LearnedKey) return Error(status::kForbidden, "game-services id not verified");
      if (!store_.MoveGpid(user.id, request->gpid)) return StoreUnavailable();
      break;
  }
  return Ok(Json{{"GPID", request->gpid}});
}

ApiResponse Api::Analytics(const UserRecord& user, const ApiRequest& req) {
  auto body = ParseObject(req.body);
  auto it = body ? body->find("analytics") : Json::iterator{};
  if (!body || it == body->end() || !it->is_object()) return Error(status::kBadRequest, "no analytics object");
  const std::string* type = StringMember(*it, "eventtype");
  if (!type || type->empty()) return Error(status::kBadRequest, "no event type");
  if (type->size() > kMaxEventTypeBytes) return Error(status::kBadRequest, "event type too long");
  auto data = it->find("data");
  std::string dataText = data == it->end() ? "null" : data->dump();
  if (dataText.size() > config_.maxAnalyticsDataBytes) return Error(status::kPayloadTooLarge, "event data too large");
  const UnixMillis now = Now();
  const UnixMillis retention = static_cast<UnixMillis>(config_.analyticsRetentionDays) * 86'400'000;
  if (!store_.AddAnalytics(user.id, *type, dataText, now, config_.analyticsKeptPerUser, now - retention))
    return StoreUnavailable();
  return Ok(Json::object());
}

ApiResponse Api::Bucket(const UserRecord& user, const ApiRequest& req, std::string_view kind) {
  if (!user.debug) return Error(status::kForbidden, "debug users only");
  // The log upload is plain text; the savegame upload must be one.
  if (kind == "save" && !ParseObject(req.body)) return Error(status::kBadRequest, "savegame is not a JSON object");
  if (!store_.AddBucketEntry(user.id, kind, req.body, Now(), config_.bucketEntriesKept)) return StoreUnavailable();
  return Ok(Json::object());
}

}  // namespace korvel::server
