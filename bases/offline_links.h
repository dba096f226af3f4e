// What offline production reads of the oil tanks, pipes and connector belts between bases.
//
// The live controllers of those buildings (oil tank monitor, connector pipe, one-way and two-way
// connector belts) implement these small interfaces, either themselves or through a component on
// the same object; offline production finds them with GetComponent on the building's object. The
// closed form needs no more of them than listed here: the tank's fill, a pipe's tank, and a belt's
// carried resources and its two bases.
//
// SavedOilTank answers for a tank whose object carries no live tank controller: it reads and writes
// the fill in the tank's save record and takes the capacity from the tank's storage size plus the
// sizes of the base's active extension tanks, as the live tank counts them.
#pragma once

#include <utility>
#include <vector>

#include "content/enums.h"

namespace korvel {

class BaseController;
class BuildingModel;

class OfflineOilTank {
 public:
  virtual ~OfflineOilTank() = default;
  // The stored amount; 0 when the tank has no model or no save record.
  virtual double GetStoredAmount() = 0;
  // Sets the fill to amount truncated toward zero, held between 0 and the tank's capacity.
  virtual void SetFillAmount(double amount) = 0;
  // The tank's building model (its BaseID names the base whose jacks fill it); may be null.
  virtual BuildingModel* TankModel() = 0;
};

class OfflineConnectorPipe {
 public:
  virtual ~OfflineConnectorPipe() = default;
  // The tank the pipe draws from; null when the scene gives none.
  virtual OfflineOilTank* OfflineMainTank() = 0;
};

class OfflineConnectorBelt {
 public:
  virtual ~OfflineConnectorBelt() = default;
  // The resources its robot grabs, in order.
  virtual const std::vector<ResourceType>& GetTransportedResources() = 0;
  virtual BaseController* OfflineSourceBase() = 0;
  virtual BaseController* OfflineConnectedBase() = 0;
};

class OfflineTwoWayConnector {
 public:
  virtual ~OfflineTwoWayConnector() = default;
  virtual OfflineConnectorBelt* OfflineD1() = 0;
  virtual OfflineConnectorBelt* OfflineD2() = 0;
};

// The saved fill of a tank without a live controller.
class SavedOilTank final : public OfflineOilTank {
 public:
  // extensions: the base's active extension tank models, whose storage adds to the capacity.
  SavedOilTank(BuildingModel* tank, std::vector<BuildingModel*> extensions)
      : tank_(tank), extensions_(std::move(extensions)) {}

  double GetStoredAmount() override;
  void SetFillAmount(double amount) override;
  BuildingModel* TankModel() override { return tank_; }
  double TotalCapacity();

 private:
  BuildingModel* tank_;
  std::vector<BuildingModel*> extensions_;
};

}  // namespace korvel
