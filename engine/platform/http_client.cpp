/*
 * Carries out HTTP requests on one background thread driven by a curl multi handle, and brings
 * each outcome back to the thread that calls Pump. A request travels from Send into incoming, is
 * moved by the worker into active, and leaves as a result in ready, which Pump matches by id with
 * the callback kept in waiting. One mutex guards the queues and counters, while active belongs to
 * the worker alone and needs no lock. Aborts take the same road: the caller marks the entry and
 * the worker ends the transfer. The fake client keeps the same bookkeeping without a thread or a
 * network.
 */
#include "engine/platform/http_client.h"

#include "engine/core/log.h"
#include "engine/data/ascii.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace engine {

std::string_view HttpStateName(HttpState state) {
  switch (state) {
    case HttpState::Finished:
      return "Finished";
    case HttpState::Error:
      return "Error";
    case HttpState::Aborted:
      return "Aborted";
    case HttpState::ConnectTimeout:
      return "ConnectTimeout";
    case HttpState::ProcessTimeout:
      return "ProcessTimeout";
    case HttpState::TooLarge:
      return "TooLarge";
  }
  return "Unknown";
}

std::string ReplyExcerpt(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  // text is longer than maxBytes here, so text[n] is in range. Stepping back while text[n] is a
  // UTF-8 continuation byte puts the cut at the start of a character: for the three bytes 61 C3 A9
  // and a limit of 2, text[2] is A9, so n drops to 1 and the result is "a... (3 bytes)". The
  // suffix comes on top of maxBytes.
  size_t n = maxBytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return std::string(text.substr(0, n)) + "... (" + std::to_string(text.size()) + " bytes)";
}

namespace {

using Clock = std::chrono::steady_clock;

// Exceptions stop here because Pump has already taken its whole batch out of the ready queue; one
// escaping would lose the results behind it, and their callbacks would not run.
void RunCallback(const HttpCallback& callback, const HttpResult& result) {
  if (!callback) return;
  try {
    callback(result);
  } catch (const std::exception& e) {
    Log::Error(std::string("HTTP completion handler threw: ") + e.what());
  } catch (...) {
    Log::Error("HTTP completion handler threw");
  }
}

HttpResult AbortedResult() {
  HttpResult r;
  r.state = HttpState::Aborted;
  r.error = "aborted";
  return r;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return std::string(s.substr(b, e - b));
}

// Returns 0 for "no limit", which the callers test for. The negated comparison also sends NaN
// there. A tiny limit such as 0.0004 s would truncate to 0 and so turn into no limit, hence the
// floor of 1 ms; the ceiling keeps the value inside a 32-bit long.
long ToMillis(double seconds) {
  if (!(seconds > 0)) return 0;
  double ms = seconds * 1000.0;
  if (ms > 2.0e9) return 2000000000L;
  return std::max(1L, static_cast<long>(ms));
}

}  // namespace

struct CurlHttpClient::Impl {
  // Curl holds raw pointers into this object (the request body, the error buffer, the callback
  // argument), so it lives on the heap behind a unique_ptr and must keep its address until the
  // easy handle is cleaned up.
  struct Transfer {
    uint64_t id = 0;
    HttpRequest request;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpResult result;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    size_t maxBodyBytes = 0;
    bool tooLarge = false;
    bool connected = false;
    Clock::time_point connectedAt;

    ~Transfer() {
      // The handle goes first because it still refers to the header list. It must already be out
      // of the multi handle at this point.
      if (easy) curl_easy_cleanup(easy);
      if (headerList) curl_slist_free_all(headerList);
    }
  };

  // The caller's half of a request. The worker does not touch it, so callbacks stay on the threads
  // that call Send and Pump.
  struct Waiting {
    HttpCallback callback;
    bool postpones = false;
    bool abortedByCaller = false;
  };

  Options options;
  CURLM* multi = nullptr;
  std::thread worker;

  mutable std::mutex mutex;
  std::condition_variable readyCv;
  // Guarded by mutex.
  bool stopping = false;
  std::deque<std::unique_ptr<Transfer>> incoming;
  // May name requests that have already ended; the worker skips those.
  std::vector<uint64_t> abortRequests;
  std::deque<std::pair<uint64_t, HttpResult>> ready;
  std::unordered_map<uint64_t, Waiting> waiting;
  // Equals the number of entries in waiting with postpones set, so both must change under the same
  // lock.
  int postpones = 0;
  uint64_t nextId = 1;

  // Worker thread only.
  std::unordered_map<CURL*, std::unique_ptr<Transfer>> active;

  // The body never grows past the cap, so the subtraction below cannot wrap. With a cap of 10 and
  // 8 bytes held, a chunk of 2 still fits and a chunk of 3 ends the transfer. The flag is needed
  // because curl reports the refusal as a plain write error.
  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Taking less than was given makes curl end the transfer and drop the connection.
    if (n > t->maxBodyBytes - t->result.body.size()) {
      t->tooLarge = true;
      return 0;
    }
    t->result.body.append(data, n);
    return n;
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
      // A new status line (after a 100 Continue or a redirect): start over.
      t->result.headers.clear();
      // The reason phrase is what follows the second space: in "HTTP/1.1 404 Not Found" the spaces
      // are at 8 and 12, which leaves "Not Found". A line without a phrase gives an empty message.
      size_t sp1 = line.find(' ');
      size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
      t->result.statusMessage = sp2 == std::string_view::npos ? "" : Trim(line.substr(sp2 + 1));
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
      // Splitting at the first colon keeps values that contain colons, such as URLs, whole. The
      // blank line that closes the headers has no colon and falls through.
      t->result.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    // Any other count would make curl fail the transfer.
    return size * count;
  }

  // Called once the connection stands, right before the request goes out; the
  // processing time-out counts from here.
  static int OnConnected(void* user, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(user);
    // Only the first call sets the time, so a further call for the same transfer cannot extend its
    // limit.
    if (!t->connected) {
      t->connected = true;
      t->connectedAt = Clock::now();
    }
    return CURL_PREREQFUNC_OK;
  }

  // Runs on the worker thread: must not log (the log is main-thread only).
  bool Configure(Transfer& t) {
    CURL* e = t.easy;
    const HttpRequest& r = t.request;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for its time-outs, which does not go together with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options.caFile.c_str());
    if (!options.userAgent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, options.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    t.maxBodyBytes = options.maxReplyBodyBytes;
    // A declared length over the cap ends the transfer at the header already.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maxBodyBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Impl::OnConnected);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, &t);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    // With a limit of zero or less the option stays unset and curl's own default connect time-out
    // applies.
    if (long ms = ToMillis(r.connectTimeoutSeconds)) curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ms);

    std::string method = r.method.empty() ? "GET" : r.method;
    std::transform(method.begin(), method.end(), method.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // POST, PUT and PATCH count as sending a body even when it is empty, so that curl announces a
    // length of zero.
    const bool sendsBody = !r.body.empty() || method == "POST" || method == "PUT" || method == "PATCH";
    if (method == "GET" && r.body.empty()) {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
      // Without this curl would wait for a body that a reply to HEAD does not have.
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
      if (sendsBody) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // Curl keeps this pointer and does not copy the bytes, so r.body must stay unchanged for
        // as long as the handle exists. The explicit size lets the body contain zero bytes.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
      }
      // Replaces just the method word. A PUT is set up as a POST and renamed, as is a GET with a
      // body; a DELETE without one is curl's default GET renamed.
      if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    // To curl, a name with nothing after the colon means "leave out your own header of that name".
    // These flags stop the two such lines below from being added when the caller has set the
    // header.
    bool hasExpect = false;
    bool hasContentType = false;
    for (const auto& [name, value] : r.headers) {
      hasExpect = hasExpect || EqualsIgnoreCase(name, "Expect");
      hasContentType = hasContentType || EqualsIgnoreCase(name, "Content-Type");
      // "Name;" is how curl is told to send a header with an empty value.
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      t.headerList = curl_slist_append(t.headerList, line.c_str());
    }
    // The body goes out at once instead of after a 100 Continue round trip.
    if (!hasExpect) t.headerList = curl_slist_append(t.headerList, "Expect:");
    // A raw body is not a form; no Content-Type unless the caller names one.
    if (sendsBody && !hasContentType) t.headerList = curl_slist_append(t.headerList, "Content-Type:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
    return true;
  }

  // Hands the outcome to Pump and destroys the transfer. The transfer must be detached, or never
  // have been added, before it gets here. As a parameter it outlives the lock guard, so the curl
  // cleanup runs with the mutex released.
  void Finish(std::unique_ptr<Transfer> t, HttpResult result) {
    std::lock_guard lock(mutex);
    ready.emplace_back(t->id, std::move(result));
    readyCv.notify_all();
  }

  void Detach(Transfer& t) { curl_multi_remove_handle(multi, t.easy); }

  // Takes new requests and aborts under one lock, so an abort sent right after its request finds
  // that request already in active. Failures are handed back to the caller because Finish locks
  // the same mutex and would deadlock here.
  void TakeIncoming(std::vector<std::unique_ptr<Transfer>>& failed, std::vector<uint64_t>& aborts) {
    std::lock_guard lock(mutex);
    while (!incoming.empty()) {
      std::unique_ptr<Transfer> t = std::move(incoming.front());
      incoming.pop_front();
      t->easy = curl_easy_init();
      if (!t->easy || !Configure(*t) || curl_multi_add_handle(multi, t->easy) != CURLM_OK) {
        failed.push_back(std::move(t));
        continue;
      }
      CURL* key = t->easy;
      active.emplace(key, std::move(t));
    }
    aborts.swap(abortRequests);
  }

  // One turn takes in work, ends aborted transfers, lets curl move data, collects what is done,
  // checks time-outs and then sleeps. Collecting comes before the time-out check, so a transfer
  // that completed in this turn is not reported as timed out.
  void Run() {
    while (true) {
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
      }
      std::vector<std::unique_ptr<Transfer>> failed;
      std::vector<uint64_t> aborts;
      TakeIncoming(failed, aborts);
      for (auto& t : failed) {
        HttpResult r;
        r.state = HttpState::Error;
        r.error = "request could not be set up";
        Finish(std::move(t), std::move(r));
      }
      // Runs before curl_multi_perform, so a request sent and aborted between two turns is dropped
      // without going out.
      for (uint64_t id : aborts) {
        auto it = std::find_if(active.begin(), active.end(), [id](const auto& kv) { return kv.second->id == id; });
        if (it == active.end()) continue;  // already ended; Pump turns it into Aborted
        std::unique_ptr<Transfer> t = std::move(it->second);
        active.erase(it);
        Detach(*t);
        Finish(std::move(t), AbortedResult());
      }

      int running = 0;
      curl_multi_perform(multi, &running);
      int queued = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = active.find(msg->easy_handle);
        if (it == active.end()) continue;
        std::unique_ptr<Transfer> t = std::move(it->second);
        active.erase(it);
        // The message belongs to curl and becomes invalid once the handle is removed, so the code
        // is copied before Detach.
        CURLcode code = msg->data.result;
        Detach(*t);
        HttpResult result = std::move(t->result);
        if (code == CURLE_OK) {
          // Any complete HTTP reply counts as Finished, whatever its status: a 404 arrives here
          // with status 404.
          result.state = HttpState::Finished;
          curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &result.status);
        } else {
          // A failed transfer may have collected part of a reply; it is dropped so that a caller
          // cannot take it for a whole one.
          result.status = 0;
          result.body.clear();
          result.headers.clear();
          result.statusMessage.clear();
          result.error = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(code);
          // Tested first, because a body refused by OnBody comes back with a general write error
          // code. A length declared over the cap comes back as CURLE_FILESIZE_EXCEEDED instead.
          if (t->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            result.state = HttpState::TooLarge;
            result.error = "reply body over " + std::to_string(t->maxBodyBytes) + " bytes";
          } else if (code == CURLE_OPERATION_TIMEDOUT) {
            result.state = t->connected ? HttpState::ProcessTimeout : HttpState::ConnectTimeout;
          } else {
            result.state = HttpState::Error;
          }
        }
        Finish(std::move(t), std::move(result));
      }

      // Processing time-outs count from the moment the connection stood.
      auto now = Clock::now();
      // The longest sleep of one turn. The loop below can only shorten it, to the nearest
      // deadline.
      int waitMs = 100;
      for (auto it = active.begin(); it != active.end();) {
        Transfer& t = *it->second;
        long limitMs = ToMillis(t.request.timeoutSeconds);
        if (t.connected && limitMs > 0) {
          auto deadline = t.connectedAt + std::chrono::milliseconds(limitMs);
          if (now >= deadline) {
            std::unique_ptr<Transfer> owned = std::move(it->second);
            it = active.erase(it);
            Detach(*owned);
            HttpResult r;
            r.state = HttpState::ProcessTimeout;
            r.error = "no complete response within the time-out";
            Finish(std::move(owned), std::move(r));
            continue;
          }
          auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
          // The cast drops the fraction of a millisecond, so one is added to avoid waking just
          // before the deadline. With 40 ms left the wait becomes 41; with 500 ms left it stays at
          // 100.
          waitMs = static_cast<int>(std::clamp<long long>(left + 1, 1, waitMs));
        }
        ++it;
      }
      // Returns early on socket activity or curl_multi_wakeup. A wakeup sent before this call is
      // remembered, so a Send that arrives during the turn does not wait out the sleep.
      curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
    }
    for (auto& [easy, t] : active) Detach(*t);
    active.clear();
  }
};

CurlHttpClient::CurlHttpClient() : CurlHttpClient(Options{}) {}

CurlHttpClient::CurlHttpClient(Options options) : impl_(std::make_unique<Impl>()) {
  static std::once_flag globalInit;
  std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  // The worker reads the options without a lock, so they must be complete before the thread starts
  // and must not change afterwards.
  impl_->options = std::move(options);
  impl_->multi = curl_multi_init();
  if (impl_->multi) {
    curl_multi_setopt(impl_->multi, CURLMOPT_MAX_HOST_CONNECTIONS, impl_->options.maxHostConnections);
    impl_->worker = std::thread([impl = impl_.get()] { impl->Run(); });
  } else {
    Log::Error("HTTP client could not start: curl_multi_init failed");
  }
}

// The order matters: set the flag, wake the worker, join it, and only then clean up the multi
// handle, which the worker uses until it returns. Results that were ready but not pumped are
// dropped too.
CurlHttpClient::~CurlHttpClient() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  if (impl_->multi) {
    curl_multi_wakeup(impl_->multi);
    if (impl_->worker.joinable()) impl_->worker.join();
    curl_multi_cleanup(impl_->multi);
  }
}

namespace {
// A line break in a header would let a value smuggle extra headers into the request.
std::optional<std::string> MalformedHeader(const HttpHeaders& headers) {
  // Gives back the first offending name. An empty name yields a set optional holding an empty
  // string, so the caller must test the optional and not its text. Colons are barred from names
  // only, since values may contain them.
  for (const auto& [name, value] : headers) {
    if (name.empty() || name.find_first_of(":\r\n") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos) {
      return name;
    }
  }
  return std::nullopt;
}
}  // namespace

uint64_t CurlHttpClient::Send(HttpRequest request, HttpCallback callback) {
  auto t = std::make_unique<Impl::Transfer>();
  std::optional<std::string> badHeader = MalformedHeader(request.headers);
  if (badHeader) Log::Error("HTTP request refused: header \"" + *badHeader + "\" is malformed");
  uint64_t id;
  {
    std::lock_guard lock(impl_->mutex);
    id = impl_->nextId++;
    t->id = id;
    // Read before the request is moved away.
    bool postpones = request.postponeShutdown;
    t->request = std::move(request);
    impl_->waiting.emplace(id, Impl::Waiting{std::move(callback), postpones, false});
    if (postpones) ++impl_->postpones;
    if (impl_->multi && !badHeader) {
      impl_->incoming.push_back(std::move(t));
    } else {
      HttpResult r;
      r.state = HttpState::Error;
      r.error = badHeader ? "malformed header" : "HTTP client is not running";
      // A refused request takes the same way as a failed one, so its callback also comes from Pump
      // and its id is valid.
      impl_->ready.emplace_back(id, std::move(r));
      impl_->readyCv.notify_all();
      return id;
    }
  }
  curl_multi_wakeup(impl_->multi);
  return id;
}

void CurlHttpClient::Pump() {
  std::deque<std::pair<uint64_t, HttpResult>> batch;
  {
    std::lock_guard lock(impl_->mutex);
    // Swapping keeps the lock short and leaves completions that arrive from now on for the next
    // call.
    batch.swap(impl_->ready);
  }
  for (auto& [id, result] : batch) {
    HttpCallback callback;
    {
      std::lock_guard lock(impl_->mutex);
      auto it = impl_->waiting.find(id);
      if (it == impl_->waiting.end()) continue;
      // The entry is removed before the callback runs, so the counts no longer include this
      // request. The callback itself runs unlocked and may call Send or Abort.
      callback = std::move(it->second.callback);
      if (it->second.postpones) --impl_->postpones;
      // An abort wins over a result that was already there. As this is read per entry, a callback
      // can still abort a later request of the same batch.
      if (it->second.abortedByCaller) result = AbortedResult();
      impl_->waiting.erase(it);
    }
    RunCallback(callback, result);
  }
}

// Marks the request and leaves the rest to the worker; the callback waits until a result is ready.
// A second call for the same id does nothing.
void CurlHttpClient::Abort(uint64_t id) {
  {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->waiting.find(id);
    if (it == impl_->waiting.end() || it->second.abortedByCaller) return;
    it->second.abortedByCaller = true;
    impl_->abortRequests.push_back(id);
  }
  if (impl_->multi) curl_multi_wakeup(impl_->multi);
}

int CurlHttpClient::PendingShutdownPostpones() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->postpones;
}

size_t CurlHttpClient::PendingCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->waiting.size();
}

// Takes nothing out of the queue, so Pump must follow. The lock is released during the wait, which
// lets Finish add results. A negative time checks once without sleeping.
bool CurlHttpClient::WaitForCompletion(double maxSeconds) {
  std::unique_lock lock(impl_->mutex);
  auto wait = std::chrono::duration<double>(std::max(0.0, maxSeconds));
  return impl_->readyCv.wait_for(lock, wait, [this] { return !impl_->ready.empty(); });
}

// ---- FakeHttpClient ---------------------------------------------------------

HttpResult FakeHttpClient::Finished(long status, std::string body, HttpHeaders headers) {
  HttpResult r;
  r.state = HttpState::Finished;
  r.status = status;
  r.body = std::move(body);
  r.headers = std::move(headers);
  return r;
}

HttpResult FakeHttpClient::Failed(HttpState state, std::string error) {
  HttpResult r;
  r.state = state;
  r.error = std::move(error);
  return r;
}

uint64_t FakeHttpClient::Send(HttpRequest request, HttpCallback callback) {
  uint64_t id = nextId_++;
  bool postpones = request.postponeShutdown;
  if (postpones) ++postpones_;
  // The entry must exist before a reply is looked for, because Respond accepts known ids only.
  pending_.emplace(id, Pending{std::move(callback), postpones, false});
  sent_.push_back({id, request});
  std::optional<HttpResult> reply;
  if (responder_) reply = responder_(request);
  // A queued reply is used up only when the responder gives none, so answered requests leave the
  // queue as it was.
  if (!reply && !queued_.empty()) {
    reply = std::move(queued_.front());
    queued_.pop_front();
  }
  if (reply) Respond(id, std::move(*reply));
  return id;
}

// The entry stays in pending_ until Pump, so an answered request still counts as pending.
bool FakeHttpClient::Respond(uint64_t id, HttpResult reply) {
  auto it = pending_.find(id);
  if (it == pending_.end() || it->second.answered) return false;
  it->second.answered = true;
  ready_.emplace_back(id, std::move(reply));
  return true;
}

void FakeHttpClient::Pump() {
  std::deque<std::pair<uint64_t, HttpResult>> batch;
  batch.swap(ready_);
  for (auto& [id, result] : batch) {
    auto it = pending_.find(id);
    if (it == pending_.end()) continue;
    HttpCallback callback = std::move(it->second.callback);
    if (it->second.postpones) --postpones_;
    pending_.erase(it);
    RunCallback(callback, result);
  }
}

void FakeHttpClient::Abort(uint64_t id) {
  auto it = pending_.find(id);
  if (it == pending_.end()) return;
  if (it->second.answered) {
    // Already answered but not delivered: the caller asked to end it, so it ends aborted.
    for (auto& [readyId, result] : ready_) {
      if (readyId == id) result = AbortedResult();
    }
    return;
  }
  Respond(id, AbortedResult());
}

int FakeHttpClient::PendingShutdownPostpones() const { return postpones_; }

// Nothing runs in the background here, so waiting could not change the answer.
bool FakeHttpClient::WaitForCompletion(double) { return !ready_.empty(); }

void FakeHttpClient::QueueReply(HttpResult reply) { queued_.push_back(std::move(reply)); }

void FakeHttpClient::QueueReply(long status, std::string body) { QueueReply(Finished(status, std::move(body))); }

// The map is ordered by id, so the ids come out in the order of sending.
std::vector<uint64_t> FakeHttpClient::UnansweredIds() const {
  std::vector<uint64_t> ids;
  for (const auto& [id, p] : pending_) {
    if (!p.answered) ids.push_back(id);
  }
  return ids;
}

}  // namespace engine
