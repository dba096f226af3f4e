/*
 * Issues and checks text tokens of the form id.expiry.signature, with the player id in base64url.
 * One pair of functions signs with an Ed25519 private key and checks with the public key; the
 * other uses an HMAC under one shared key. Both build the signed text with SignedPart, take tokens
 * apart with Split, and read the expiry through IdIfCurrent after the signature has matched.
 * Issuing reports failure as an empty string, checking as nullopt.
 */
#include "engine/platform/identity_token.h"

#include "engine/platform/crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <memory>

namespace engine {

namespace {

// Holds for private and public keys alike, so RawKey serves both.
constexpr size_t kEd25519KeyBytes = 32;
constexpr size_t kEd25519SignatureBytes = 64;

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The raw 32 bytes of a base64url key, or nullopt for any other length or form.
std::optional<std::string> RawKey(std::string_view text) {
  auto raw = Base64UrlDecode(text);
  if (!raw || raw->size() != kEd25519KeyBytes) return std::nullopt;
  return raw;
}

Pkey PrivateKey(std::string_view privateKey) {
  auto raw = RawKey(privateKey);
  if (!raw) return nullptr;
  return Pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, Bytes(*raw), raw->size()));
}

std::optional<std::string> PublicOf(EVP_PKEY* key) {
  std::string pub(kEd25519KeyBytes, '\0');
  size_t len = pub.size();
  if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(pub.data()), &len) != 1 ||
      len != kEd25519KeyBytes)
    return std::nullopt;
  return Base64UrlEncode(pub);
}

// Base64url has no dot, so an id containing one cannot shift the fields: "p.1" with expiry 1700
// becomes "cC4x.1700".
std::string SignedPart(std::string_view playerId, int64_t expiry) {
  return Base64UrlEncode(playerId) + "." + std::to_string(expiry);
}

// Views into the caller's token, valid only while that text lives.
struct TokenParts {
  std::string_view signedPart, idPart, expiryPart, signature;
};

// For "aa.12.ss" the dots are at 2 and 5, giving "aa.12" as the signed part, then "aa", "12" and
// "ss". A third dot would stay in the signature.
std::optional<TokenParts> Split(std::string_view token) {
  size_t first = token.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  size_t second = token.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  return TokenParts{token.substr(0, second), token.substr(0, first), token.substr(first + 1, second - first - 1),
                    token.substr(second + 1)};
}

// The id of a token whose signature has been checked, when it has not expired.
std::optional<std::string> IdIfCurrent(const TokenParts& parts, int64_t nowUnixSeconds) {
  int64_t expiry = 0;
  auto [end, ec] = std::from_chars(parts.expiryPart.data(), parts.expiryPart.data() + parts.expiryPart.size(), expiry);
  // The whole field must be a number that fits: "12x" stops early and an overflow sets ec.
  if (ec != std::errc() || end != parts.expiryPart.data() + parts.expiryPart.size()) return std::nullopt;
  // The expiry second itself is too late: with expiry 1000, 999 passes and 1000 does not.
  if (nowUnixSeconds >= expiry) return std::nullopt;
  return Base64UrlDecode(parts.idPart);
}

}  // namespace

std::optional<IdentityKeyPair> MakeIdentityKeyPair() {
  std::string seed(kEd25519KeyBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(seed.data()), static_cast<int>(seed.size())) != 1)
    return std::nullopt;
  IdentityKeyPair pair;
  pair.privateKey = Base64UrlEncode(seed);
  // Derived from the encoded text, so the pair has passed the same decoding that later use
  // applies.
  auto pub = IdentityPublicKeyOf(pair.privateKey);
  if (!pub) return std::nullopt;
  pair.publicKey = std::move(*pub);
  return pair;
}

std::optional<std::string> IdentityPublicKeyOf(std::string_view privateKey) {
  Pkey key = PrivateKey(privateKey);
  if (!key) return std::nullopt;
  return PublicOf(key.get());
}

std::string IssueSignedIdentityToken(std::string_view playerId, int64_t expiryUnixSeconds,
                                     std::string_view privateKey) {
  Pkey key = PrivateKey(privateKey);
  MdCtx ctx(EVP_MD_CTX_new());
  if (!key || !ctx) return {};
  const std::string body = SignedPart(playerId, expiryUnixSeconds);
  std::string sig(kEd25519SignatureBytes, '\0');
  size_t len = sig.size();
  // No digest is named because Ed25519 does its own hashing, and the message goes in with one
  // call. len enters as the buffer size and returns as the length written.
  if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len, Bytes(body), body.size()) != 1 ||
      len != kEd25519SignatureBytes)
    return {};
  return body + "." + Base64UrlEncode(sig);
}

std::optional<std::string> VerifySignedIdentityToken(std::string_view token, std::string_view publicKey,
                                                     int64_t nowUnixSeconds) {
  auto parts = Split(token);
  auto rawKey = RawKey(publicKey);
  if (!parts || !rawKey) return std::nullopt;
  // 64 bytes take 86 base64url characters, which hold 516 bits, so the last character has 4 spare
  // bits. Encoding the decoded bytes again and comparing pins those down.
  auto sig = Base64UrlDecode(parts->signature);
  // Only the one spelling the signer writes, so no two texts of a token both verify.
  if (!sig || sig->size() != kEd25519SignatureBytes || Base64UrlEncode(*sig) != parts->signature) return std::nullopt;
  Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, Bytes(*rawKey), rawKey->size()));
  MdCtx ctx(EVP_MD_CTX_new());
  if (!key || !ctx) return std::nullopt;
  // Check the signature over the text exactly as received before trusting any field.
  const std::string body(parts->signedPart);
  // Only 1 means success; failures may be 0 or negative, so a plain truth test would not do.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestVerify(ctx.get(), Bytes(*sig), sig->size(), Bytes(body), body.size()) != 1)
    return std::nullopt;
  return IdIfCurrent(*parts, nowUnixSeconds);
}

std::string IssueIdentityToken(std::string_view playerId, int64_t expiryUnixSeconds, std::string_view key) {
  // With an empty key anyone could compute the same value, so issuing and checking both refuse it.
  if (key.empty()) return {};
  std::string body = SignedPart(playerId, expiryUnixSeconds);
  std::string mac = HmacSha256Hex(key, body);
  if (mac.empty()) return {};
  return body + "." + mac;
}

std::optional<std::string> VerifyIdentityToken(std::string_view token, std::string_view key, int64_t nowUnixSeconds) {
  if (key.empty()) return std::nullopt;
  auto parts = Split(token);
  if (!parts) return std::nullopt;
  std::string expected = HmacSha256Hex(key, parts->signedPart);
  // An empty expected value would match a token that ends in a dot with nothing after it, so it is
  // ruled out first. The comparison must not stop at the first difference, as its timing would
  // show how much matched.
  if (expected.empty() || !ConstantTimeEquals(expected, parts->signature)) return std::nullopt;
  return IdIfCurrent(*parts, nowUnixSeconds);
}

}  // namespace engine
