// A string literal holding "//" earlier on the line does not hide the call.
#include <string>

#include "foundation/base/json.h"

// clang-format off
Json readAfterUrl(const std::string& text) { const char* origin = "http://127.0.0.1:7860"; return origin ? Json::parse(text) : Json(); }
// clang-format on
