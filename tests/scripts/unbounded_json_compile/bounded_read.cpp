// The same reads through the bounded parser compile: the refusals above come from the parse alone.
#include <sstream>
#include <string>

#include "foundation/base/json.h"
#include "foundation/base/json_limits.h"

using J = Json;

J readBounded(const std::string& text) {
  std::istringstream stream(text);
  const char* origin = "http://127.0.0.1:7860";
  return origin ? base::parseJsonOrDiscarded(stream.str()) : J();
}
