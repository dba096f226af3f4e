#include "server/server.h"

#include "server/api.h"
#include "server/log.h"
#include "server/protocol.h"
#include "server/store.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <thread>

namespace korvel::server {

namespace {

const char* ReasonFor(int status) {
  switch (status) {
    case status::kBadRequest:
      return "bad request";
    case status::kNotFound:
      return "unknown path";
    case status::kMethodNotAllowed:
      return "method not allowed";
    case status::kPayloadTooLarge:
      return "body too large";
    default:
      return "request failed";
  }
}

}  // namespace

struct Server::Impl {
  Config config;
  std::unique_ptr<Store> store;
  std::unique_ptr<Api> api;
  std::unique_ptr<httplib::Server> http;
  std::thread thread;
  int port = 0;
  bool tls = false;

  void Handle(const httplib::Request& req, httplib::Response& res) {
    ApiRequest a;
    a.method = req.method;
    a.path = req.path;
    a.headers.reserve(req.headers.size());
    for (const auto& [k, v] : req.headers) a.headers.emplace_back(k, v);
    a.body = req.body;
    ApiResponse out = api->Handle(a);
    res.status = out.status;
    res.set_content(out.body, "application/json");
  }
};

Server::Server() = default;

Server::~Server() { Stop(); }

int Server::Start(const Config& config, std::string* error) {
  auto fail = [&](std::string reason) {
    if (error) *error = reason;
    LogError("#### server not started: " + reason);
    impl_.reset();
    return 0;
  };
  if (impl_) {
    if (error) *error = "already running";
    return 0;
  }
  std::string reason;
  if (!ValidateConfig(config, &reason)) return fail(reason);

  impl_ = std::make_unique<Impl>();
  Impl& s = *impl_;
  s.config = config;
  if (s.config.dataDir.empty()) s.config.dataDir = DefaultDataDir();
  s.store = OpenSqliteStore(s.config.dbPath, s.config.workerThreads, &reason);
  if (!s.store) return fail(reason);
  s.api = std::make_unique<Api>(s.config, *s.store);

  s.tls = !s.config.certFile.empty();
  if (s.tls) {
    // A peer that drops a TLS connection mid-write must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    s.http = std::make_unique<httplib::SSLServer>(s.config.certFile.c_str(), s.config.keyFile.c_str());
  } else {
    s.http = std::make_unique<httplib::Server>();
  }
  if (!s.http->is_valid()) return fail("cannot load the certificate or key");

  const int threads = s.config.workerThreads;
  s.http->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  s.http->set_payload_max_length(s.config.maxBodyBytes);
  s.http->set_tcp_nodelay(true);
  // An idle kept-alive connection holds a worker until this runs out, and Stop waits for
  // it; the game talks every few seconds at most, so a short wait costs nothing.
  s.http->set_keep_alive_timeout(1);
  auto handler = [&s](const httplib::Request& req, httplib::Response& res) { s.Handle(req, res); };
  s.http->Get(".*", handler);
  s.http->Post(".*", handler);
  s.http->Put(".*", handler);
  s.http->Patch(".*", handler);
  s.http->Delete(".*", handler);
  // Replies the transport makes itself (oversized body, unroutable request) get the same
  // JSON error form as the handlers' own.
  s.http->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    nlohmann::json j = {{"error", ReasonFor(res.status)}};
    res.set_content(j.dump(), "application/json");
    return httplib::Server::HandlerResponse::Handled;
  }));
  s.http->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    LogError("#### request failed with an exception");
    res.status = status::kServerError;
    res.set_content(R"({"error":"internal error"})", "application/json");
  });

  if (s.config.port == 0) {
    s.port = s.http->bind_to_any_port(s.config.host);
    if (s.port <= 0) return fail("cannot bind " + s.config.host);
  } else {
    if (!s.http->bind_to_port(s.config.host, s.config.port))
      return fail("cannot bind " + s.config.host + ":" + std::to_string(s.config.port));
    s.port = s.config.port;
  }
  s.thread = std::thread([&s] { s.http->listen_after_bind(); });
  // The socket already queues connections; waiting for the accept loop keeps a Stop right
  // after Start from missing it.
  for (int i = 0; i < 5000 && !s.http->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!s.http->is_running()) {
    s.http->stop();
    if (s.thread.joinable()) s.thread.join();
    return fail("accept loop did not start");
  }
  LogInfo("#### backend server serving on " + s.config.host + ":" + std::to_string(s.port) + (s.tls ? " (HTTPS)" : ""));
  return s.port;
}

void Server::Stop() {
  if (!impl_) return;
  if (impl_->http) impl_->http->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_->http.reset();  // joins the worker threads before the store goes
  impl_->api.reset();
  impl_->store.reset();
  impl_.reset();
}

bool Server::running() const { return impl_ && impl_->http && impl_->http->is_running(); }

int Server::port() const { return impl_ ? impl_->port : 0; }

const std::string& Server::host() const {
  static const std::string none;
  return impl_ ? impl_->config.host : none;
}

bool Server::tls() const { return impl_ && impl_->tls; }

}  // namespace korvel::server
