/*
 * Makes, reads, prints and hashes 128-bit identifiers held as sixteen bytes in text order. Parse
 * and ToString therefore walk the bytes straight through, two hex digits each, and a parsed value
 * prints back lowercase and hyphenated whatever form it came in. HashCode alone regroups the bytes
 * into words. Generation draws on per-thread state, so threads need no lock.
 */
#include "engine/data/guid.h"

#include <random>

namespace engine {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A fast generator seeded once per thread from the operating system.
struct GuidSource {
  std::mt19937_64 engine;
  GuidSource() {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
    engine.seed(seq);
  }
};

}  // namespace

Guid Guid::NewGuid() {
  thread_local GuidSource source;
  std::array<uint8_t, 16> b{};
  uint64_t a = source.engine();
  uint64_t c = source.engine();
  for (int i = 0; i < 8; ++i) {
    b[i] = static_cast<uint8_t>(a >> (8 * i));
    b[8 + i] = static_cast<uint8_t>(c >> (8 * i));
  }
  // Only the high four bits are replaced: 0xAB becomes 0x4B, leaving the low four random.
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return Guid(b);
}

std::optional<Guid> Guid::Parse(std::string_view text) {
  // Braces count only as a pair around exactly 36 characters; braced 32-digit text fails the
  // length checks below.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  std::array<uint8_t, 16> b{};
  if (text.size() == 36) {
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return std::nullopt;
  } else if (text.size() != 32) {
    return std::nullopt;
  }
  int nibble = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.size() == 36 && (i == 8 || i == 13 || i == 18 || i == 23)) continue;
    int v = HexValue(text[i]);
    if (v < 0) return std::nullopt;
    // The high digit comes first: "7f" stores 0x70, then ORs in 0x0F. This relies on b starting
    // zeroed.
    b[nibble / 2] = static_cast<uint8_t>(b[nibble / 2] | (nibble % 2 == 0 ? v << 4 : v));
    ++nibble;
  }
  return Guid(b);
}

std::string Guid::ToString() const {
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[bytes_[i] >> 4];
    out += kHex[bytes_[i] & 0xF];
  }
  return out;
}

int32_t Guid::HashCode() const {
  // XOR of the four 32-bit words of the common in-memory layout (first group,
  // second and third groups as 16-bit values, then the last eight bytes).
  const auto& b = bytes_;
  uint32_t a = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  uint32_t s1 = (uint32_t{b[4]} << 8) | b[5];
  uint32_t s2 = (uint32_t{b[6]} << 8) | b[7];
  // The second group fills the low half: bytes 04 05 06 07 give 0x06070405.
  uint32_t w1 = s1 | (s2 << 16);
  uint32_t w2 = uint32_t{b[8]} | (uint32_t{b[9]} << 8) | (uint32_t{b[10]} << 16) | (uint32_t{b[11]} << 24);
  uint32_t w3 = uint32_t{b[12]} | (uint32_t{b[13]} << 8) | (uint32_t{b[14]} << 16) | (uint32_t{b[15]} << 24);
  return static_cast<int32_t>(a ^ w1 ^ w2 ^ w3);
}

}  // namespace engine
