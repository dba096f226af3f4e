/*
 * Drives the curl client against real servers on loopback and the fake client from a script. A
 * transfer finishes in the background, but its callback runs only when the test calls Pump;
 * WaitForCompletion merely tells that something is ready, and PumpUntil alternates the two until
 * the test has what it needs. LoopbackServer answers ordinary requests, RawServer shows the exact
 * bytes on the wire, and a TLS server with a throwaway certificate covers HTTPS. Servers run on
 * their own threads, so what their handlers record is read under a lock.
 */
#include "engine/core/log.h"
#include "engine/platform/http_client.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

using engine::CurlHttpClient;
using engine::HttpRequest;
using engine::HttpResult;
using engine::HttpState;

constexpr double kMaxWait = 10.0;  // real seconds; only reached when something is broken

// Pumps by hand until done() holds or the bounded wait runs out.
bool PumpUntil(engine::IHttpClient& client, const std::function<bool()>& done, double seconds = kMaxWait) {
  // The deadline is fixed once and each wait gets only the time left, so a run of unrelated
  // completions cannot stretch the total. The condition is tested before the clock, so a result
  // delivered by the last Pump still counts.
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    client.WaitForCompletion(left);
    client.Pump();
  }
  return true;
}

// The listening socket exists after bind; this waits for the accept loop, so that stop()
// cannot come before it.
void WaitUntilRunning(httplib::Server& server) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server.is_running() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
}

// cpp-httplib server on a loopback port chosen by the system.
class LoopbackServer {
 public:
  // Routes are registered before the listening thread starts. The socket is bound on the
  // constructing thread, so port_ is set before Url can be called.
  LoopbackServer() {
    server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content("status body", "text/plain");
    });
    server_.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      {
        // The handler runs on a server thread while the test reads through LastMethod and
        // LastContentType. The inner block releases the lock before the reply is built.
        std::lock_guard lock(mutex_);
        lastMethod_ = req.method;
        lastContentType_ = req.get_header_value("Content-Type");
      }
      res.status = 200;
      res.set_content(req.body, "application/octet-stream");
    });
    server_.Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "application/octet-stream");
    });
    // A body of kHugeBody bytes, declared or streamed without a length; served_ counts what
    // went out and ended_ the streams that stopped.
    auto stream = [this](size_t offset, httplib::DataSink& sink) {
      static const std::string chunk(64 * 1024, 'y');
      if (offset >= kHugeBody) {
        sink.done();
        return true;
      }
      if (!sink.write(chunk.data(), chunk.size())) return false;
      served_ += chunk.size();
      return true;
    };
    // Called when a body provider is released, whether or not it ran to its end, so it also counts
    // transfers the client cut off.
    auto ended = [this](bool) {
      std::lock_guard lock(mutex_);
      ++ended_;
      arrivedCv_.notify_all();
    };
    server_.Get("/huge/declared", [stream, ended](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(
          kHugeBody, "application/octet-stream",
          [stream](size_t offset, size_t, httplib::DataSink& sink) { return stream(offset, sink); }, ended);
    });
    server_.Get("/huge/streamed", [stream, ended](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", stream, ended);
    });
    server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      // The arrival is counted before the handler blocks, so a test can know the request is being
      // held. Waiting releases the mutex, which lets other handlers and the destructor take it.
      // The 5 second limit bounds the hold if nobody releases it.
      ++slowArrivals_;
      arrivedCv_.notify_all();
      releaseCv_.wait_for(lock, std::chrono::seconds(5), [this] { return released_; });
      res.set_content("late", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    WaitUntilRunning(server_);
  }
  ~LoopbackServer() {
    {
      // Held /slow handlers must be released before the server is stopped and joined; otherwise
      // the join would wait until their 5 seconds ran out.
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    releaseCv_.notify_all();
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::string LastMethod() {
    std::lock_guard lock(mutex_);
    return lastMethod_;
  }
  // Waits (bounded) until n requests to /slow are being held by the server.
  bool WaitForSlowArrivals(int n) {
    std::unique_lock lock(mutex_);
    return arrivedCv_.wait_for(lock, std::chrono::seconds(10), [&] { return slowArrivals_ >= n; });
  }
  std::string LastContentType() {
    std::lock_guard lock(mutex_);
    return lastContentType_;
  }
  static constexpr size_t kHugeBody = size_t{256} << 20;
  // Waits (bounded) until n huge bodies stopped being served; the bytes that went out.
  std::optional<size_t> HugeBytesServed(int n) {
    std::unique_lock lock(mutex_);
    // The predicate form also covers streams that ended before this call, whose notification has
    // already passed.
    if (!arrivedCv_.wait_for(lock, std::chrono::seconds(10), [&] { return ended_ >= n; })) return std::nullopt;
    return served_.load();
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable releaseCv_;
  std::condition_variable arrivedCv_;
  int slowArrivals_ = 0;
  int ended_ = 0;
  // Atomic because the stream callback adds to it without taking mutex_; the other values changed
  // by handlers are guarded by that mutex.
  std::atomic<size_t> served_{0};
  bool released_ = false;
  std::string lastMethod_, lastContentType_;
};

HttpRequest Get(std::string url) {
  HttpRequest r;
  r.method = "GET";
  r.url = std::move(url);
  return r;
}

TEST(CurlHttpClient, DeliversStatusAndRawBodyOnlyFromPump) {
  LoopbackServer server;
  CurlHttpClient client;

  // The explicit length carries the body past its embedded zero byte, so an echo cut short at that
  // byte would fail the comparison. The two bytes c3 b6 are one UTF-8 letter and must not be
  // altered either.
  const std::string body = std::string("{\"name\":\"K\xc3\xb6rvel\"}\0tail", 22);
  struct Case {
    HttpRequest request;
    long status;
    std::string body;
  };
  HttpRequest post;
  post.method = "POST";
  post.url = server.Url("/echo");
  post.headers = {{"Content-Type", "application/json"}};
  post.body = body;
  const std::vector<Case> cases = {
      {Get(server.Url("/status/200")), 200, "status body"},
      {Get(server.Url("/status/404")), 404, "status body"},
      {Get(server.Url("/status/500")), 500, "status body"},
      {post, 200, body},
  };
  // One client serves all cases in turn. A 404 or 500 still counts as Finished, because the state
  // describes the transfer and not the server's verdict.
  for (const auto& c : cases) {
    std::optional<HttpResult> got;
    int calls = 0;
    client.Send(c.request, [&](const HttpResult& r) {
      got = r;
      ++calls;
    });
    ASSERT_TRUE(client.WaitForCompletion(kMaxWait)) << c.request.url;
    EXPECT_EQ(calls, 0) << "completion ran before Pump";
    client.Pump();
    ASSERT_EQ(calls, 1) << c.request.url;
    EXPECT_EQ(got->state, HttpState::Finished);
    EXPECT_EQ(got->status, c.status);
    EXPECT_EQ(got->body, c.body);
    // A second Pump has nothing left to deliver; a completion is handed over once.
    client.Pump();
    EXPECT_EQ(calls, 1);
  }
  EXPECT_EQ(server.LastMethod(), "POST");
  EXPECT_EQ(server.LastContentType(), "application/json");
  EXPECT_EQ(client.PendingCount(), 0u);
}

TEST(CurlHttpClient, ProcessTimeoutAbortAndRefusedConnection) {
  LoopbackServer server;
  CurlHttpClient client;

  std::vector<HttpResult> results(3);
  std::vector<int> calls(3, 0);
  HttpRequest slow = Get(server.Url("/slow"));
  // The server holds /slow for up to 5 seconds, so the 0.3 second limit is sure to run out first.
  slow.timeoutSeconds = 0.3;
  client.Send(slow, [&](const HttpResult& r) { results[0] = r, ++calls[0]; });

  HttpRequest aborted = Get(server.Url("/slow"));
  aborted.timeoutSeconds = 30;
  uint64_t abortId = client.Send(aborted, [&](const HttpResult& r) { results[1] = r, ++calls[1]; });
  // Aborting does not swallow the request: its callback still runs from a later Pump, once, with
  // the state Aborted.
  client.Abort(abortId);

  // A port that was just released: nothing listens there.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  // The port in the zeroed address is 0, so bind picks a free one and getsockname reads it back.
  // It comes in network byte order, hence ntohs when the URL is built.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  client.Send(Get("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/"),
              [&](const HttpResult& r) { results[2] = r, ++calls[2]; });

  ASSERT_TRUE(PumpUntil(client, [&] { return calls[0] && calls[1] && calls[2]; }));
  EXPECT_EQ(results[0].state, HttpState::ProcessTimeout);
  EXPECT_EQ(results[1].state, HttpState::Aborted);
  EXPECT_EQ(results[2].state, HttpState::Error);
  EXPECT_FALSE(results[2].error.empty());
  // A request that did not finish carries neither status nor body, so callers cannot mistake a
  // partial reply for a real one.
  for (const auto& r : results) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.body, "");
  }
  client.Abort(abortId);  // already delivered: ignored
  client.Pump();
  EXPECT_EQ(calls, (std::vector<int>{1, 1, 1}));
}

// A reply over the cap ends the transfer where it passed it (declared by its length or only
// seen while it streams) and reports it as a failed request without status or body.
TEST(CurlHttpClient, RepliesOverTheCapFailWithoutBeingReadToTheirEnd) {
  LoopbackServer server;
  CurlHttpClient::Options options;
  // The cap is inclusive: a body of 65536 bytes passes and one of 65537 fails.
  options.maxReplyBodyBytes = 64 * 1024;
  CurlHttpClient client(options);
  struct Case {
    std::string path;
    HttpState state;
    size_t bodyBytes;
  } cases[] = {
      {"/sized/65536", HttpState::Finished, 65536},
      {"/sized/65537", HttpState::TooLarge, 0},
      {"/huge/declared", HttpState::TooLarge, 0},
      {"/huge/streamed", HttpState::TooLarge, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::optional<HttpResult> got;
    client.Send(Get(server.Url(c.path)), [&](const HttpResult& r) { got = r; });
    ASSERT_TRUE(PumpUntil(client, [&] { return got.has_value(); }));
    EXPECT_EQ(got->state, c.state);
    EXPECT_EQ(got->body.size(), c.bodyBytes);
    if (c.state == HttpState::TooLarge) {
      EXPECT_EQ(got->status, 0);
      EXPECT_EQ(got->error, "reply body over 65536 bytes");
      EXPECT_EQ(engine::HttpStateName(got->state), "TooLarge");
    }
  }
  // Both huge bodies stopped once the client hung up; what went out is what the sockets
  // between the two could hold, far from the whole body.
  std::optional<size_t> served = server.HugeBytesServed(2);
  ASSERT_TRUE(served.has_value());
  // An eighth is 32 MiB, counted over both streams together. That leaves ample room for socket
  // buffers, yet a client that read on to the end would far exceed it.
  EXPECT_LT(*served, LoopbackServer::kHugeBody / 8);
}

TEST(CurlHttpClient, ShutdownPostponeCountsUndeliveredRequests) {
  LoopbackServer server;
  CurlHttpClient client;
  HttpRequest post;
  post.method = "POST";
  post.url = server.Url("/echo");
  post.body = "save";
  post.postponeShutdown = true;

  int done = 0;
  client.Send(post, [&](const HttpResult&) { ++done; });
  client.Send(post, [&](const HttpResult&) { ++done; });
  client.Send(Get(server.Url("/status/200")), [&](const HttpResult&) { ++done; });
  // Only the two posts ask to hold up shutdown; the plain GET is not counted.
  EXPECT_EQ(client.PendingShutdownPostpones(), 2);
  // A finished transfer keeps the app up until its completion has been handed over.
  ASSERT_TRUE(client.WaitForCompletion(kMaxWait));
  // WaitForCompletion has seen a finished transfer, but no callback has run, so the count must not
  // have dropped yet.
  EXPECT_EQ(client.PendingShutdownPostpones(), 2);
  ASSERT_TRUE(PumpUntil(client, [&] { return done == 3; }));
  EXPECT_EQ(client.PendingShutdownPostpones(), 0);
}

TEST(CurlHttpClient, CompletionMaySendAgain) {
  LoopbackServer server;
  CurlHttpClient client;
  std::vector<long> statuses;
  // The callback sends from inside Pump, so the client must allow its queues to change while it is
  // delivering. The second reply has to wait for a later Pump, which is why only 201 is there
  // after the first.
  client.Send(Get(server.Url("/status/201")), [&](const HttpResult& r) {
    statuses.push_back(r.status);
    client.Send(Get(server.Url("/status/202")), [&](const HttpResult& r2) { statuses.push_back(r2.status); });
  });
  ASSERT_TRUE(client.WaitForCompletion(kMaxWait));
  client.Pump();
  EXPECT_EQ(statuses, (std::vector<long>{201}));
  ASSERT_TRUE(PumpUntil(client, [&] { return statuses.size() == 2; }));
  EXPECT_EQ(statuses, (std::vector<long>{201, 202}));
}

TEST(CurlHttpClient, DestroyedWithRequestsInFlightRunsNoCallbacks) {
  LoopbackServer server;
  // Held by pointer so the test can destroy the client at a chosen moment while the server is
  // still running and holding its requests.
  auto client = std::make_unique<CurlHttpClient>();
  int calls = 0;
  auto count = [&calls](const HttpResult&) { ++calls; };
  HttpRequest slow = Get(server.Url("/slow"));
  slow.timeoutSeconds = 30;
  slow.postponeShutdown = true;
  client->Send(slow, count);
  client->Send(slow, count);
  ASSERT_TRUE(server.WaitForSlowArrivals(2));  // both are on the wire, held by the server
  client->Send(Get(server.Url("/status/200")), count);
  ASSERT_TRUE(client->WaitForCompletion(kMaxWait));     // finished, but never pumped
  client->Send(Get(server.Url("/status/204")), count);  // possibly not even started yet

  // The server holds the slow ones for 5 s; the client must not wait for them.
  auto start = std::chrono::steady_clock::now();
  client.reset();
  // The bound lies below the server's 5 second hold, so a destructor that waited for the slow
  // replies would miss it.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 4.0);
  // None of the four requests may call back: neither the held ones, the finished one that was
  // never pumped, nor the one just sent.
  EXPECT_EQ(calls, 0);
}

// Accepts one connection, keeps the raw request and answers with fixed bytes, so the
// order of headers on the wire can be checked both ways.
class RawServer {
 public:
  // The socket is listening before the thread starts, so a client that connects early waits in the
  // backlog and is not refused.
  explicit RawServer(std::string reply) : reply_(std::move(reply)) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    listen(fd_, 1);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RawServer() {
    // On Linux, shutting down the listening socket wakes an accept that no client ever reached.
    // Closing the descriptor alone could leave the thread blocked there and the join would hang.
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/raw"; }
  std::string Request() {
    std::lock_guard lock(mutex_);
    return request_;
  }

 private:
  void Serve() {
    int c = accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    // Limits each recv to 5 seconds, so a client that stalls halfway cannot hold the thread, and
    // with it the destructor, forever.
    timeval tv{5, 0};
    setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string got;
    char buf[4096];
    // Headers end at the first empty line, which may arrive split over several reads, so the
    // search runs over everything gathered so far. Bytes beyond it are kept only if they came in
    // the same read.
    while (got.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    {
      // Stored before the reply goes out, so once the client has its answer, Request already
      // returns the headers.
      std::lock_guard lock(mutex_);
      request_ = got;
    }
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; the default would be
    // a SIGPIPE, which ends the whole test process.
    send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    close(c);
  }
  std::string reply_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::string request_;
};

TEST(CurlHttpClient, HeadersKeepTheirOrderBothWays) {
  RawServer server(
      "HTTP/1.1 201 Created Here\r\nZ-Last: 1\r\nA-First:  two words \r\nM-Mid: 3\r\n"
      "Content-Length: 2\r\nConnection: close\r\n\r\nok");
  CurlHttpClient client;
  HttpRequest r = Get(server.Url());
  // Neither these names nor those in the reply are in alphabetical order, so a client that kept
  // headers in a sorted map would be caught in both directions.
  r.headers = {{"Content-Type", "application/json"},
               {"korvelenv", "Release"},
               {"storeenv", "Store"},
               {"userhandle", "u-1"},
               {"sessiontoken", "s-2"},
               {"language", "English"}};
  std::optional<HttpResult> got;
  client.Send(r, [&](const HttpResult& res) { got = res; });
  ASSERT_TRUE(PumpUntil(client, [&] { return got.has_value(); }));

  ASSERT_EQ(got->state, HttpState::Finished);
  EXPECT_EQ(got->status, 201);
  EXPECT_EQ(got->statusMessage, "Created Here");
  EXPECT_EQ(got->body, "ok");
  // The spaces around the value of A-First are trimmed, while the one inside it stays.
  engine::HttpHeaders expected = {
      {"Z-Last", "1"}, {"A-First", "two words"}, {"M-Mid", "3"}, {"Content-Length", "2"}, {"Connection", "close"}};
  EXPECT_EQ(got->headers, expected);

  std::string raw = server.Request();
  size_t last = 0;
  for (const auto& [name, value] : r.headers) {
    // The line breaks on both sides force a match on a whole header line. Each match must lie
    // after the previous one, which proves the order; the request line comes first, so even the
    // first match is beyond 0.
    size_t at = raw.find("\r\n" + name + ": " + value + "\r\n");
    ASSERT_NE(at, std::string::npos) << name << " missing in\n" << raw;
    EXPECT_GT(at, last) << name << " out of order in\n" << raw;
    last = at;
  }
}

TEST(CurlHttpClient, RefusesHeaderValuesWithLineBreaks) {
  RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  CurlHttpClient client;
  HttpRequest r = Get(server.Url());
  r.headers = {{"userhandle", "u\r\nX-Injected: 1"}};
  std::optional<HttpResult> got;
  engine::LogCapture capture;
  // Keeps the expected error out of the test output. LogCapture still receives it, and it is
  // checked before any Pump, so the message has to be logged during Send.
  engine::Log::SetStderrEnabled(false);
  client.Send(r, [&](const HttpResult& res) { got = res; });
  engine::Log::SetStderrEnabled(true);
  EXPECT_TRUE(capture.Contains("malformed"));
  ASSERT_TRUE(PumpUntil(client, [&] { return got.has_value(); }));
  // The refused request still completes through Pump like any other failure, so the caller's
  // callback is not left waiting.
  EXPECT_EQ(got->state, HttpState::Error);
}

// ---- HTTPS: certificates are verified unless the caller trusts the signer -------

struct SelfSignedCert {
  std::filesystem::path dir, cert, key;
  SelfSignedCert() {
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's files.
    dir = std::filesystem::temp_directory_path() / ("korvel_tls_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    cert = dir / "cert.pem";
    key = dir / "key.pem";
    EVP_PKEY* pkey = EVP_EC_gen("P-256");
    X509* x = X509_new();
    // The version field counts from zero, so 2 means X.509 v3, the version that allows the
    // extensions added below.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Valid from a minute ago until an hour from now; the early start avoids a certificate that is
    // not yet valid when the handshake follows at once.
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, pkey);
    // This points into the certificate itself, so adding the entry changes the subject in place
    // and the name must not be freed. The same name is then set as issuer, which makes the
    // certificate self-signed.
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    // The client connects to an IP address, which is matched against an IP entry in the
    // alternative names. CA:TRUE lets the same certificate act as the trusted root when it is
    // given as the CA file.
    for (auto [nid, value] :
         {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      X509_add_ext(x, ext, -1);
      // X509_add_ext stores a copy, so the original has to be freed here.
      X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers all the fields and extensions set before it.
    X509_sign(x, pkey, EVP_sha256());
    FILE* f = fopen(cert.c_str(), "w");
    PEM_write_X509(f, x);
    fclose(f);
    f = fopen(key.c_str(), "w");
    PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
    fclose(f);
    X509_free(x);
    EVP_PKEY_free(pkey);
  }
  ~SelfSignedCert() { std::filesystem::remove_all(dir); }
};

TEST(CurlHttpClient, HttpsIsVerifiedByDefault) {
  SelfSignedCert tls;
  httplib::SSLServer server(tls.cert.c_str(), tls.key.c_str());
  ASSERT_TRUE(server.is_valid());
  server.Get("/hello",
             [](const httplib::Request&, httplib::Response& res) { res.set_content("secure", "text/plain"); });
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  WaitUntilRunning(server);
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/hello";

  auto fetch = [&](CurlHttpClient& client) {
    std::optional<HttpResult> got;
    client.Send(Get(url), [&](const HttpResult& r) { got = r; });
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a lambda
    // that returns one. If no reply comes, the caller gets a default result.
    EXPECT_TRUE(PumpUntil(client, [&] { return got.has_value(); }));
    return got.value_or(HttpResult{});
  };
  {
    // With default options the test certificate has no trusted signer, so the request must end as
    // an error without a status.
    CurlHttpClient untrusting;
    HttpResult refused = fetch(untrusting);
    EXPECT_EQ(refused.state, HttpState::Error);
    EXPECT_EQ(refused.status, 0);
  }
  {
    CurlHttpClient::Options options;
    // The server's own certificate is named as the CA, so verification is still on and succeeds
    // through it.
    options.caFile = tls.cert.string();
    CurlHttpClient trusting(options);
    HttpResult ok = fetch(trusting);
    EXPECT_EQ(ok.state, HttpState::Finished);
    EXPECT_EQ(ok.body, "secure");
  }  // the client closes its kept-alive connection before the server stops

  // listen_after_bind returns only after stop, so joining first would wait forever.
  server.stop();
  thread.join();
}

// ---- FakeHttpClient -------------------------------------------------------------

TEST(FakeHttpClient, ScriptedRepliesRecordedRequestsAndPump) {
  engine::FakeHttpClient fake;
  // Returning no value leaves the request open, to be answered later by Respond or ended by Abort.
  fake.SetResponder([](const HttpRequest& r) -> std::optional<HttpResult> {
    if (r.url.ends_with("/login")) return engine::FakeHttpClient::Finished(200, "{\"ok\":1}");
    return std::nullopt;
  });
  // The first Send takes this reply, although the responder has no answer for its URL.
  fake.QueueReply(engine::FakeHttpClient::Failed(HttpState::ConnectTimeout));

  std::vector<std::string> log;
  auto record = [&](std::string tag) {
    // The tag is captured by value because the parameter of record is gone by the time the
    // callback runs; the log is shared by reference.
    return [&log, tag](const HttpResult& r) {
      log.push_back(tag + ":" + std::string(engine::HttpStateName(r.state)) + ":" + std::to_string(r.status));
    };
  };
  HttpRequest save = Get("https://b/save");
  save.postponeShutdown = true;
  fake.Send(save, record("save"));  // takes the queued time-out
  fake.Send(Get("https://b/login"), record("login"));
  uint64_t open = fake.Send(Get("https://b/content"), record("content"));
  uint64_t dropped = fake.Send(Get("https://b/other"), record("other"));
  EXPECT_EQ(fake.PendingShutdownPostpones(), 1);
  // Even replies already decided at Send wait for Pump, as with the real client.
  EXPECT_TRUE(log.empty());

  fake.Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"save:ConnectTimeout:0", "login:Finished:200"}));
  EXPECT_EQ(fake.PendingShutdownPostpones(), 0);
  EXPECT_EQ(fake.UnansweredIds(), (std::vector<uint64_t>{open, dropped}));

  fake.Abort(dropped);
  EXPECT_TRUE(fake.Respond(open, engine::FakeHttpClient::Finished(503, "")));
  // A request can be answered once; the second attempt reports false and does not change the 503.
  EXPECT_FALSE(fake.Respond(open, engine::FakeHttpClient::Finished(200, "")));
  fake.Pump();
  EXPECT_EQ(log.size(), 4u);
  // Delivery follows the order in which requests were settled, not the order of sending: other was
  // sent last but aborted before content was answered.
  EXPECT_EQ(log[2], "other:Aborted:0");
  EXPECT_EQ(log[3], "content:Finished:503");
  // The record keeps each request sent, including the one that was aborted.
  ASSERT_EQ(fake.requests().size(), 4u);
  EXPECT_EQ(fake.requests()[1].request.url, "https://b/login");
}

}  // namespace
