// A planet-1 scene built in code for offline production: bases with bought buildings, recipe and
// tuning numbers set per test, and fakes for the pipe and connector-belt controllers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bases/offline_links.h"
#include "bases/offline_production.h"
#include "core/testing/central_fixture.h"

namespace korvel::testing {

// A connector belt's robot: carries the listed resources from one base to another.
class FakeConnectorBelt : public engine::Component, public OfflineConnectorBelt {
 public:
  std::vector<ResourceType> resources;
  BaseController* from = nullptr;
  BaseController* to = nullptr;
  const std::vector<ResourceType>& GetTransportedResources() override { return resources; }
  BaseController* OfflineSourceBase() override { return from; }
  BaseController* OfflineConnectedBase() override { return to; }
};

// A pipe that draws from a tank read from its save record.
class FakeConnectorPipe : public engine::Component, public OfflineConnectorPipe {
 public:
  std::unique_ptr<SavedOilTank> tank;
  OfflineOilTank* OfflineMainTank() override { return tank.get(); }
};

class OfflineFixture : public CentralFixture {
 protected:
  struct Buy {
    std::string base;
    BuildingId id;
    int index = 0;
    std::function<void(BuildingModelData&)> edit;
  };

  void SetUp() override {
    CentralFixture::SetUp();
    offline = central_->AddComponent<OfflineProduction>();
  }

  // Builds the planet (planetId, Planet_01 unless a test says otherwise) with the bases, buys the buildings and binds it. Oil tanks are start buildings;
  // pipes and one-way belts go into their own editor lists.
  void Load(const std::vector<BaseLayout>& layouts, const std::vector<Buy>& buys, bool withTanks = false) {
    std::vector<BaseLayout> listed = layouts;
    std::vector<std::pair<std::string, std::pair<BuildingId, int>>> extra;
    for (BaseLayout& s : listed) {
      std::vector<std::pair<BuildingId, int>> keep;
      for (const auto& [id, n] : s.lists) {
        if (id == BuildingId::ConnectorPipe || id == BuildingId::ConnectorBeltSD) {
          extra.push_back({s.id, {id, n}});
        } else {
          keep.push_back({id, n});
        }
      }
      s.lists = keep;
    }
    BuildPlanet(planetId, listed);
    for (const auto& [baseId, e] : extra) {
      BaseController* b = bases[baseId];
      for (int k = 0; k < e.second; ++k) {
        BuildingModel* m = AddBuilding(b->gameObject(), e.first, std::string(engine::EnumName(e.first)) + "_" + baseId);
        (e.first == BuildingId::ConnectorPipe ? b->ConnectorPipes : b->ConnectorBeltsSD).emplace_back(m);
      }
    }
    if (withTanks) {
      for (const BaseLayout& s : layouts) {
        BaseController* b = bases[s.id];
        b->StartBuildings.emplace_back(AddBuilding(b->gameObject(), BuildingId::OilTankMain, "OilTank_" + s.id));
      }
    }
    system->BindPlanetForTesting(planet, {}, false);
    std::vector<std::string> ids;
    for (const BaseLayout& s : layouts) ids.push_back(s.id);
    Savegame::Init(ids);
    Savegame::HasLoadedData = true;
    // The fresh save was made before the login anchored the game clock; no boost has run.
    Savegame::Data.AdBoostActive = engine::DateTime{};
    for (const Buy& buy : buys) {
      auto record = BaseController::CreateBuildingModelData(*content->GetBuilding(buy.id), buy.index);
      if (buy.edit) buy.edit(*record);
      Savegame::AddBuilding(buy.base, buy.id, record, false);
    }
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
  }

  RemoteConfig& Config() { return content->ServerConfigs.at(planetId); }
  BuildingDefinition& Definition(BuildingId id) { return content->Buildings.at(planetId).at(id); }
  void SetRecipe(RecipeId id, float duration, int amount, ResourceType product = ResourceType::None) {
    ProductionRecipeDefinition& r = content->Recipes.at(id);
    r.ProductionDuration = duration;
    r.ProductionAmount = amount;
    if (product != ResourceType::None) r.ProducedItem = product;
    research->InvalidateCache();
  }
  // Every tuning number a case does not set: no cap to speak of, full offline speed, no boost.
  void Tune(double maxOffline = 1e9, float offlineFactor = 1.0f, float adBoost = 1.5f) {
    Config().MaxOfflineTime = maxOffline;
    Config().OfflineProductionFactor = offlineFactor;
    Config().AdBoostSpeedFactor = adBoost;
    research->InvalidateCache();
  }
  BuildingModel* Model(const std::string& base, BuildingId id, int index = 0) {
    for (const auto& ref : bases[base]->BuildingModelsOfAllObjects().at(id)) {
      if (ref->GetSavegameIndex() == index) return ref.get();
    }
    return nullptr;
  }
  BuildingModelData& Record(const std::string& base, BuildingId id, int index = 0) {
    return *Savegame::Data.Bases->at(base)->BoughtBuildings.at(id).at(index);
  }
  void OrderAlongBelt(const std::string& base, const std::vector<BuildingModel*>& models) {
    BuildingOrderManager::ObjectList list;
    for (BuildingModel* m : models) list.emplace_back(m->gameObject());
    order->AddBase(base, list);
  }
  double Available(const std::string& base, ResourceType r) {
    const auto& all = offline->AvailablePerSecond();
    auto b = all.find(base);
    if (b == all.end()) return 0;
    auto e = b->second.find(r);
    return e == b->second.end() ? 0 : e->second;
  }
  static int64_t Amount(const ResourceAmounts& a, ResourceType r) {
    auto it = a.find(r);
    return it == a.end() ? 0 : it->second;
  }

  OfflineProduction* offline = nullptr;
  std::string planetId = "Planet_01";
};

}  // namespace korvel::testing
