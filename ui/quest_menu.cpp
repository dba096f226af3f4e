#include "ui/quest_menu.h"

#include "ui/screen_parts.h"

namespace korvel {

void BuildQuestMenu(QuestMenuController& menu) { screen::MenuTitle(menu.transform(), "Quests"); }

}  // namespace korvel
