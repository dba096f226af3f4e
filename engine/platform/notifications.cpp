/*
 * Keeps scheduled notifications in memory and mirrors them to a JSON file in the data folder. The
 * constructor loads the file once; after that each Schedule() or CancelAll() rewrites it whole
 * from the in-memory list, so the file is not read again.
 */
#include "engine/platform/notifications.h"

#include "engine/core/log.h"
#include "engine/platform/data_folder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace engine {

namespace {

using Json = nlohmann::ordered_json;

// Members of the wrong type in a hand-edited file read as missing instead of throwing.
std::string StringMember(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// 0 when missing or out of range, so the next id always fits.
int IdMember(const Json& j) {
  auto it = j.find("Id");
  if (it == j.end() || !it->is_number_integer()) return 0;
  if (it->is_number_unsigned()) {
    auto u = it->get<uint64_t>();
    // INT_MAX itself is refused too, because the constructor computes id + 1, which would
    // overflow.
    return u >= static_cast<uint64_t>(INT_MAX) ? 0 : static_cast<int>(u);
  }
  auto i = it->get<int64_t>();
  return i < 0 || i >= INT_MAX ? 0 : static_cast<int>(i);
}

}  // namespace

DataFolderNotifications::DataFolderNotifications(IDataFolder& folder, std::string file)
    : folder_(folder), file_(std::move(file)) {
  auto text = folder_.ReadText(file_);
  if (!text) return;
  // With exceptions off, bad JSON yields a discarded value, which is not an array and so takes the
  // branch below.
  auto j = Json::parse(*text, nullptr, false);
  if (!j.is_array()) {
    Log::Error("Pending notifications unreadable; starting with none");
    return;
  }
  for (const auto& e : j) {
    if (!e.is_object()) continue;
    LocalNotification n;
    auto when = DateTime::ParseIso8601(StringMember(e, "FireTime"));
    // An entry without a readable fire time is dropped; other missing members only become empty or
    // 0.
    if (!when) continue;
    n.id = IdMember(e);
    n.title = StringMember(e, "Title");
    n.body = StringMember(e, "Body");
    n.category = StringMember(e, "Category");
    n.fireTime = when->WithKind(DateTimeKind::Unspecified);
    // Keeps new ids above every loaded one: ids 3 and 7 make the next 8, while an entry with id 0
    // leaves the counter at 1 or higher.
    nextId_ = std::max(nextId_, n.id + 1);
    pending_.push_back(std::move(n));
  }
}

int DataFolderNotifications::Schedule(std::string title, std::string body, std::string category,
                                      DateTime localFireTime) {
  LocalNotification n{nextId_++, std::move(title), std::move(body), std::move(category),
                      localFireTime.WithKind(DateTimeKind::Unspecified)};
  pending_.push_back(std::move(n));
  Store();
  return pending_.back().id;
}

void DataFolderNotifications::CancelAll() {
  pending_.clear();
  Store();
}

void DataFolderNotifications::Store() {
  auto j = Json::array();
  for (const auto& n : pending_) {
    j.push_back({{"Id", n.id},
                 {"Title", n.title},
                 {"Body", n.body},
                 {"Category", n.category},
                 {"FireTime", n.fireTime.ToIso8601()}});
  }
  // Invalid UTF-8 in a title or body is replaced, since a strict dump would throw.
  folder_.WriteText(file_, j.dump(2, ' ', false, Json::error_handler_t::replace));
}

}  // namespace engine
