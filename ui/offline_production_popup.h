// OfflineProductionPopupController: what the bases produced while the player was away (PopupType
// OfflineProduction), opened by the central system's offline check. It shows the whole time away
// and one row per gained resource (icon, gain against its offline storage limit and a bar; oil and
// ammonia, which go to their tanks, without a limit). It holds the gains until collected (its
// collect button or the back key); they can be doubled first, for gems or by a watched rewarded
// video.
//
// OfflineStorageToastNotificationController: the small "+ amount" toast with a resource icon that
// the HUD raises when bought storage lifts the offline limits; it rises and fades for 3 seconds.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/ref.h"
#include "engine/data/datetime.h"
#include "engine/world/color.h"
#include "ui/gains_popup.h"

namespace engine {
class CanvasGroup;
class Transform;
class Image;
class Text;
}  // namespace engine

namespace korvel {

class KorvelStandardButton;
class PopupManager;
class ProgressBarController;

class OfflinePopupResourceDisplay : public engine::Component {
 public:
  engine::Ref<engine::Image> Icon;
  engine::Ref<engine::Text> AmountText;
  engine::Ref<engine::Text> AmountTextNoLimit;
  engine::Ref<ProgressBarController> ProgressBar;
  // The icon "ResIcons/" + the resource's name.
  void LoadImage(ResourceType type);
  void describe(engine::Fields& f) override;
};

class OfflineProductionPopupController : public GainsPopupController {
 public:
  engine::Ref<engine::Text> OfflineDurationText;
  engine::Ref<engine::GameObject> ResourceLayoutGroup;
  engine::Ref<engine::Text> TripleGemPrice;
  engine::Ref<KorvelStandardButton> TripleWithPremiumButton;
  engine::Ref<KorvelStandardButton> TripleWithAdsButton;

  engine::TimeSpan offlineDuration;
  void SetOfflineDuration(engine::TimeSpan duration);
  void SetValues(const ResourceAmounts& values, PopupManager* manager);
  void Init();
  // Pays the doubling's gem price; paid or not, the gains are then collected.
  void TripleWithPremium();
  // Serves a rewarded video; its reward doubles and collects.
  void TripleWithAd();
  // Collects, fades the tutorial's full-screen plane out at once and closes the popups.
  void SaveAndClose() override;

  // "01d 02:03:04" from one day on, else "02:03:04".
  static std::string DurationText(engine::TimeSpan duration);

  const std::vector<engine::Ref<OfflinePopupResourceDisplay>>& Rows() const { return resourceDisplays; }
  void describe(engine::Fields& f) override;

 protected:
  void Update() override;

 private:
  std::vector<engine::Ref<OfflinePopupResourceDisplay>> resourceDisplays;
};

class OfflineStorageToastNotificationController : public engine::Component {
 public:
  engine::Ref<engine::Image> Icon;
  engine::Ref<engine::Text> Amount;
  engine::Ref<engine::CanvasGroup> CVG;
  float showDuration = 3.0f;
  float travelSpeed = 70.0f;

  void Animate(ResourceType resource, double amount);
  bool IsAnimating() const { return isAnimating; }
  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Update() override;

 private:
  glm::vec3 startPosition{0};
  float timer = 0;
  bool isAnimating = false;
};

void BuildOfflineProductionPopup(OfflineProductionPopupController& popup, PopupManager& popups);
// A storage toast under `parent` (the HUD), below its resource line, inactive until animated.
OfflineStorageToastNotificationController* BuildStorageToast(engine::Transform* parent);

}  // namespace korvel
