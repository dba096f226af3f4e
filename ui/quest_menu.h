// QuestMenuController: the quest list's sliding menu (MenuType QuestMenu), opened by the HUD's quest
// button rather than a building. A stand-in until its screen lands: a title, and it counts its
// shows.
#pragma once

#include "ui/building_menu.h"

namespace korvel {

class QuestMenuController : public BuildingMenu {
 public:
  void OnShow() { ++shows; }
};

void BuildQuestMenu(QuestMenuController& menu);

}  // namespace korvel
