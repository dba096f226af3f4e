#include "server/savegame_check.h"

#include "engine/data/datetime.h"

#include <optional>

namespace korvel::server {

namespace {

// Ticks of a save's date-time in every form the game itself reads.
std::optional<int64_t> SaveTimeTicks(std::string_view text) {
  std::optional<engine::DateTime> t = engine::DateTime::ParseIso8601(text);
  if (!t) return std::nullopt;
  return t->Ticks();
}

bool ReadTicks(const nlohmann::ordered_json& save, const char* name, int64_t& out, std::string& reason) {
  auto it = save.find(name);
  if (it == save.end() || it->is_null()) {
    out = 0;
    return true;
  }
  if (it->is_string()) {
    if (auto ticks = SaveTimeTicks(it->get_ref<const std::string&>())) {
      out = *ticks;
      return true;
    }
  }
  reason = std::string("savegame member ") + name + " is not a date-time";
  return false;
}

}  // namespace

bool ReadSaveOrder(const nlohmann::ordered_json& save, SaveOrder& out, std::string& reason) {
  if (!save.is_object()) {
    reason = "savegame is not a JSON object";
    return false;
  }
  return ReadTicks(save, "PlanetStarted", out.planetStartedTicks, reason) &&
         ReadTicks(save, "Saved", out.savedTicks, reason);
}

namespace {

// Remembers the two top-level date-time members while the parser checks the whole text.
class OrderScanner : public nlohmann::json_sax<nlohmann::json> {
 public:
  using Base = nlohmann::json_sax<nlohmann::json>;
  enum class Kind { Null, Text, Other };

  bool null() override { return Value(Kind::Null, nullptr); }
  bool boolean(bool) override { return Value(Kind::Other, nullptr); }
  bool number_integer(Base::number_integer_t) override { return Value(Kind::Other, nullptr); }
  bool number_unsigned(Base::number_unsigned_t) override { return Value(Kind::Other, nullptr); }
  bool number_float(Base::number_float_t, const Base::string_t&) override { return Value(Kind::Other, nullptr); }
  bool binary(Base::binary_t&) override { return Value(Kind::Other, nullptr); }
  bool string(Base::string_t& s) override { return Value(Kind::Text, &s); }
  bool start_object(std::size_t) override { return Open(); }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return depth_ > 0 && Open(); }  // the root must be an object
  bool end_array() override { return Close(); }
  bool key(Base::string_t& k) override {
    if (depth_ == 1) key_ = k;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  bool sawObject() const { return sawRoot_; }
  const std::string& reason() const { return reason_; }
  SaveOrder order;

 private:
  bool Open() {
    if (depth_ == 0) sawRoot_ = true;
    if (depth_ == 1 && !Value(Kind::Other, nullptr)) return false;  // a container as a member value
    ++depth_;
    return true;
  }
  bool Close() {
    --depth_;
    return true;
  }
  bool Value(Kind kind, const std::string* text) {
    if (depth_ == 0) return false;  // a bare value is no savegame
    if (depth_ != 1) return true;
    int64_t* target = key_ == "PlanetStarted" ? &order.planetStartedTicks
                      : key_ == "Saved"       ? &order.savedTicks
                                              : nullptr;
    if (!target) return true;
    std::optional<int64_t> ticks;
    if (kind == Kind::Null)
      ticks = 0;  // never set
    else if (kind == Kind::Text)
      ticks = SaveTimeTicks(*text);
    if (!ticks) {
      reason_ = "savegame member " + key_ + " is not a date-time";
      return false;
    }
    *target = *ticks;
    return true;
  }

  int depth_ = 0;
  bool sawRoot_ = false;
  std::string key_;
  std::string reason_;
};

}  // namespace

bool ReadSaveOrderText(std::string_view text, SaveOrder& out, std::string& reason) {
  OrderScanner scanner;
  bool ok = nlohmann::json::sax_parse(text, &scanner, nlohmann::json::input_format_t::json, true);
  if (!ok || !scanner.sawObject()) {
    reason = scanner.reason().empty() ? "savegame is not a JSON object" : scanner.reason();
    return false;
  }
  out = scanner.order;
  return true;
}

}  // namespace korvel::server
