#include "server/body_codec.h"

#include <zstd.h>

#include <cstring>
#include <memory>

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
  if (!ctx) return {};
  std::string out(ZSTD_compressBound(text.size()), '\0');
  size_t n = ZSTD_compressCCtx(ctx.get(), out.data(), out.size(), text.data(), text.size(), kLevel);
  if (ZSTD_isError(n)) return {};
  out.resize(n);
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
