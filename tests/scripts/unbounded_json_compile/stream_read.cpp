// Reading a value from a stream uses the library's own parser.
#include <sstream>
#include <string>

#include "foundation/base/json.h"

Json readFromStream(const std::string& text) {
  Json value;
  std::istringstream(text) >> value;
  return value;
}
