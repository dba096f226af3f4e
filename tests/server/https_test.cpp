// The same protocol over HTTPS with a certificate made for the test.
#include "tests/server/server_fixture.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>

namespace korvel::server::testing {
namespace {

// Writes a self-signed P-256 certificate for "localhost" and its key as PEM files.
bool WriteSelfSignedCertificate(const std::string& certPath, const std::string& keyPath) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  // Either allocation may come back null. The two free calls at the end accept null, so one exit
  // path serves success and failure.
  bool ok = key && cert;
  if (ok) {
    // X.509 counts versions from zero, so 2 means version 3.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from now for 3600 seconds by the system clock, so each run needs a fresh certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                               0);
    // Issuer equal to subject makes it self-signed. All fields must be set before X509_sign, since
    // the signature covers them.
    X509_set_issuer_name(cert, name);
    // X509_sign returns the signature's size, or 0 on failure.
    ok = X509_sign(cert, key, EVP_sha256()) > 0;
  }
  if (ok) {
    FILE* k = std::fopen(keyPath.c_str(), "wb");
    FILE* c = std::fopen(certPath.c_str(), "wb");
    // The null cipher writes the key unencrypted, so loading it needs no passphrase. If either
    // file failed to open, nothing is written.
    ok = k && c && PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) && PEM_write_X509(c, cert);
    if (k) std::fclose(k);
    if (c) std::fclose(c);
  }
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

class Https : public ServerFixture {};

TEST_F(Https, ServesTheProtocolOverTlsOnly) {
  ASSERT_TRUE(WriteSelfSignedCertificate(dir_.File("cert.pem"), dir_.File("key.pem")));
  config_.certFile = dir_.File("cert.pem");
  config_.keyFile = dir_.File("key.pem");
  StartServer();
  ASSERT_TRUE(server_.tls());
  Account a = Register();
  EXPECT_FALSE(a.token.empty());
  EXPECT_EQ(Post("/save", MakeSavegame("2026-12-20T08:00:00Z", "0001-01-01T00:00:00"), &a).status, 200);
  // A plain HTTP request to the TLS port must end without an HTTP status, which the client reports
  // as 0.
  Client plain("127.0.0.1", server_.port(), false, 5);
  EXPECT_EQ(plain.Get("/ping", {}).status, 0);
}

TEST_F(Https, RefusesToStartWithoutAUsableCertificate) {
  dir_.Write("cert.pem", "not a certificate");
  dir_.Write("key.pem", "not a key");
  struct Case {
    std::string cert, key;
    const char* error;
  } cases[] = {
      {dir_.File("cert.pem"), dir_.File("key.pem"), "cannot load the certificate or key"},
      {dir_.File("missing.pem"), dir_.File("key.pem"), "cannot load the certificate or key"},
      {dir_.File("cert.pem"), "", "HTTPS needs both a certificate and a key"},
  };
  for (const Case& c : cases) {
    config_.certFile = c.cert;
    config_.keyFile = c.key;
    // A fresh Server for each case keeps one failed start from affecting the next. Start signals
    // failure by returning 0 and filling the error text.
    Server server;
    std::string error;
    EXPECT_EQ(server.Start(config_, &error), 0);
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace korvel::server::testing
