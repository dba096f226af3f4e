// The free-gems offer's rules: RemoteConfig::GemRewardForVideo gems, granted at once while the
// day's gem rewards last. The popup that offers them is the interface's (ui/watch_ad_popup.h); it
// counts what is left today and asks for each grant here.
#pragma once

namespace korvel {

// The gems one grant credits; 0 without content.
int GemRewardForVideo();
// One grant: the save counts the watch and the wallet gets GemRewardForVideo premium gems (its
// change event raised); without a wallet the save's own record changes.
void GrantGemVideoReward();
// The rewards left today and the seconds until the next one, from the shop manager; without one
// in the scene: the day's count from the save's shop record and no wait.
int AvailableGemVideosToday();
float GemVideoTimer();
void ResetGemVideoTimer();

}  // namespace korvel
