// A call written over two lines.
#include <string>

#include "foundation/base/json.h"

// clang-format off
Json readSplit(const std::string& text) {
  return Json::
      parse(text, nullptr, false);
}
// clang-format on
