// PopupController: the base of every popup's controller; its object is the popup that the popup
// manager activates.
#pragma once

#include "engine/core/component.h"

namespace korvel {

class PopupController : public engine::Component {
 public:
  int shows = 0;  // show steps run, for the screens and tests
};

}  // namespace korvel
