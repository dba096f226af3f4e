// Two small closers: CancelClickPlaneController, on the plane the menu controller shows behind an
// open menu, closes the menus and then the popups on a press, so the press never reaches what lies
// behind; HIdeMenuOnClick closes the menus on a press.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/pointer_events.h"

namespace korvel {

class CancelClickPlaneController : public engine::Component, public engine::IPointerDownHandler {
 public:
  void OnPointerDown(engine::PointerEventData& e) override;
};

class HIdeMenuOnClick : public engine::Component, public engine::IPointerDownHandler {
 public:
  void OnPointerDown(engine::PointerEventData& e) override;
};

}  // namespace korvel
