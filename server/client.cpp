/*
 * Wraps one httplib client so that each Get or Post blocks and returns a plain ClientReply.
 * Headers are converted on the way in and out, and a transport failure becomes an error text
 * instead of an exception.
 */
#include "server/client.h"

#include <httplib.h>

namespace korvel::server {

struct Client::Impl {
  std::unique_ptr<httplib::Client> http;
};

namespace {

httplib::Headers ToHeaders(const HeaderList& list) {
  httplib::Headers h;
  for (const auto& [k, v] : list) h.emplace(k, v);
  return h;
}

// Only a missing reply sets `error`; a 404 or 503 is an ordinary reply with its status and body.
ClientReply ToReply(const httplib::Result& r) {
  ClientReply out;
  if (!r) {
    out.error = httplib::to_string(r.error());
    return out;
  }
  out.status = r->status;
  out.body = r->body;
  for (const auto& [name, value] : r->headers) out.headers.emplace_back(name, value);
  return out;
}

}  // namespace

Client::Client(const std::string& host, int port, bool tls, double timeoutSeconds) : impl_(std::make_unique<Impl>()) {
  std::string base = std::string(tls ? "https://" : "http://") + host + ":" + std::to_string(port);
  impl_->http = std::make_unique<httplib::Client>(base);
  if (tls) impl_->http->enable_server_certificate_verification(false);
  impl_->http->set_keep_alive(true);
  impl_->http->set_tcp_nodelay(true);
  // 2.5 seconds splits into 2 s and 500000 us. The limit applies to connecting, reading and
  // writing separately, so a request can take longer in total.
  auto secs = static_cast<time_t>(timeoutSeconds);
  auto usecs = static_cast<time_t>((timeoutSeconds - static_cast<double>(secs)) * 1e6);
  impl_->http->set_connection_timeout(secs, usecs);
  impl_->http->set_read_timeout(secs, usecs);
  impl_->http->set_write_timeout(secs, usecs);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
Client::~Client() = default;

ClientReply Client::Get(const std::string& path, const HeaderList& headers) {
  return ToReply(impl_->http->Get(path, ToHeaders(headers)));
}

ClientReply Client::Post(const std::string& path, const HeaderList& headers, const std::string& body) {
  return ToReply(impl_->http->Post(path, ToHeaders(headers), body, "application/json"));
}

}  // namespace korvel::server
