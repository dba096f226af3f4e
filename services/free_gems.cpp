#include "services/free_gems.h"

#include "content/content_manager.h"
#include "save/savegame.h"
#include "services/service_seams.h"

namespace korvel {

int GemRewardForVideo() {
  const ContentManager* content = ContentManager::Instance();
  return content != nullptr ? content->ServerConfig().GemRewardForVideo : 0;
}

void GrantGemVideoReward() {
  Savegame::OnGemVideoWatch();
  ChangeResources(ResourceType::Premium, GemRewardForVideo());
}

}  // namespace korvel
