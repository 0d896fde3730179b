#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/base/window_scope.h"

namespace {
std::vector<int> gDestroyed;

// A per-window log that later state writes to while it shuts down.
struct ShutdownLog {
  std::vector<std::string> lines{"opened"};
};

template <int N>
struct NumberedSlot {
  ~NumberedSlot() {
    gDestroyed.push_back(N);
    // Reaches state made before it, as a registry or a bus reaches the log on the way out.
    if (auto* log = base::WindowScope::current().findSlot<ShutdownLog>()) log->lines.push_back(std::to_string(N));
  }
};

template <int... N>
void makeSlots(base::WindowScope& scope, std::integer_sequence<int, N...>) {
  (scope.slot<NumberedSlot<N>>(), ...);
}
}  // namespace

TEST(WindowScope, DestroysSlotsNewestFirstWhileEarlierOnesStillLive) {
  gDestroyed.clear();
  constexpr int kCount = 24;
  {
    base::WindowScope scope;
    ShutdownLog& log = scope.slot<ShutdownLog>();
    makeSlots(scope, std::make_integer_sequence<int, kCount>{});
    EXPECT_EQ(&scope.slot<ShutdownLog>(), &log);
  }
  std::vector<int> expected;
  for (int i = kCount - 1; i >= 0; --i) expected.push_back(i);
  EXPECT_EQ(gDestroyed, expected);
}

TEST(WindowScope, ASlotMadeDuringShutdownIsDestroyedToo) {
  struct Late {
    ~Late() { gDestroyed.push_back(-1); }
  };
  struct MakesLate {
    ~MakesLate() { base::WindowScope::current().slot<Late>(); }
  };
  gDestroyed.clear();
  { base::WindowScope().slot<MakesLate>(); }
  EXPECT_EQ(gDestroyed, std::vector<int>{-1});
}
