/*
 * Shows a set of gained resources in two columns and holds them until the popup closes. OnShow
 * passes them to the base class's Hold as pending gains and then fills the rows; crediting, on
 * collect or on hide, is left to the base class.
 */
#include "ui/fast_forward_popup.h"

#include "core/korvel_system.h"
#include "engine/data/fields.h"
#include "ui/popup_manager.h"
#include "ui/resource_displays.h"
#include "ui/screen_parts.h"

namespace korvel {

namespace {
constexpr int kRows = 12;
constexpr float kRowHeight = 40;
}  // namespace

void FastForwardPopupController::OnShow(const ResourceAmounts& resources) {
  if (ResourceEntries.empty()) {
    if (engine::GameObject* parent = ResourceParent.get()) {
      for (ResourceDisplayController* row : parent->GetComponentsInChildren<ResourceDisplayController>(true)) {
        ResourceEntries.emplace_back(row);
      }
    }
  }
  // The parent chain is tried first, then the system's popup manager, since SaveAndClose needs one
  // to close the popup.
  PopupManager* manager = GetComponentInParent<PopupManager>(true);
  if (manager == nullptr) {
    if (KorvelSystem* system = KorvelSystem::Instance()) manager = dynamic_cast<PopupManager*>(system->Popups.get());
  }
  Hold(resources, manager, true);
  FillRows(ResourceEntries);
  ++shows;
}

void FastForwardPopupController::describe(engine::Fields& f) { f("ResourceParent", ResourceParent); }

void BuildFastForwardPopup(FastForwardPopupController& popup, PopupManager&) {
  using namespace screen;
  BuildGainsPopup(popup, "Fast forward");
  GameObject* parent =
      Node("ResourceParent", popup.transform(), {0.5f, 1}, {0.5f, 1}, {0, -110}, {740, 6 * (kRowHeight + 4)});
  popup.ResourceParent = parent;
  auto rows = BuildGainRows(parent->transform(), kRows, kRowHeight);
  // Two columns of six.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (engine::RectTransform* rt = engine::GetRectTransform(rows[i]->gameObject())) {
      // Row 7 lands in column 1, second line: x 380, y -44. This replaces the single column set by
      // BuildGainRows.
      rt->SetAnchoredPosition({(i / 6) * 380.0f, -static_cast<float>(i % 6) * (kRowHeight + 4)});
    }
  }
}

}  // namespace korvel
