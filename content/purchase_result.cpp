/*
 * Lets a refusal be written to a stream as its name.
 */
#include "content/purchase_result.h"

#include <ostream>

namespace korvel {

std::ostream& operator<<(std::ostream& out, Refusal reason) { return out << ToString(reason); }

}  // namespace korvel
