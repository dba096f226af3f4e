// The backend request layer: one backend operation becomes one HTTP request, and its outcome
// comes back through a callback. Bodies arrive as finished JSON text; replies leave as status
// code and text in the one shared ResponseObject. It knows nothing of the game.
//
// Every call of GET or POST is its own attempt with its own identity: a completion reaches
// only the callback of the attempt it belongs to. Callbacks run on the main thread from the
// HTTP client's pump, never from inside GET or POST.
//
// The HTTP client keeps its own count of requests that postpone its shutdown and withdraws
// each one when that request's completion is delivered, so one finished request never
// releases another's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/platform/http_client.h"

namespace korvel {

// The empty base of the parsed reply records.
struct BaseDTO {
  virtual ~BaseDTO() = default;
};

// One instance is shared by every callback and overwritten by the next completion: a callback
// reads what it needs before it returns.
struct ResponseObject {
  // The HTTP status; 0 when no HTTP response arrived. 200 is the only success callers test for.
  int64_t StatusCode = 0;
  // The reply body as text; "" when no HTTP response arrived.
  std::string ResponseBody;
  // Set only by reply handlers that parse a record (login, save); this layer never touches it.
  std::shared_ptr<BaseDTO> ParsedBody;
};

class BackendClient {
 public:
  using Callback = std::function<void(ResponseObject&)>;
  using RequestId = uint64_t;

  static constexpr double kGetTimeoutSeconds = 10;
  static constexpr double kPostTimeoutSeconds = 60;
  static constexpr double kConnectTimeoutSeconds = 20;

  BackendClient() = delete;

  // Sends a GET; "userhandle", "sessiontoken" and "language" only when not empty.
  // Returns the attempt's id, or 0 when no HTTP client is installed (nothing is sent then and
  // the callback never runs).
  static RequestId GET(const std::string& uri, const std::string& userhandle, const std::string& sessiontoken,
                       const std::string& language, Callback callback);
  static RequestId GET(const std::string& uri, const std::string& userhandle, const std::string& sessiontoken,
                       Callback callback);
  // Sends a signed POST of json; it postpones the HTTP client's shutdown until it completes.
  static RequestId POST(const std::string& uri, const std::string& userhandle, const std::string& sessiontoken,
                        const std::string& json, Callback callback, int32_t debugSaveErrorCount);

  // The "digest" header: lowercase hex SHA-256 of the body's bytes followed by the salt.
  static std::string GeneratePayloadHash(std::string_view json);

  // Completion of one attempt: logs by the final state, fills the shared response and calls
  // the attempt's callback once.
  static void OnRequestFinished(RequestId request, const engine::HttpResult& result);

  static ResponseObject& Response();
  static bool IsPending(RequestId request);
  // Attempts sent whose callback has not run yet.
  static size_t PendingCount();
  // Forgets every pending attempt (their completions then reach no callback) and clears the
  // shared response; for a fresh start in tests and tools.
  static void Reset();
};

}  // namespace korvel
