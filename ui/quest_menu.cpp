/*
 * Shows the active quests as claimable entries and reports them as JSON. SetupButtons copies the
 * active quests, assigns them to pooled entries and records them by id in Entries; CheckButtons
 * then reads progress into those entries without reassigning them. A tap on claim goes from the
 * entry through ClaimQuest to the store, and the claim event leads back to SetupButtons.
 * BuildQuestMenu has to fill the pool before the menu is first shown. AddQuestState relies on pool
 * order matching the order of the active quests.
 */
#include "ui/quest_menu.h"

#include <string>

#include "content/content_manager.h"
#include "content/korvel_utility.h"
#include "content/mappers.h"
#include "core/korvel_system.h"
#include "engine/core/object.h"
#include "engine/ui/layout.h"
#include "engine/world/audio.h"
#include "progress/quest_tracker.h"
#include "save/savegame.h"
#include "ui/menu_controller.h"
#include "ui/resource_displays.h"
#include "ui/screen_parts.h"
#include "ui/sound_fx.h"
#include "ui/ui_services.h"

namespace korvel {

namespace {

using namespace screen;

constexpr int kEntryCount = ContentManager::ACTIVE_QUEST_MAX_COUNT;
constexpr float kEntryWidth = 580;
constexpr float kEntryHeight = 172;
constexpr Color kFill{0.35f, 0.8f, 0.45f, 1.0f};

// Switches the whole game object, not just the component, and ignores null, so optional parts need
// no check at the call.
void Show(engine::Component* c, bool shown) {
  if (c != nullptr) c->gameObject()->SetActive(shown);
}

template <class T>
void Show(const engine::Ref<T>& c, bool shown) {
  Show(c.get(), shown);
}

// Walks from the object up to its root and puts each name in front, so a button under Entry0 under
// Entries ends as ".../Entries/Entry0/ClaimButton".
std::string PathOf(const engine::GameObject* object) {
  std::string path;
  for (const engine::GameObject* go = object; go != nullptr;) {
    path = path.empty() ? go->name() : go->name() + "/" + path;
    const engine::Transform* parent = go->transform()->parent();
    go = parent != nullptr ? parent->gameObject() : nullptr;
  }
  return path;
}

// Looks up a component on the object that carries the KorvelSystem. Null when the system, its
// object or the component is missing, so callers bring their own fallback.
template <class T>
T* OnCentral() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr && system->gameObject() != nullptr ? system->GetComponent<T>() : nullptr;
}

std::string ProgressLine(const QuestDefinition& quest, const char* separator) {
  const auto [shown, target] = quest.GetProgress();
  return KorvelUtility::FormatNumber(shown, true) + separator + KorvelUtility::FormatNumber(target, true);
}

}  // namespace

// ---- entry ------------------------------------------------------------------------------------

void QuestMenuEntryController::Init(QuestMenuController* menu, const QuestDefinition* def) {
  Menu = menu;
  Definition = def;
  if (def == nullptr) return;
  if (engine::Text* t = Name.get()) t->SetText(def->Name.value_or(""));
  if (engine::Text* t = Description.get()) t->SetText(def->Description.value_or(""));
  // An artifact takes precedence: a quest that has both kinds of reward shows only the artifact,
  // because the resource test requires that there is none. An empty reward container counts as no
  // reward.
  const bool artifact = def->ArtifactReward && !def->ArtifactReward->empty();
  const bool resource = !artifact && def->Reward && !def->Reward->empty();
  engine::GameObject* iconParent = nullptr;
  if (engine::Image* icon = RewardIcon.get()) {
    // The icon sits inside a reward node, and it is that node which is switched at the end, so the
    // icon goes with it.
    const engine::Transform* parent = icon->transform()->parent();
    iconParent = parent != nullptr ? parent->gameObject() : nullptr;
  }
  if (artifact) {
    // The tile has room for one picture, so the first artifact of the reward stands for it.
    const Savegame::InventoryArtifact& first = def->ArtifactReward->front();
    if (engine::Image* tile = ArtifactReward.get()) {
      const auto* images = OnCentral<ArtifactImageMapper>();
      // The reference may bind to a temporary string here; binding it to a const reference keeps
      // that string alive to the end of the block.
      const std::string& picture = images != nullptr ? images->GetArtifactImage(first.ID) : std::string();
      // Without a mapped picture the path is made from the artifact's enum name, under
      // ArtifactIcons.
      tile->SetSprite(
          std::string_view(picture.empty() ? "ArtifactIcons/" + std::string(engine::EnumName(first.ID)) : picture));
      const auto* colours = OnCentral<ArtifactColorRarityMapper>();
      tile->SetColor(colours != nullptr ? colours->GetColor(first.Rarity) : engine::Color::White());
      tile->SetRaycastTarget(false);
    }
  } else if (resource) {
    // One resource is shown: the first entry of the reward.
    const auto& [type, amount] = *def->Reward->begin();
    // All digits: a reward is shown exactly, never in the short form.
    if (engine::Text* t = RewardAmount.get()) t->SetText(std::to_string(amount));
    if (engine::Image* icon = RewardIcon.get()) icon->SetSprite(std::string_view(ui::ResourceIconPath(type)));
  }
  // A quest without any reward shows no reward row at all.
  Show(ArtifactReward, artifact);
  // The amount is not a child of the reward node, so it has to be switched on its own.
  Show(RewardAmount, resource);
  if (iconParent != nullptr) iconParent->SetActive(resource);
}

void QuestMenuEntryController::SetSolved(bool solved) {
  solved_ = solved;
  if (KorvelStandardButton* b = ClaimButton.get()) {
    // The object is switched on before the button's own SetActive is called, and that call is left
    // out when the button is being hidden.
    b->gameObject()->SetActive(solved);
    if (solved) b->SetActive(true);
  }
  if (engine::ShineEffect* shine = ShinyEffect.get()) shine->SetEnabled(solved);
}

// Rewrites everything that depends on the game state. An entry without a quest is left alone,
// which makes it harmless to call on one that SetupButtons has put out of use.
void QuestMenuEntryController::Refresh() {
  if (Definition == nullptr) return;
  SetSolved(Definition->CheckReached());
  if (ProgressBarController* bar = ProgressBar.get()) bar->SetFillAmount(Definition->GetProgressFraction());
  if (engine::Text* t = ProgressText.get()) t->SetText(ProgressLine(*Definition, " / "));
}

void QuestMenuEntryController::OnClaimButton() {
  QuestMenuController* menu = Menu.get();
  if (menu == nullptr || Definition == nullptr) return;
  // The claim rebuilds the menu at once and may hand this entry another quest.
  const QuestId id = Definition->ID;
  menu->ClaimQuest(id);
  engine::AudioSource* audio = ui::FindHudAudio();
  const SoundFX* sounds = OnCentral<SoundFX>();
  // Falls back to the clip named "ClaimQuest" when there is no SoundFX component or its name is
  // empty.
  const std::string clip = sounds != nullptr && !sounds->ClaimQuest.empty() ? sounds->ClaimQuest : "ClaimQuest";
  if (audio != nullptr) audio->PlayOneShot(engine::AudioClips::Get(clip));
}

void QuestMenuEntryController::describe(engine::Fields& f) {
  f("Name", Name)("Description", Description)("RewardIcon", RewardIcon)("RewardAmount", RewardAmount)(
      "ArtifactReward", ArtifactReward)("ProgressBar", ProgressBar)("ProgressText", ProgressText)(
      "ClaimButton", ClaimButton)("ShinyEffect", ShinyEffect)("Menu", Menu);
}

// ---- menu -------------------------------------------------------------------------------------

void QuestMenuController::OnEnable() {
  subscriptions_ +=
      Savegame::OnBuildingBought.Subscribe([this](const std::string&, BuildingId, int, int) { CheckButtons(); });
  // A claim changes the active set and so needs a new assignment; the other two events only change
  // progress and refresh the entries in place.
  subscriptions_ += Savegame::OnQuestClaimed.Subscribe([this](QuestId) { SetupButtons(); });
  // Resources named by the shown quests arrive while the menu is open.
  if (QuestTracker* tracker = QuestTracker::Find()) {
    // The tracker is looked up at every enable, because OnDisable drops this subscription with the
    // others.
    subscriptions_ += tracker->OnTrackedQuestsChanged.Subscribe([this] { CheckButtons(); });
  }
}

// The handlers capture this controller, and clearing the bag here also keeps a second OnEnable
// from subscribing each of them twice.
void QuestMenuController::OnDisable() { subscriptions_.Clear(); }

void QuestMenuController::OnShow() {
  ++shows;
  SetupButtons();
}

void QuestMenuController::SetupButtons() {
  ContentManager* content = ContentManager::Instance();
  // The copy is kept as a member since CheckButtons walks it later, between rebuilds.
  _availableQuests = content != nullptr ? CopyActiveQuests(*content) : decltype(_availableQuests){};
  Entries.clear();
  size_t next = 0;
  for (const auto& [id, quest] : _availableQuests) {
    // An id that already has an entry is not shown twice. Once the pool is used up, further quests
    // get no entry, and EntryOf answers null for them.
    if (Entries.contains(id) || next >= EntryPool.size()) continue;
    QuestMenuEntryController* entry = EntryPool[next++].get();
    if (entry == nullptr) continue;
    entry->gameObject()->SetActive(true);
    entry->Init(this, quest);
    Entries.emplace(id, entry);
  }
  for (size_t i = next; i < EntryPool.size(); ++i) {
    if (QuestMenuEntryController* entry = EntryPool[i].get()) {
      // The definition is cleared as well as the object hidden, so Refresh and OnClaimButton do
      // nothing on an unused entry.
      entry->Definition = nullptr;
      entry->gameObject()->SetActive(false);
    }
  }
  // Init has set only the fixed parts, so the entries need this pass to get their progress and
  // claim buttons; without it a reused entry would keep those of its former quest.
  CheckButtons();
}

void QuestMenuController::CheckButtons() {
  for (const auto& [id, quest] : _availableQuests) {
    if (QuestMenuEntryController* entry = EntryOf(id)) entry->Refresh();
  }
}

// Leaves the entries untouched: they change through the OnQuestClaimed subscription, which runs
// SetupButtons. Without a content manager nothing is claimed.
void QuestMenuController::ClaimQuest(QuestId id) {
  ContentManager* content = ContentManager::Instance();
  if (content == nullptr) return;
  ClaimQuestAndPay(*content, KorvelSystem::CurrentWallet(), id);
}

QuestMenuEntryController* QuestMenuController::EntryOf(QuestId id) const {
  auto it = Entries.find(id);
  // Null both for a quest without an entry and for an entry whose reference no longer resolves.
  return it == Entries.end() ? nullptr : it->second.get();
}

void QuestMenuController::describe(engine::Fields& f) { f("EntryParent", EntryParent)("EntryPool", EntryPool); }

// ---- screen -----------------------------------------------------------------------------------

void BuildQuestMenu(QuestMenuController& menu) {
  MenuTitle(menu.transform(), "Quests");
  GameObject* parent = Node("Entries", menu.transform(), {0.5f, 1}, {0.5f, 1}, {0, -100}, {kEntryWidth, 700});
  auto* layout = parent->AddComponent<engine::VerticalLayoutGroup>();
  layout->SetSpacing(10);
  menu.EntryParent = parent;
  for (int i = 0; i < kEntryCount; ++i) {
    GameObject* go =
        Node("Entry" + std::to_string(i), parent->transform(), {0, 1}, {0, 1}, {0, 0}, {kEntryWidth, kEntryHeight});
    AddImage(go, Color{1, 1, 1, 0.06f}, nullptr, false);
    auto* entry = go->AddComponent<QuestMenuEntryController>();
    Transform* t = go->transform();
    entry->Name = TextAt("Name", t, {0, 1}, {0, 1}, {14, -8}, {400, 40}, "", kFont, kGold);
    entry->Description = TextAt("Description", t, {0, 1}, {0, 1}, {14, -50}, {400, 34}, "", kTinyFont, kDim);
    GameObject* reward = Node("Reward", t, {1, 1}, {1, 1}, {-10, -10}, {150, 56});
    entry->RewardIcon = IconAt("RewardIcon", reward->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, 52);
    entry->RewardAmount = TextAt("RewardAmount", t, {1, 1}, {1, 1}, {-10, -66}, {150, 36}, "", kSmallFont,
                                 Color::White(), engine::TextAnchor::MiddleRight);
    entry->ArtifactReward = IconAt("ArtifactReward", t, {1, 1}, {1, 1}, {-10, -10}, 80);
    // Starts hidden because it shares the top right corner with the resource reward; Init shows
    // one of the two at most.
    entry->ArtifactReward->gameObject()->SetActive(false);

    GameObject* barGo = Node("ProgressBar", t, {0, 0}, {0, 0}, {14, 16}, {370, 44});
    AddImage(barGo, kTrack, nullptr, false);
    engine::Image* filler = AddImage(Fill("Filler", barGo->transform()), kFill, nullptr, false);
    filler->SetType(engine::ImageType::Filled);
    filler->SetFillMethod(engine::FillMethod::Horizontal);
    filler->SetFillAmount(0.0f);
    auto* bar = barGo->AddComponent<ProgressBarController>();
    bar->FillerBar = filler;
    // The entry writes its own "shown / target" over the bar, so the bar is used for its fill
    // alone and must not produce a time text.
    bar->AutoUpdateText = false;
    entry->ProgressBar = bar;
    entry->ProgressText = Label("ProgressText", barGo->transform(), "", kSmallFont);

    KorvelStandardButton* claim =
        SmallButton("ClaimButton", t, {1, 0}, {1, 0}, {-10, 12}, {160, 64}, "Claim", entry, "OnClaimButton");
    auto* shine = claim->gameObject()->AddComponent<engine::ShineEffect>();
    shine->SetEnabled(false);
    entry->ClaimButton = claim;
    entry->ShinyEffect = shine;
    // Hidden, with the shine off, until SetSolved reports the quest as reached.
    claim->gameObject()->SetActive(false);
    entry->Menu = &menu;
    // SetupButtons and AddQuestState both index this pool from the front, so entries have to be
    // added in screen order.
    menu.EntryPool.emplace_back(entry);
    go->SetActive(false);
  }
}

// ---- state ------------------------------------------------------------------------------------

void AddQuestState(engine::Json& state) {
  ContentManager* content = ContentManager::Instance();
  if (content == nullptr) return;
  const QuestMenuController* menu = nullptr;
  if (KorvelSystem* system = KorvelSystem::Instance()) {
    if (const auto* menus = dynamic_cast<const MenuController*>(system->Menus.component()))
      menu = menus->QuestMenu.get();
  }
  engine::Json ids = engine::Json::array();
  engine::Json quests = engine::Json::array();
  // Counts quests in step with the pool: the third active quest has index 2 and takes its path
  // from EntryPool[2]. It advances for unreached quests too, since they also occupy an entry.
  size_t index = 0;
  for (const auto& [id, quest] : CopyActiveQuests(*content)) {
    const auto [shown, target] = quest->GetProgress();
    engine::Json q = engine::Json::object();
    q["id"] = std::string(engine::EnumName(id));
    q["progress"] = shown;
    q["value"] = target;
    q["claimable"] = quest->CheckReached();
    // The menu fills its entries in this order when it opens.
    if (quest->CheckReached() && menu != nullptr && index < menu->EntryPool.size()) {
      if (const QuestMenuEntryController* entry = menu->EntryPool[index].get()) {
        // The path is read from the pooled button itself, so it is there even while the menu is
        // closed.
        if (const KorvelStandardButton* claim = entry->ClaimButton.get()) q["path"] = PathOf(claim->gameObject());
      }
    }
    // The id is copied into the id list before the quest object is moved from on the next line.
    ids.push_back(q["id"]);
    quests.push_back(std::move(q));
    ++index;
  }
  state["activeQuests"] = ids;
  state["quests"] = quests;
}

}  // namespace korvel
