// The free-gems offer's rules: RemoteConfig::GemRewardForVideo gems, granted at once while the
// day's gem rewards last. The popup that offers them is the interface's (ui/watch_ad_popup.h); it
// counts what is left today and asks for each grant here.
#pragma once

namespace korvel {

// The gems one grant credits; 0 without content.
int GemRewardForVideo();
// One grant: the save counts the watch and the wallet gets GemRewardForVideo premium gems.
void GrantGemVideoReward();

}  // namespace korvel
