#include "server/body_codec.h"

#include <zstd.h>

#include <cstring>
#include <memory>
#include <vector>

namespace korvel::server {

namespace {

constexpr int kLevel = 1;  // 45 KB saves shrink to about 5 KB in well under a millisecond

struct CCtxFree {
  void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DCtxFree {
  void operator()(ZSTD_DCtx* c) const { ZSTD_freeDCtx(c); }
};

bool IsZstdFrame(std::string_view s) {
  if (s.size() < 4) return false;
  unsigned int magic = 0;
  std::memcpy(&magic, s.data(), 4);
  return magic == ZSTD_MAGICNUMBER;  // little-endian hosts only, like the rest of the server
}

}  // namespace

std::string CompressBody(std::string_view text) {
  thread_local std::unique_ptr<ZSTD_CCtx, CCtxFree> ctx(ZSTD_createCCtx());
  // Compressed into a buffer the thread keeps, so no save pays for allocating and clearing
  // room for the worst case; only the frame itself (about a ninth of a save) is copied out.
  thread_local std::vector<char> scratch;
  if (!ctx) return {};
  const size_t bound = ZSTD_compressBound(text.size());
  if (scratch.size() < bound) scratch.resize(bound);
  size_t n = ZSTD_compressCCtx(ctx.get(), scratch.data(), bound, text.data(), text.size(), kLevel);
  if (ZSTD_isError(n)) return {};
  std::string out(scratch.data(), n);
  // A rare huge body does not keep its buffer for the life of the thread.
  if (scratch.size() > (1u << 20)) std::vector<char>().swap(scratch);
  return out;
}

std::optional<std::string> ExpandBody(std::string_view stored, size_t maxBytes) {
  if (!IsZstdFrame(stored)) return std::string(stored);
  unsigned long long size = ZSTD_getFrameContentSize(stored.data(), stored.size());
  if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > maxBytes) return std::nullopt;
  thread_local std::unique_ptr<ZSTD_DCtx, DCtxFree> ctx(ZSTD_createDCtx());
  if (!ctx) return std::nullopt;
  std::string out(static_cast<size_t>(size), '\0');
  size_t n = ZSTD_decompressDCtx(ctx.get(), out.data(), out.size(), stored.data(), stored.size());
  if (ZSTD_isError(n) || n != size) return std::nullopt;
  return out;
}

}  // namespace korvel::server
