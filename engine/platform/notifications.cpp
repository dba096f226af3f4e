#include "engine/platform/notifications.h"

#include "engine/core/log.h"
#include "engine/platform/data_folder.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine {

DataFolderNotifications::DataFolderNotifications(IDataFolder& folder, std::string file)
    : folder_(folder), file_(std::move(file)) {
    auto text = folder_.ReadText(file_);
    if (!text) return;
    auto j = nlohmann::ordered_json::parse(*text, nullptr, false);
    if (!j.is_array()) {
        Log::Error("#### Pending notifications unreadable; starting with none");
        return;
    }
    for (const auto& e : j) {
        if (!e.is_object()) continue;
        LocalNotification n;
        n.id = e.value("Id", 0);
        n.title = e.value("Title", "");
        n.body = e.value("Body", "");
        n.category = e.value("Category", "");
        auto when = DateTime::ParseIso8601(e.value("FireTime", ""));
        if (!when) continue;
        n.fireTime = when->WithKind(DateTimeKind::Unspecified);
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
    auto j = nlohmann::ordered_json::array();
    for (const auto& n : pending_) {
        j.push_back({{"Id", n.id}, {"Title", n.title}, {"Body", n.body}, {"Category", n.category},
                     {"FireTime", n.fireTime.ToIso8601()}});
    }
    folder_.WriteText(file_, j.dump(2));
}

}  // namespace engine
