// The transport against clients that send too much, too slowly or not at all, spoken on raw
// sockets so each request is exactly as malformed as intended.
#include "tests/server/server_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace korvel::server::testing {
namespace {

// A blocking loopback connection whose reads give up after a time-out.
class RawConnection {
 public:
  RawConnection(int port, int timeoutMs) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  bool Send(const std::string& text) {
    return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // What arrives until the peer closes or the time-out passes; `closed` tells which.
  std::string ReadAll(bool& closed) {
    std::string out;
    char buf[4096];
    closed = false;
    for (;;) {
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n > 0) {
        out.append(buf, static_cast<size_t>(n));
        continue;
      }
      closed = n == 0 || errno == ECONNRESET;
      return out;
    }
  }
  int StatusOfReply() {
    bool closed = false;
    std::string reply = ReadAll(closed);
    if (reply.rfind("HTTP/1.1 ", 0) != 0) return 0;
    return std::stoi(reply.substr(9, 3));
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

class Transport : public ServerFixture {
 protected:
  int Port() const { return server_.port(); }
};

TEST_F(Transport, OversizedOrMalformedHeadersAreAnsweredAtOnce) {
  config_.headerTimeoutSeconds = 2;
  config_.bodyTimeoutSeconds = 2;
  StartServer();
  std::string manyFields;
  for (int i = 0; i < 100; ++i) manyFields += "x-field-" + std::to_string(i) + ": 1\r\n";
  struct Case {
    const char* name;
    std::string request;
    int status;
  } cases[] = {
      {"a body declared as 10^12 bytes", "POST /save HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000000\r\n\r\n",
       413},
      {"a body just over the limit", "POST /save HTTP/1.1\r\nHost: x\r\nContent-Length: 1048577\r\n\r\n", 413},
      {"two different lengths", "POST /save HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nContent-Length: 5\r\n\r\n{}",
       400},
      {"a length and chunks",
       "POST /save HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n{}", 400},
      {"100 header fields", "GET /ping HTTP/1.1\r\nHost: x\r\n" + manyFields + "\r\n", 431},
      {"a 16 KB header field", "GET /ping HTTP/1.1\r\nHost: x\r\nx-pad: " + std::string(16 * 1024, 'a') + "\r\n\r\n",
       431},
      {"no request line", "\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    RawConnection conn(Port(), 1500);
    ASSERT_TRUE(conn.connected());
    ASSERT_TRUE(conn.Send(c.request)) << c.name;
    EXPECT_EQ(conn.StatusOfReply(), c.status) << c.name;
  }
  EXPECT_EQ(client_->Get("/ping", {}).status, 200);
}

// Connections that trickle bytes, stall mid-body or stay idle hold no worker: others are
// served meanwhile, and the stalled ones are closed at their deadline.
TEST_F(Transport, SlowAndIdleConnectionsBlockNoOne) {
  config_.workerThreads = 2;
  config_.headerTimeoutSeconds = 1;
  config_.bodyTimeoutSeconds = 1;
  StartServer();
  std::vector<std::unique_ptr<RawConnection>> slow, idle;
  for (int i = 0; i < 8; ++i) {
    slow.push_back(std::make_unique<RawConnection>(Port(), 4000));
    ASSERT_TRUE(slow.back()->Send("POST /save HTTP/1.1\r\nHo"));
  }
  for (int i = 0; i < 4; ++i) {
    slow.push_back(std::make_unique<RawConnection>(Port(), 4000));
    ASSERT_TRUE(slow.back()->Send("POST /save HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"a\":"));
  }
  for (int i = 0; i < 64; ++i) idle.push_back(std::make_unique<RawConnection>(Port(), 200));

  Client other("127.0.0.1", Port(), false, 3);
  Account a = Register();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(other.Get("/time", GetHeaders(a.userid, a.token)).status, 200);

  for (auto& c : slow) {
    bool closed = false;
    c->ReadAll(closed);
    EXPECT_TRUE(closed) << "a stalled connection outlived its deadline";
  }
  // Idle kept-alive connections wait far longer than a header may take.
  bool closed = true;
  idle.front()->ReadAll(closed);
  EXPECT_FALSE(closed);
}

TEST_F(Transport, KeptAliveConnectionServesRequestsInTurnAndExpectContinue) {
  StartServer();
  Account a = Register();
  RawConnection conn(Port(), 500);
  const std::string body = MakeSavegame("2026-12-20T08:00:00Z", "0001-01-01T00:00:00");
  HeaderList h = PostHeaders(body, a.userid, a.token);
  std::string request =
      "POST /save HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\n";
  for (const auto& [k, v] : h) request += k + ": " + v + "\r\n";
  request += "\r\n";
  ASSERT_TRUE(conn.Send(request));
  bool closed = false;
  // The interim reply comes before any body byte is sent.
  const std::string interim = conn.ReadAll(closed);
  EXPECT_EQ(interim.rfind("HTTP/1.1 100 Continue", 0), 0u) << interim;
  ASSERT_TRUE(conn.Send(body + "GET /ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  std::string replies = conn.ReadAll(closed);
  EXPECT_EQ(replies.rfind("HTTP/1.1 200", 0), 0u) << replies;
  EXPECT_NE(replies.find("savedTS"), std::string::npos);
  EXPECT_NE(replies.find("pong"), std::string::npos);
  EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace korvel::server::testing

namespace korvel::server::testing {
namespace {

// Players uploading while the server stops: every save answered 200 is in the database after the
// stop (a reply of success only after the commit), and saves still queued for the commit when the
// workers end are committed and answered before the connections and handlers they report to go.
TEST_F(Transport, AStopWhileSavesAreUnderWayKeepsEveryAnsweredSave) {
  config_.savesKept = 100'000;
  StartServer();
  constexpr int kPlayers = 6, kMaxSaves = 3000, kAnsweredBeforeStop = 60;
  std::vector<Account> players;
  for (int p = 0; p < kPlayers; ++p) players.push_back(Register());
  std::atomic<int> answered{0};
  std::atomic<bool> stopped{false};
  std::atomic<int> finished{0};
  std::vector<int> stored(kPlayers, 0);
  std::vector<std::thread> threads;
  for (int p = 0; p < kPlayers; ++p) {
    threads.emplace_back([&, p] {
      Client client("127.0.0.1", Port(), false, 5);
      for (int i = 0; i < kMaxSaves && !stopped; ++i) {
        char saved[32];
        std::snprintf(saved, sizeof saved, "2026-12-25T%02d:%02d:%02dZ", i / 3600, i / 60 % 60, i % 60);
        const std::string body = MakeSavegame("2026-12-20T08:00:00Z", saved);
        const ClientReply r = client.Post("/save", PostHeaders(body, players[p].userid, players[p].token), body);
        if (r.status == 200) {
          ++stored[p];
          ++answered;
        } else if (r.status == 0) {
          break;  // the server is gone
        }
      }
      ++finished;
    });
  }
  while (answered < kAnsweredBeforeStop && finished < kPlayers) std::this_thread::yield();
  EXPECT_GE(answered, kAnsweredBeforeStop);
  server_.Stop();
  stopped = true;
  for (auto& t : threads) t.join();
  for (int p = 0; p < kPlayers; ++p) {
    const std::string rows =
        QueryText(DbPath(), "SELECT COUNT(*) FROM saves WHERE user_id = '" + players[p].userid + "'");
    // The registration stored no save; a save committed as the server stopped may have lost
    // only its reply.
    EXPECT_GE(std::stoi(rows), stored[p]) << "player " << p;
  }
}

}  // namespace
}  // namespace korvel::server::testing
