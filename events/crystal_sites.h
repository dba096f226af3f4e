// Resource fields with harvesting targets and the pickers that hand them out. No other part of
// the game calls them; a scene that wants them binds them.
//
// CrystalFieldController: a field of crystal models (the children of CrystalModelParent). A Finite
// field loses crystals as they are harvested and shows what is left on a health bar made from
// HealthBarPrefab on its first frame (under HealthBarParent, or under the main scene's canvas of
// floating world labels when the scene names none), destroyed with the field; an Infinte one never
// loses any and has no bar. Its harvesting targets are handed out in turn. CrystalSiteManager:
// every field of the loaded scenes and how many harvesters are registered at each.
// MiningSiteManager: mining sites handed out in turn.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "core/interface_seams.h"
#include "core/seam_ref.h"
#include "engine/core/component.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/core/transform.h"
#include "engine/data/enum_traits.h"
#include "engine/data/ordered_map.h"

namespace korvel {

class CrystalFieldController : public engine::Component {
 public:
  enum class ResourceFieldType : int { Infinte = 0, Finite = 1 };

  ResourceFieldType Type = ResourceFieldType::Infinte;
  engine::Ref<engine::GameObject> CrystalModelParent;
  engine::Template HealthBarPrefab;
  engine::Ref<engine::GameObject> HealthBarParent;
  engine::Ref<engine::Transform> HealthBarPosition;
  std::vector<engine::Ref<engine::Transform>> HarvestingTargets;
  std::string ID;
  int FullCrystalCount = 0;

  int CurrentCrystalCount() const { return static_cast<int>(crystals_.size()); }
  // Destroys the last min(amount, left) crystals of a Finite field; an Infinte field keeps all.
  void RemoveCrystals(int amount);
  // The next harvesting target, in turn (null without targets).
  engine::Transform* GetHarvestingTarget();
  // The bar a Finite field made, or null.
  IHealthBar* HealthBar() const { return healthBar_.get(); }

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void GatherCrystals();
  void MakeHealthBar();
  void ShowHealth();

  std::vector<engine::Ref<engine::GameObject>> crystals_;
  SeamRef<IHealthBar> healthBar_;
  // The bar's object: it lives in the main scene, so it goes when the field goes.
  engine::Ref<engine::GameObject> healthBarObject_;
  bool gathered_ = false;
  size_t lastReturnedHarvestingTarget = 0;
};

class CrystalSiteManager : public engine::Component {
 public:
  std::vector<engine::Ref<CrystalFieldController>> CrystalFields;
  engine::OrderedMap<std::string, int> ActiveHarvesters;

  // Every field with no registered harvester and a crystal left, by ID, at its next target (each
  // call moves those fields on to their next target).
  engine::OrderedMap<std::string, glm::vec3> GetCrystalFieldCoordsForHarvest();
  CrystalFieldController* GetFieldByID(const std::string& id) const;
  void RegisterHarvester(const std::string& crystalFieldID);
  void DeRegisterHarvester(const std::string& crystalFieldID);

 protected:
  void Start() override;

 private:
  void FindFields();
  bool found_ = false;
};

class MiningSiteManager : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Transform>> sites;

  // The next site, from the first one on; null without sites.
  engine::Transform* GetSiteForMining();

  void describe(engine::Fields& f) override;

 private:
  int m_lastIndex = -1;
};

ENGINE_ENUM(CrystalFieldController::ResourceFieldType, Name, Infinte, Finite)

}  // namespace korvel
