#pragma once

#include <cstdint>
#include <optional>

#include "foundation/base/json.h"

namespace ai_engine {

// One progress answer of a server task. The service may leave any of the four out.
struct AiTaskDetail {
  static constexpr std::int64_t kFailed = -1;
  static constexpr std::int64_t kDone = 100;

  // Returned as "last_total" by the next query.
  std::optional<std::int64_t> total;
  // -1 failed; 1..99 percent; 100 or more done; 0 or below (but -1) queued.
  std::optional<std::int64_t> progress;
  std::optional<std::int64_t> sort;
  // Expected queue wait in seconds; returned as "last_time" by the next query.
  std::optional<std::int64_t> time;

  // Strict: each key an integer or null; raises RecordReadError otherwise.
  static AiTaskDetail fromJson(const Json& json);
  Json toJson() const;
};

}  // namespace ai_engine
