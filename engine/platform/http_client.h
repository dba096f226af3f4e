#pragma once
// Asynchronous HTTP for the backend protocol. Requests run in the background; their
// completions are handed to the callbacks only from Pump(), on the thread that pumps
// (the main thread, once per frame, or by hand during quit handling).

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// TooLarge: the reply body passed the client's cap and the transfer was ended there; like
// the other failures it carries no status and no body.
enum class HttpState { Finished, Error, Aborted, ConnectTimeout, ProcessTimeout, TooLarge };

// The enumerator name: "Finished", "Error", "Aborted", "ConnectTimeout", "ProcessTimeout",
// "TooLarge".
std::string_view HttpStateName(HttpState state);

// How much of a reply body (or of a text made from one) a log line shows.
inline constexpr size_t kLoggedReplyBytes = 1024;

// At most the first maxBytes of text, cut before a UTF-8 character; a cut text ends with
// "... (N bytes)" giving the whole size.
std::string ReplyExcerpt(std::string_view text, size_t maxBytes = kLoggedReplyBytes);

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;  // sent in this order
  std::string body;     // raw bytes, sent as is
  double connectTimeoutSeconds = 20;
  // Time allowed once the connection stands (sending, server processing, receiving).
  double timeoutSeconds = 10;
  // Counts in PendingShutdownPostpones() from Send until this request's completion is
  // delivered, so the quit handling knows an upload is still in flight.
  bool postponeShutdown = false;
};

struct HttpResult {
  HttpState state = HttpState::Error;
  long status = 0;            // 0 unless an HTTP response arrived (state Finished)
  std::string statusMessage;  // the reason phrase of the status line, e.g. "Not Found"
  std::string body;
  HttpHeaders headers;  // response headers in arrival order (of the final response)
  std::string error;    // failure text for Error and the time-outs
};

using HttpCallback = std::function<void(const HttpResult&)>;

class IHttpClient {
 public:
  virtual ~IHttpClient() = default;
  // Starts the request and returns its id (never 0). The callback runs exactly once,
  // from a later Pump(), never from inside Send.
  virtual uint64_t Send(HttpRequest request, HttpCallback callback) = 0;
  // Delivers the completions that are ready, in the order the requests ended.
  // Completions that become ready while callbacks run wait for the next Pump.
  virtual void Pump() = 0;
  // Ends the request; its callback still runs once, from Pump, with state Aborted.
  // Unknown or already delivered ids are ignored.
  virtual void Abort(uint64_t id) = 0;
  virtual int PendingShutdownPostpones() const = 0;

  // Requests sent whose callback has not run yet.
  virtual size_t PendingCount() const { return 0; }
  // Blocks up to maxSeconds of real time until a completion is ready for Pump
  // (true) or not (false). For the quit handling and for tests.
  virtual bool WaitForCompletion(double maxSeconds) {
    (void)maxSeconds;
    return false;
  }
};

// libcurl multi interface on one worker thread.
class CurlHttpClient final : public IHttpClient {
 public:
  struct Options {
    // Extra CA bundle (PEM) to trust, for a backend with its own certificate.
    // Certificates and host names are always verified.
    std::string caFile;
    std::string userAgent = "korvel";
    // Largest number of parallel connections to one host.
    long maxHostConnections = 6;
    // Largest reply body taken in; a longer one ends as TooLarge without being read to its
    // end. The protocol's largest replies, the content set and a login with its savegame, are
    // a few hundred kilobytes, and the server takes savegames of at most 1 MB.
    size_t maxReplyBodyBytes = 16u << 20;
  };

  CurlHttpClient();
  explicit CurlHttpClient(Options options);
  // Stops the worker; requests still in flight end without their callbacks.
  ~CurlHttpClient() override;

  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  uint64_t Send(HttpRequest request, HttpCallback callback) override;
  void Pump() override;
  void Abort(uint64_t id) override;
  int PendingShutdownPostpones() const override;
  size_t PendingCount() const override;
  bool WaitForCompletion(double maxSeconds) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Scripted stand-in for tests: records every request and answers with replies the test
// gives, delivered from Pump like the real client.
class FakeHttpClient final : public IHttpClient {
 public:
  struct SentRequest {
    uint64_t id = 0;
    HttpRequest request;
  };
  // Decides the reply for a request; nullopt leaves it pending until Respond/Abort.
  using Responder = std::function<std::optional<HttpResult>(const HttpRequest&)>;

  uint64_t Send(HttpRequest request, HttpCallback callback) override;
  void Pump() override;
  void Abort(uint64_t id) override;
  int PendingShutdownPostpones() const override;
  size_t PendingCount() const override { return pending_.size(); }
  bool WaitForCompletion(double maxSeconds) override;

  // Replies used, first in first out, for the next requests that the responder leaves open.
  void QueueReply(HttpResult reply);
  // Shorthand for a finished reply with status and body.
  void QueueReply(long status, std::string body);
  void SetResponder(Responder responder) { responder_ = std::move(responder); }
  // Answers a pending request; false if it is not pending or already answered.
  bool Respond(uint64_t id, HttpResult reply);

  const std::vector<SentRequest>& requests() const { return sent_; }
  const HttpRequest* LastRequest() const { return sent_.empty() ? nullptr : &sent_.back().request; }
  // Ids of requests sent and not yet answered.
  std::vector<uint64_t> UnansweredIds() const;
  void ClearRecords() { sent_.clear(); }

  static HttpResult Finished(long status, std::string body, HttpHeaders headers = {});
  static HttpResult Failed(HttpState state, std::string error = {});

 private:
  struct Pending {
    HttpCallback callback;
    bool postpones = false;
    bool answered = false;
  };
  std::vector<SentRequest> sent_;
  std::map<uint64_t, Pending> pending_;
  std::deque<std::pair<uint64_t, HttpResult>> ready_;
  std::deque<HttpResult> queued_;
  Responder responder_;
  uint64_t nextId_ = 1;
  int postpones_ = 0;
};

}  // namespace engine
