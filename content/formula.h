// The level formula behind every cost and bonus of the content.
#pragma once

#include <optional>
#include <vector>

#include "content/enums.h"
#include "engine/data/fields.h"

namespace korvel {

struct Formula {
  FormulaType Type = FormulaType::Exponential;
  double A = 0;
  double B = 0;
  float C = 0;
  float D = 1;
  float LO = 0;
  bool floor = true;
  std::optional<std::vector<double>> Values;

  // Exponential: max(0, A + B*(LO+level) + D*C^(LO+level)); ValueList:
  // Values[level], 0 outside the list. Floored unless `floor` is false.
  double Calc(int level) const;

  void describe(engine::Fields& f);
};

}  // namespace korvel
