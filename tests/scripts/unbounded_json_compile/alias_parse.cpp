// Another name for the value type reaches the same parser.
#include <string>

#include "foundation/base/json.h"

using J = Json;

Json readThroughAlias(const std::string& text) { return J::parse(text); }
