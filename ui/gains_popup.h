// GainsPopupController: the base of the three popups that carry gains (offline production, drone
// rewards, fast forward). The gains wait in the popup's own map until collected; only collecting
// changes the wallet, and only once per show. A doubling multiplies every amount by 2 before the
// collect; the video doublings wait for the rewarded video's callback.
//
// Nothing paid is lost: a popup that holds its gains as pending mirrors them in the save while it
// is open (a game that quits then credits them at its next start), and a close that did not
// collect (another popup's CloseAll) collects them. The drone rewards are the exception: their
// reward stays first in the save's queue and is shown again.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/ref.h"
#include "save/savegame.h"
#include "ui/popup_controller.h"

namespace engine {
class Transform;
}

namespace korvel {

class PopupManager;
class ResourceDisplayController;

class GainsPopupController : public PopupController {
 public:
  ResourceAmounts gains;
  // Credits the gains once and closes the popups.
  virtual void SaveAndClose();
  void Collect();
  // Every gain times 2 (a shift by one bit); a second doubling of one show changes nothing.
  void TripleIt();
  // A close that did not collect still credits what a pending popup holds.
  void OnHide() override;
  // Open and not yet collected.
  bool HoldsGains() const { return !collected_; }
  bool Doubled() const { return doubled_; }
  // Serves a rewarded video; only its reward doubles and collects, and only while this popup still
  // holds the gains of the same show.
  void DoubleWithVideo();

 protected:
  // Takes the gains of a new show; pending ones are written to the save until collected.
  void Hold(const ResourceAmounts& values, PopupManager* manager, bool pending);
  // Writes the used rows (gains of 1 or more, in map order) and hides the others.
  void FillRows(const std::vector<engine::Ref<ResourceDisplayController>>& rows);

  // The rewarded video asked for by this show has been rewarded and its callback is about to run
  // (the ad service closes the popups first): the close must leave the gains to the callback.
  bool VideoRewardFollows() const;

  engine::Ref<PopupManager> manager_;
  bool awaitingVideo_ = false;
  bool collected_ = true;
  bool pending_ = false;
  bool doubled_ = false;
  uint64_t showId_ = 0;
};

// A gains popup's screen: its title and the collect button ("CloseButton").
void BuildGainsPopup(GainsPopupController& popup, const char* title);
// Rows of icon and amount under `parent`, stacked from the top, `count` of them, hidden.
std::vector<engine::Ref<ResourceDisplayController>> BuildGainRows(engine::Transform* parent, int count,
                                                                  float rowHeight);

}  // namespace korvel
