#pragma once
// A small blocking HTTP client for the backend's own tools: the end-to-end tests and the load
// bench. One instance per thread; it keeps its connection alive between requests.

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvel::server {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct ClientReply {
  int status = 0;  // 0 when no HTTP reply arrived
  std::string body;
  std::string error;   // transport failure, when status is 0
  HeaderList headers;  // the reply's headers
};

class Client {
 public:
  // tls: speak HTTPS without verifying the certificate (tests use a self-signed one).
  Client(const std::string& host, int port, bool tls = false, double timeoutSeconds = 10);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  ClientReply Get(const std::string& path, const HeaderList& headers);
  ClientReply Post(const std::string& path, const HeaderList& headers, const std::string& body);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvel::server
