/*
 * Wraps OpenSSL hashing, HMAC, comparison and random bytes, and adds hex and URL-style Base64
 * conversions. Digests and random data leave as lowercase hex through HexOf. The OpenSSL-backed
 * functions that return text signal failure with an empty string, whereas the decoders return
 * nullopt, because an empty result is valid for them.
 */
#include "engine/platform/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/core_names.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kB64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Accepts both cases and returns -1 for other characters, which callers must check before
// shifting.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int B64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

// Writes the high half of each byte first, so 0xAF becomes "af".
std::string HexOf(const unsigned char* data, size_t len) {
  std::string out;
  out.resize(len * 2);
  for (size_t i = 0; i < len; ++i) {
    out[2 * i] = kHexDigits[data[i] >> 4];
    out[2 * i + 1] = kHexDigits[data[i] & 0x0f];
  }
  return out;
}

struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct MacDeleter {
  void operator()(EVP_MAC* m) const { EVP_MAC_free(m); }
};
struct MacCtxDeleter {
  void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
};

}  // namespace

// Fetched once: OpenSSL 3 looks an implicit EVP_sha256() up again on every init, under a lock
// that every hashing thread shares (the server hashes each request body and session token).
const EVP_MD* Sha256() {
  // Initialised once, even with concurrent first calls, and kept for the rest of the process. If
  // the fetch fails, the implicit lookup is used instead.
  static const EVP_MD* md = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched != nullptr ? fetched : EVP_sha256();
  }();
  return md;
}

std::string Sha256Hex(std::string_view data) { return Sha256Hex(data, {}); }

// Feeding both parts into one context gives the hash of their concatenation without building it:
// "ab" and "c" hash like "abc", so the split point does not affect the result.
std::string Sha256Hex(std::string_view first, std::string_view second) {
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), Sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), first.data(), first.size()) != 1 ||
      EVP_DigestUpdate(ctx.get(), second.data(), second.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1) {
    return {};
  }
  return HexOf(digest, len);
}

std::string HmacSha256Hex(std::string_view key, std::string_view msg) {
  std::unique_ptr<EVP_MAC, MacDeleter> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
  if (!mac) return {};
  std::unique_ptr<EVP_MAC_CTX, MacCtxDeleter> ctx(EVP_MAC_CTX_new(mac.get()));
  if (!ctx) return {};
  // A writable array because the parameter constructor takes a non-const char pointer. It stores
  // that pointer, so the array must live until EVP_MAC_init has read it; the length 0 below tells
  // OpenSSL to measure the string.
  char digestName[] = "SHA256";
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
      OSSL_PARAM_construct_end(),
  };
  // An empty key is legal for HMAC; OpenSSL wants a non-null pointer for it.
  static const unsigned char kEmpty = 0;
  const auto* keyData = key.empty() ? &kEmpty : reinterpret_cast<const unsigned char*>(key.data());
  unsigned char out[EVP_MAX_MD_SIZE];
  size_t len = 0;
  if (EVP_MAC_init(ctx.get(), keyData, key.size(), params) != 1 ||
      EVP_MAC_update(ctx.get(), reinterpret_cast<const unsigned char*>(msg.data()), msg.size()) != 1 ||
      EVP_MAC_final(ctx.get(), out, &len, sizeof(out)) != 1) {
    return {};
  }
  return HexOf(out, len);
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  // Unequal lengths return early, so only the contents, not the length, are compared in constant
  // time.
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string RandomHex(size_t bytes) {
  if (bytes == 0) return {};
  // RAND_bytes takes an int count, so a larger request would not survive the cast below.
  if (bytes > static_cast<size_t>(INT_MAX)) return {};
  std::vector<unsigned char> buf(bytes);
  if (RAND_bytes(buf.data(), static_cast<int>(bytes)) != 1) return {};
  std::string out = HexOf(buf.data(), buf.size());
  // Wipes the raw bytes in a way the compiler will not drop as a dead store; the returned hex
  // still carries the same value.
  OPENSSL_cleanse(buf.data(), buf.size());
  return out;
}

std::string ToHex(std::string_view bytes) {
  return HexOf(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::optional<std::string> FromHex(std::string_view hex) {
  // Two digits make one byte, so an odd length cannot be decoded. Empty input passes and gives an
  // empty string.
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.resize(hex.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    int hi = HexValue(hex[2 * i]);
    int lo = HexValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<char>((hi << 4) | lo);
  }
  return out;
}

std::string Base64UrlEncode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole 4-character groups, an upper bound because no padding is written: 4 bytes
  // reserve 8 characters and use 6.
  out.reserve((bytes.size() + 2) / 3 * 4);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes form 24 bits, read out as four 6-bit indices. "Man" is 0x4D616E, giving 19, 22,
    // 5 and 46, hence "TWFu".
    uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
    out += kB64Url[(v >> 18) & 63];
    out += kB64Url[(v >> 12) & 63];
    out += kB64Url[(v >> 6) & 63];
    out += kB64Url[v & 63];
  }
  size_t rest = bytes.size() - i;
  // One leftover byte needs two characters, with the low 4 bits of the second zero: "M" gives
  // "TQ". Two leftover bytes need three characters, with 2 zero bits: "Ma" gives "TWE".
  if (rest == 1) {
    uint32_t v = uint32_t(p[i]) << 16;
    out += kB64Url[(v >> 18) & 63];
    out += kB64Url[(v >> 12) & 63];
  } else if (rest == 2) {
    uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8);
    out += kB64Url[(v >> 18) & 63];
    out += kB64Url[(v >> 12) & 63];
    out += kB64Url[(v >> 6) & 63];
  }
  return out;
}

std::optional<std::string> Base64UrlDecode(std::string_view text) {
  // Padding is optional, but if present it must complete a 4-character group.
  if (!text.empty() && text.back() == '=') {
    if (text.size() % 4 != 0) return std::nullopt;
    // At most two '=' are stripped; a further one fails the alphabet check in the loop.
    text.remove_suffix(1);
    if (!text.empty() && text.back() == '=') text.remove_suffix(1);
  }
  // A single character left over carries only 6 bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = B64Value(c);
    if (v < 0) return std::nullopt;
    // Old bits fall off the top of the unsigned accumulator harmlessly, since at most 12 bits are
    // pending at a time. For "TQ", 19 then 16 give 1232 with 12 bits; shifting right by 4 yields
    // 77, which is 'M', and the 4 remaining bits are zero. "TR" would leave 1 there and is refused
    // after the loop.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xff);
    }
  }
  // Leftover bits must be zero, so every byte string has exactly one encoding.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

}  // namespace engine
