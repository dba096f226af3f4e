// PopupController: the base of every popup's controller; its object is the popup that the popup
// manager activates. OnHide runs on every CloseAll once the popups are put away, whether or not
// this popup was open; a popup that must act after closing (tap its hangar again, ask for its
// dome's popup) does it there.
#pragma once

#include "engine/core/component.h"

namespace korvel {

class PopupController : public engine::Component {
 public:
  int shows = 0;  // show steps run, for the screens and tests
  virtual void OnHide() {}
};

}  // namespace korvel
