#include "content/formula.h"

#include <cmath>

namespace korvel {

double Formula::Calc(int level) const {
  double r = 0;
  switch (Type) {
    case FormulaType::Exponential: {
      // Each step keeps the width the stored amounts were balanced
      // with: x, p and t in float, the sum in double.
      const float x = LO + static_cast<float>(level);
      // The power is taken in double and rounded once to float, which
      // is the nearest float to C^x on every libm.
      const float p = static_cast<float>(std::pow(static_cast<double>(C), static_cast<double>(x)));
      const float t = D * p;
      r = A + B * static_cast<double>(x);
      r = r + static_cast<double>(t);
      // Also maps a NaN sum (negative base, fractional exponent) to 0.
      if (!(r > 0)) r = 0;
      break;
    }
    case FormulaType::ValueList:
      if (Values && level >= 0 && static_cast<size_t>(level) < Values->size()) {
        r = (*Values)[static_cast<size_t>(level)];
      }
      break;
    default:
      r = 0;
      break;
  }
  return floor ? std::floor(r) : r;
}

void Formula::describe(engine::Fields& f) {
  f("Type", Type)("A", A)("B", B)("C", C)("D", D)("LO", LO)("floor", floor)("Values", Values);
}

}  // namespace korvel
