// libFuzzer target for the savegame and content readers. The first byte picks
// the reader (0: savegame, 1-10: the content texts in their fixed order), the
// rest is the text. Oracle: a text that reads must write a text that reads
// again and writes the very same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "content/content_manager.h"
#include "engine/core/log.h"
#include "engine/data/json.h"
#include "save/savegame.h"

namespace {

using korvel::ContentManager;
using korvel::Savegame;

// The abort is what libFuzzer takes as a crash, which makes it keep the input. Both texts are
// printed first so that they can be compared.
[[noreturn]] void Fail(const char* what, const std::string& first, const std::string& second) {
  std::fprintf(stderr, "round trip broke (%s)\n--- first\n%s\n--- second\n%s\n", what, first.c_str(), second.c_str());
  std::abort();
}

// Text that does not parse is no failure. The first written text, not the input, is the reference,
// because the input may be formatted differently and still mean the same.
void RoundTripSave(std::string_view text) {
  Savegame::SavegameData a;
  if (!Savegame::Parse(text, a, "fuzz")) return;
  const std::string first = Savegame::Serialize(a);
  Savegame::SavegameData b;
  if (!Savegame::Parse(first, b, "fuzz")) Fail("savegame written text does not read", first, "");
  const std::string second = Savegame::Serialize(b);
  if (first != second) Fail("savegame", first, second);
}

// One instance per content table type. Both writes must use the same options, or the texts would
// differ for reasons unrelated to the data. If the second read fails, its error message is printed
// in place of the second text.
template <class Table>
void RoundTripTable(std::string_view text) {
  const engine::JsonWriteOptions options{2, true};
  Table a;
  if (!engine::ReadJsonText(text, a)) return;
  const std::string first = engine::WriteJsonText(a, options);
  Table b;
  std::string error;
  if (!engine::ReadJsonText(first, b, &error)) Fail("content written text does not read", first, error);
  const std::string second = engine::WriteJsonText(b, options);
  if (first != second) Fail("content", first, second);
}

// Expects 0 to 9, with 9 handled by the default case. decltype takes only the type of each member,
// so no ContentManager is created.
void RoundTripContent(int which, std::string_view text) {
  using M = ContentManager;
  switch (which) {
    case 0:
      return RoundTripTable<decltype(M::Buildings)>(text);
    case 1:
      return RoundTripTable<decltype(M::ExtrasCosts)>(text);
    case 2:
      return RoundTripTable<decltype(M::Upgrades)>(text);
    case 3:
      return RoundTripTable<decltype(M::Quests)>(text);
    case 4:
      return RoundTripTable<decltype(M::TutorialSteps)>(text);
    case 5:
      return RoundTripTable<decltype(M::RecipesPerBuilding)>(text);
    case 6:
      return RoundTripTable<decltype(M::Artifacts)>(text);
    case 7:
      return RoundTripTable<decltype(M::ProgressUnlocks)>(text);
    case 8:
      return RoundTripTable<decltype(M::CamBounds)>(text);
    default:
      return RoundTripTable<decltype(M::ServerConfigs)>(text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetStderrEnabled(false);
  return 0;
}

// The modulo lets any first byte pick a reader: 25 % 11 is 3, which becomes content number 2,
// Upgrades. A single byte gives that reader an empty text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int selector = data[0] % 11;
  // The input has no terminating zero, so the length must travel with the pointer.
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (selector == 0) {
    RoundTripSave(text);
  } else {
    RoundTripContent(selector - 1, text);
  }
  return 0;
}
