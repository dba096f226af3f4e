/*
 * Sends JSON requests to the backend and hands each reply to its caller's callback. GET and POST
 * build the request and its headers, Send files the callback under a new id, and OnRequestFinished
 * finds it by that id once the HTTP client reports the end. They share one ClientState without a
 * lock, so requests and completions must run on the same thread. Its single response object is
 * overwritten by each completion that still has an entry.
 */
#include "backend/backend_client.h"

#include <exception>
#include <map>
#include <utility>

#include "backend/backend_settings.h"
#include "engine/core/log.h"
#include "engine/platform/crypto.h"
#include "engine/platform/http_client.h"
#include "engine/platform/platform.h"

namespace korvel {

namespace {

using engine::Log;

// What a completion needs after the request itself has been moved into the HTTP client: whom to
// call, and the URL for the log.
struct PendingAttempt {
  BackendClient::Callback callback;
  std::string url;
};

struct ClientState {
  std::map<BackendClient::RequestId, PendingAttempt> pending;
  BackendClient::RequestId lastId = 0;
  ResponseObject response;
};

// Built on first use, so it does not depend on the initialisation order of other statics.
ClientState& State() {
  static ClientState state;
  return state;
}

// A platform without a device counts as a release build.
bool IsDebugBuild() {
  const engine::Platform& platform = engine::GetPlatform();
  return platform.device != nullptr && platform.device->info().app.debugBuild;
}

// The three headers every request starts with.
engine::HttpHeaders CommonHeaders() {
  // The two environment headers are independent: a debug build with storeVersion set sends
  // Development and Store.
  return {{"Content-Type", "application/json"},
          {"korvelenv", IsDebugBuild() ? "Development" : "Release"},
          {"storeenv", CurrentBackendSettings().storeVersion ? "Store" : "Test"}};
}

// An empty value leaves the header out altogether instead of sending it blank.
void AddIfPresent(engine::HttpHeaders& headers, const char* name, const std::string& value) {
  if (!value.empty()) headers.emplace_back(name, value);
}

// Returns 0 when there is no HTTP client, and the callback is then never called. Real ids start at
// 1, because the counter is raised before use.
BackendClient::RequestId Send(engine::HttpRequest request, BackendClient::Callback callback) {
  engine::IHttpClient* http = engine::GetPlatform().http;
  if (http == nullptr) {
    Log::Error("REQUEST ERROR: no HTTP client for " + request.url);
    return 0;
  }
  ClientState& state = State();
  const BackendClient::RequestId id = ++state.lastId;
  // Filed before the client gets the request, so a completion delivered from inside Send would
  // still find its entry. The URL is copied here because the next statement moves the request
  // away.
  state.pending[id] = PendingAttempt{std::move(callback), request.url};
  http->Send(std::move(request),
             [id](const engine::HttpResult& result) { BackendClient::OnRequestFinished(id, result); });
  return id;
}

// Decides only what is logged: 204 and 304 stay quiet, 302 and 404 get a line, and the callback
// receives the status in every case.
bool IsSuccessStatus(long status) { return (status >= 200 && status <= 299) || status == 304; }

void LogCompletion(const engine::HttpResult& result, const std::string& url) {
  switch (result.state) {
    case engine::HttpState::Finished:
      // Plain lines for a refusal or an abort; only failures of the transport are errors. An
      // error body can be anything up to the reply cap: the line shows its start.
      if (!IsSuccessStatus(result.status)) {
        Log::Info("Request finished Successfully, but the server sent an error. Status Code: " +
                  std::to_string(result.status) + "-" + result.statusMessage +
                  " Message: " + engine::ReplyExcerpt(result.body) + " URL " + url);
      }
      break;
    case engine::HttpState::Error:
    case engine::HttpState::TooLarge:
      Log::Write(engine::LogLevel::Error,
                 "Request Finished with Error! " + (result.error.empty() ? std::string("No Exception") : result.error));
      break;
    case engine::HttpState::Aborted:
      Log::Info("Request Aborted!");
      break;
    case engine::HttpState::ConnectTimeout:
      Log::Write(engine::LogLevel::Error, "Connection Timed Out!");
      break;
    case engine::HttpState::ProcessTimeout:
      Log::Write(engine::LogLevel::Error, "Processing the request Timed Out!");
      break;
  }
}

}  // namespace

BackendClient::RequestId BackendClient::GET(const std::string& uri, const std::string& userhandle,
                                            const std::string& sessiontoken, const std::string& language,
                                            Callback callback) {
  engine::HttpRequest request;
  request.method = "GET";
  request.url = uri;
  request.connectTimeoutSeconds = kConnectTimeoutSeconds;
  request.timeoutSeconds = kGetTimeoutSeconds;
  request.headers = CommonHeaders();
  AddIfPresent(request.headers, "userhandle", userhandle);
  AddIfPresent(request.headers, "sessiontoken", sessiontoken);
  AddIfPresent(request.headers, "language", language);
  return Send(std::move(request), std::move(callback));
}

BackendClient::RequestId BackendClient::GET(const std::string& uri, const std::string& userhandle,
                                            const std::string& sessiontoken, Callback callback) {
  // The empty language makes AddIfPresent omit that header.
  return GET(uri, userhandle, sessiontoken, std::string(), std::move(callback));
}

BackendClient::RequestId BackendClient::POST(const std::string& uri, const std::string& userhandle,
                                             const std::string& sessiontoken, const std::string& json,
                                             Callback callback, int32_t debugSaveErrorCount) {
  engine::HttpRequest request;
  request.method = "POST";
  request.url = uri;
  request.connectTimeoutSeconds = kConnectTimeoutSeconds;
  request.timeoutSeconds = kPostTimeoutSeconds;
  // A save sent while the app quits may still complete; the client counts this request until
  // its own completion is delivered.
  request.postponeShutdown = true;
  request.body = json;
  if (CurrentBackendSettings().digestSalt.empty()) {
    // Static, so the error is logged once per process however many POSTs follow. The request is
    // still sent.
    static bool warned = false;
    if (!warned) Log::Error("No digest salt is configured: the backend will refuse every POST");
    warned = true;
  }
  request.headers = CommonHeaders();
  request.headers.emplace_back("saveerrorcount", std::to_string(debugSaveErrorCount));
  AddIfPresent(request.headers, "userhandle", userhandle);
  AddIfPresent(request.headers, "sessiontoken", sessiontoken);
  // Must be computed from the same text as the body, since a change to either alone would make
  // them disagree.
  request.headers.emplace_back("digest", GeneratePayloadHash(json));
  return Send(std::move(request), std::move(callback));
}

// Hashes the JSON followed directly by the salt, with no separator: for "{}" and a salt "abc" the
// input is "{}abc". Both the order and the exact bytes of the JSON affect the digest.
std::string BackendClient::GeneratePayloadHash(std::string_view json) {
  const std::string& salt = CurrentBackendSettings().digestSalt;
  std::string data;
  data.reserve(json.size() + salt.size());
  data.append(json);
  data.append(salt);
  return engine::Sha256Hex(data);
}

void BackendClient::OnRequestFinished(RequestId request, const engine::HttpResult& result) {
  ClientState& state = State();
  auto it = state.pending.find(request);
  // Logged before the check for an entry, so a request forgotten by Reset still leaves its line,
  // with an empty URL where one is printed.
  LogCompletion(result, it != state.pending.end() ? it->second.url : std::string());
  if (it == state.pending.end()) return;

  // Finished means that a reply arrived, whatever its status: a 500 reaches the callback with its
  // code and body. Status 0 with an empty body stands for every other ending, such as a timeout or
  // an abort.
  if (result.state == engine::HttpState::Finished) {
    state.response.StatusCode = result.status;
    state.response.ResponseBody = result.body;
  } else {
    Log::Milestone("REQUEST ERROR: " + std::string(engine::HttpStateName(result.state)));
    state.response.StatusCode = 0;
    state.response.ResponseBody.clear();
  }

  // The callback is taken out and the entry erased before the call, because the callback may send
  // another request or call Reset, which would change the map under the iterator. Inside the
  // callback IsPending is already false for this request.
  Callback callback = std::move(it->second.callback);
  state.pending.erase(it);
  if (!callback) return;
  // An exception from a reply handler ends here with a log line and does not travel into the HTTP
  // client that delivered the completion.
  try {
    callback(state.response);
  } catch (const std::exception& e) {
    Log::Error(std::string("backend reply handler failed: ") + e.what());
  } catch (...) {
    Log::Error("backend reply handler failed");
  }
}

ResponseObject& BackendClient::Response() { return State().response; }

bool BackendClient::IsPending(RequestId request) { return State().pending.contains(request); }

size_t BackendClient::PendingCount() { return State().pending.size(); }

// Drops the callbacks without calling them and does not cancel requests under way; their
// completions find no entry and are only logged. lastId keeps counting, because restarting it
// would let a late completion match a newer request with the same id.
void BackendClient::Reset() {
  ClientState& state = State();
  state.pending.clear();
  state.response = ResponseObject{};
}

}  // namespace korvel
