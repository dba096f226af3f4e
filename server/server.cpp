/*
 * Accepts TCP or TLS connections, reads HTTP requests and hands each complete one to the Api,
 * whose answer goes back on the same connection. Accept makes one Session per admitted socket,
 * which loops from WaitForRequest through ReadHeader, ReadBody, Dispatch and Reply until an error,
 * a refusal or a request without keep-alive ends it. A connection's completion handlers run on its
 * own strand, so its fields need no lock, and the shared_ptr each handler captures keeps the
 * Session alive. Sessions refer to the Impl that Start creates and Stop destroys, so Stop halts
 * I/O, then the workers, then queued saves.
 */
#include "server/server.h"

#include "server/api.h"
#include "server/log.h"
#include "server/protocol.h"
#include "server/store.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace korvel::server {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

// After refusing a request whose body is still arriving, the connection reads and drops this
// much for this long before closing, so the client sees the reply instead of a reset.
constexpr size_t kLingerBytes = 1 << 20;
constexpr auto kLingerTime = std::chrono::seconds(2);

const char* ReasonFor(int status) {
  switch (status) {
    case status::kBadRequest:
      return "bad request";
    case status::kPayloadTooLarge:
      return "body too large";
    case status::kHeaderTooLarge:
      return "header too large";
    default:
      return "request failed";
  }
}

// Gives -1 for a character that is no hex digit, which DecodePath takes as a sign to leave the
// escape alone.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The request target's path without its query, with percent escapes decoded.
std::string DecodePath(std::string_view target) {
  // The query is cut off before decoding, so an escaped question mark (%3F) stays part of the
  // path. Without a '?', find returns npos and substr keeps the whole target.
  target = target.substr(0, target.find('?'));
  std::string out;
  out.reserve(target.size());
  for (size_t i = 0; i < target.size(); ++i) {
    // An escape needs two characters after the percent sign: "%41" has size 3, so at index 0 the
    // test is 2 < 3 and the result is 4 * 16 + 1 = 65, 'A'. A cut-off "%4" or a non-hex "%zz" is
    // copied as it stands. Decoding is a single pass, so "%2541" becomes "%41".
    if (target[i] == '%' && i + 2 < target.size()) {
      int hi = HexValue(target[i + 1]), lo = HexValue(target[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(target[i]);
  }
  return out;
}

}  // namespace

// Member order matters, because destruction runs from the last member to the first. Handlers still
// held by ioc own Sessions, and those count themselves out of connections when they die, so
// connections comes first and outlives ioc. The store likewise outlives the Api built on it.
struct Server::Impl {
  std::atomic<int> connections{0};
  Config config;
  std::unique_ptr<Store> store;
  std::unique_ptr<Api> api;
  std::optional<ssl::context> tlsContext;
  net::io_context ioc;
  tcp::acceptor acceptor{ioc};
  std::optional<net::thread_pool> workers;
  std::vector<std::thread> ioThreads;
  std::atomic<bool> running{false};
  int port = 0;
  bool tls = false;

  void Accept();
};

namespace {

// One connection. Reading and writing are asynchronous on the I/O threads, so a connection
// that is idle or slow holds no thread; only a complete request goes to a worker.
template <class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>> {
 public:
  // Chooses the TLS or plain branches at compile time, so the plain stream never has to offer
  // async_handshake or async_shutdown.
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

  // The extra arguments go on to the stream's constructor: the TLS context for an ssl_stream,
  // nothing for a plain one. peer_ stays empty when the client is already gone and its address
  // cannot be read.
  template <class... Args>
  Session(Server::Impl& server, tcp::socket socket, Args&... args)
      : server_(server), stream_(std::move(socket), args...) {
    ++server_.connections;
    beast::error_code ec;
    auto endpoint = beast::get_lowest_layer(stream_).socket().remote_endpoint(ec);
    if (!ec) peer_ = endpoint.address().to_string();
  }
  ~Session() { --server_.connections; }

  void Start() {
    if constexpr (kTls) {
      // The handshake gets its own full header time-out; the idle time-out starts only once it has
      // succeeded.
      Lowest().expires_after(Seconds(server_.config.headerTimeoutSeconds));
      stream_.async_handshake(ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
        if (ec) return self->Drop();
        self->WaitForRequest();
      });
    } else {
      WaitForRequest();
    }
  }

 private:
  static std::chrono::seconds Seconds(int s) { return std::chrono::seconds(s); }
  beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream_); }

  void WaitForRequest() {
    // A Beast parser handles a single message, so every request needs a new one, and the limits
    // must be set again with it.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.config.maxHeaderBytes));
    parser_->body_limit(server_.config.maxBodyBytes);
    // The previous read may have taken in the start of a pipelined request. Those bytes are here
    // already, so waiting for more could stall on a client that has sent everything.
    if (buffer_.size() > 0) return ReadHeader();
    // An idle kept-alive connection only waits here, for its next first byte.
    Lowest().expires_after(Seconds(server_.config.idleTimeoutSeconds));
    stream_.async_read_some(buffer_.prepare(4096),
                            [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (ec) return self->Drop();
                              self->buffer_.commit(n);
                              self->ReadHeader();
                            });
  }

  void ReadHeader() {
    // One deadline for the whole header, however slowly its bytes come.
    Lowest().expires_after(Seconds(server_.config.headerTimeoutSeconds));
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
  }

  // 413 and 431 go out at once, from the header alone; a broken header is a 400.
  bool RefuseFor(beast::error_code ec) {
    // Returning true means a reply is on its way and the caller must not touch the connection
    // again; false leaves the closing to the caller.
    if (ec == http::error::body_limit) return Refuse(status::kPayloadTooLarge), true;
    if (ec == http::error::header_limit) return Refuse(status::kHeaderTooLarge), true;
    // Any other error of Beast's HTTP category means malformed input. The two exceptions mean that
    // the client closed its side, and time-outs and socket errors belong to other categories, so
    // none of these gets a reply.
    if (ec.category() == beast::http::make_error_code(http::error::bad_target).category() &&
        ec != http::error::end_of_stream && ec != http::error::partial_message)
      return Refuse(status::kBadRequest), true;
    return false;
  }

  void OnHeader(beast::error_code ec) {
    if (ec) {
      if (!RefuseFor(ec)) Drop();
      return;
    }
    const auto& header = parser_->get();
    if (std::distance(header.begin(), header.end()) > server_.config.maxHeaderCount)
      return Refuse(status::kHeaderTooLarge);
    // A request without a body is complete with its header, so there is nothing left to read.
    if (parser_->is_done()) return Dispatch();
    // The client is holding its body back until told to go on. This comes after the header checks,
    // so a request refused there is never invited to send its body. The shared_ptr keeps the
    // response alive until the asynchronous write is over.
    if (beast::iequals(header[http::field::expect], "100-continue")) {
      auto cont = std::make_shared<http::response<http::empty_body>>(http::status::continue_, header.version());
      Lowest().expires_after(Seconds(server_.config.bodyTimeoutSeconds));
      http::async_write(stream_, *cont, [self = this->shared_from_this(), cont](beast::error_code e, std::size_t) {
        if (e) return self->Drop();
        self->ReadBody();
      });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    Lowest().expires_after(Seconds(server_.config.bodyTimeoutSeconds));
    http::async_read(stream_, buffer_, *parser_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) {
        if (!self->RefuseFor(ec)) self->Drop();
        return;
      }
      self->Dispatch();
    });
  }

  void Dispatch() {
    // release moves the request out of the parser. What Reply needs from it later, keep-alive and
    // whether it was a HEAD, is copied to fields because the request itself is gone by then.
    http::request<http::string_body> req = parser_->release();
    parser_.reset();
    keepAlive_ = req.keep_alive();
    head_ = req.method() == http::verb::head;
    auto a = std::make_shared<ApiRequest>();
    a->method = std::string(req.method_string());
    a->path = DecodePath(std::string_view(req.target().data(), req.target().size()));
    for (const auto& field : req) a->headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    a->body = std::move(req.body());
    a->peerAddress = peer_;
    // No read or write is pending while the handler works, and its running time must not count
    // against the client; Reply sets the next deadline.
    Lowest().expires_never();
    // The handler may hash a secret or wait for the database: that runs on a worker, and
    // the reply comes back to this connection's strand.
    // A save's reply comes from the thread that commits it; no worker waits for a commit.
    net::post(*server_.workers, [self = this->shared_from_this(), a] {
      self->server_.api->HandleAsync(*a, [self](ApiResponse response) {
        auto res = std::make_shared<ApiResponse>(std::move(response));
        // The callback can run on a worker or on the committing thread, so it touches no Session
        // state itself and only posts to the strand, where Reply may use the fields.
        net::post(self->stream_.get_executor(),
                  [self, res] { self->Reply(res->status, std::move(res->body), false, res->retryAfterSeconds); });
      });
    });
  }

  void Reply(int status, std::string body, bool close, int retryAfterSeconds = 0) {
    auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(status), 11);
    res->set(http::field::content_type, "application/json");
    if (retryAfterSeconds > 0) res->set(http::field::retry_after, std::to_string(retryAfterSeconds));
    res->keep_alive(keepAlive_ && !close);
    res->body() = std::move(body);
    // Sets Content-Length from the full body. A HEAD reply must announce that length but carry no
    // body, so clearing comes after this; the other way round it would announce 0.
    res->prepare_payload();
    if (head_) res->body().clear();
    Lowest().expires_after(Seconds(server_.config.bodyTimeoutSeconds));
    http::async_write(stream_, *res, [self = this->shared_from_this(), res, close](beast::error_code ec, std::size_t) {
      if (ec) return self->Drop();
      // A refusal drains first because unread request bytes may still be arriving. Otherwise the
      // connection either ends in an orderly way or goes back to waiting for the next request.
      if (close) return self->Linger();
      if (!res->keep_alive()) return self->Finish();
      self->WaitForRequest();
    });
  }

  void Refuse(int status) {
    keepAlive_ = false;
    std::string body = std::string(R"({"error":")") + ReasonFor(status) + "\"}";
    Reply(status, std::move(body), true);
  }

  // Stops sending and drains what the client still sends, within bounds, then closes.
  void Linger() {
    beast::error_code ec;
    Lowest().socket().shutdown(tcp::socket::shutdown_send, ec);
    // Set once for the whole drain and not renewed by DrainSome, so a client trickling bytes
    // cannot stretch it.
    Lowest().expires_after(kLingerTime);
    DrainSome();
  }

  void DrainSome() {
    auto buf = std::make_shared<std::array<char, 16384>>();
    // Reads below the TLS layer, since the bytes are thrown away and need no decrypting. With full
    // 16384-byte reads, the 1048576-byte bound is reached after 64 of them.
    Lowest().async_read_some(net::buffer(*buf),
                             [self = this->shared_from_this(), buf](beast::error_code ec, std::size_t n) {
                               self->drained_ += n;
                               if (ec || self->drained_ >= kLingerBytes) return self->Drop();
                               self->DrainSome();
                             });
  }

  void Finish() {
    if constexpr (kTls) {
      // Bounds the wait for the client's part of the TLS closing exchange; whatever the outcome,
      // the socket is closed.
      Lowest().expires_after(std::chrono::seconds(2));
      stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) { self->Drop(); });
    } else {
      beast::error_code ec;
      Lowest().socket().shutdown(tcp::socket::shutdown_send, ec);
      Drop();
    }
  }

  // Closes only the socket. The Session is destroyed, and the connection count lowered, when the
  // last handler holding it is gone.
  void Drop() {
    beast::error_code ec;
    Lowest().socket().close(ec);
  }

  Server::Impl& server_;
  Stream stream_;
  // Lives across requests, as it can already hold bytes of the next one.
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::string peer_;
  bool keepAlive_ = false;
  bool head_ = false;
  size_t drained_ = 0;
};

}  // namespace

void Server::Impl::Accept() {
  acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
    if (ec) {
      if (!acceptor.is_open()) return;  // stopping
      LogError("#### accept failed: " + ec.message());
    } else if (connections.load() >= config.maxConnections) {
      // Over the limit the socket is closed without a reply, before any handshake work is spent on
      // it.
      beast::error_code ignored;
      socket.close(ignored);
    } else {
      socket.set_option(tcp::no_delay(true), ec);
      if (tls)
        std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(*this, std::move(socket), *tlsContext)->Start();
      else
        std::make_shared<Session<beast::tcp_stream>>(*this, std::move(socket))->Start();
    }
    // The next accept starts only after this socket has been counted by its Session's constructor.
    // With one accept pending at a time, the limit check cannot race with another new connection.
    Accept();
  });
}

Server::Server() = default;

Server::~Server() { Stop(); }

int Server::Start(const Config& config, std::string* error) {
  // Dropping impl_ releases whatever was already opened and lets Start be tried again. It is used
  // only before the I/O threads exist, as destroying a std::thread that is still joinable ends the
  // program.
  auto fail = [&](std::string reason) {
    if (error) *error = reason;
    LogError("#### server not started: " + reason);
    impl_.reset();
    return 0;
  };
  // Does not go through fail, which would destroy the Impl of the running server.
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
  s.store = OpenStore(s.config.dbPath, s.config.workerThreads, &reason);
  if (!s.store) return fail(reason);
  s.api = std::make_unique<Api>(s.config, *s.store);

  s.tls = !s.config.certFile.empty();
  if (s.tls) {
    s.tlsContext.emplace(ssl::context::tls_server);
    beast::error_code ec;
    s.tlsContext->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                              ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    s.tlsContext->use_certificate_chain_file(s.config.certFile, ec);
    // The key is loaded only if the certificate was, so ec keeps the first error; the bind steps
    // below chain in the same way.
    if (!ec) s.tlsContext->use_private_key_file(s.config.keyFile, ssl::context::pem, ec);
    if (ec) return fail("cannot load the certificate or key");
  }

  beast::error_code ec;
  // make_address parses numeric addresses and resolves no names, so "localhost" is translated here
  // and any other host name fails.
  auto address = net::ip::make_address(s.config.host == "localhost" ? "127.0.0.1" : s.config.host, ec);
  if (ec) return fail("cannot bind " + s.config.host);
  tcp::endpoint endpoint(address, static_cast<unsigned short>(s.config.port));
  s.acceptor.open(endpoint.protocol(), ec);
  if (!ec) s.acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor.bind(endpoint, ec);
  if (!ec) s.acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return fail("cannot bind " + s.config.host + ":" + std::to_string(s.config.port));
  // With a configured port of 0 the system picks one, so the real number is read back from the
  // socket.
  s.port = s.acceptor.local_endpoint().port();

  s.workers.emplace(static_cast<size_t>(s.config.workerThreads));
  // The workers exist by now, as Dispatch posts to them. The accept must be pending before the
  // threads start, because run returns at once when the io_context has no work.
  s.Accept();
  // A few threads move bytes for every connection; the workers do the handling.
  const unsigned ioThreads = std::clamp(std::thread::hardware_concurrency() / 4, 1u, 4u);
  for (unsigned i = 0; i < ioThreads; ++i) s.ioThreads.emplace_back([&s] { s.ioc.run(); });
  s.running = true;
  LogInfo("#### backend server serving on " + s.config.host + ":" + std::to_string(s.port) + (s.tls ? " (HTTPS)" : ""));
  return s.port;
}

void Server::Stop() {
  if (!impl_) return;
  Impl& s = *impl_;
  s.running = false;
  // Once the I/O threads are joined, no new request can reach the workers. Replies posted from
  // here on stay queued and are destroyed with the io_context.
  s.ioc.stop();
  for (auto& t : s.ioThreads)
    if (t.joinable()) t.join();
  beast::error_code ec;
  s.acceptor.close(ec);
  // Requests already with a worker finish before the store goes, and so do the saves they
  // queued: their replies reach the Api and the connections, which go first.
  if (s.workers) s.workers->join();
  // Has to follow the join, since a worker still running could queue another save.
  if (s.store) s.store->WaitForQueuedSaves();
  impl_.reset();
}

bool Server::running() const { return impl_ && impl_->running; }

int Server::port() const { return impl_ ? impl_->port : 0; }

// The reference points into the Impl while the server runs, so copy the string to keep it beyond
// Stop.
const std::string& Server::host() const {
  static const std::string none;
  return impl_ ? impl_->config.host : none;
}

bool Server::tls() const { return impl_ && impl_->tls; }

}  // namespace korvel::server
