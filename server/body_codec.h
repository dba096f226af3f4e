#pragma once
// Stored savegame bodies are zstd frames; rows written before that are plain text. A JSON
// text never starts with the zstd frame magic, so both read back without a marker column.

#include <optional>
#include <string>
#include <string_view>

namespace korvel::server {

// A zstd frame of the text at a fast level; "" when compression fails.
std::string CompressBody(std::string_view text);

// The text of a stored body: decompressed when it is a zstd frame, as stored otherwise.
// nullopt for a broken frame or one that would expand beyond maxBytes.
std::optional<std::string> ExpandBody(std::string_view stored, size_t maxBytes);

}  // namespace korvel::server
