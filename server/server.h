#pragma once
// The backend server: the protocol handlers behind an event-driven HTTP transport (HTTP, or
// HTTPS with a certificate and key) over a SQLite or PostgreSQL store. The game starts one in-process on a loopback
// port when no backend address is configured; korvel-server runs the same one standalone.

#include "server/config.h"

#include <memory>
#include <string>

namespace korvel::server {

class Server {
 public:
  Server();
  ~Server();  // stops
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Validates the settings, opens (and migrates) the database and starts serving on worker
  // threads. Returns the bound port (the picked one when the configured port is 0), or 0 with
  // a reason that never holds a secret. Fails when already running.
  int Start(const Config& config, std::string* error = nullptr);

  // Stops accepting, finishes the requests in progress and closes the database. Idempotent.
  void Stop();

  bool running() const;
  int port() const;
  const std::string& host() const;
  bool tls() const;

  // The transport's state; named here so its connection classes can reach it.
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvel::server
