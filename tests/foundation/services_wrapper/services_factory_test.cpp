/*
 * Tests the per-window service registry with two local types that carry only a kTypeName. An
 * unregistered lookup throws a fixed plain-text error quoting the type name. The first builder
 * registered for a type is kept and runs once, at the first lookup. Each window scope holds its
 * own registry.
 */
#include <gtest/gtest.h>

#include "foundation/base/window_scope.h"
#include "foundation/services_wrapper/services_factory.h"

namespace {
struct SP {
  static constexpr std::string_view kTypeName = "SP";
  int builtBy = 0;
};
struct NetX {
  static constexpr std::string_view kTypeName = "NetX";
};

class ServicesFactoryTest : public ::testing::Test {
 protected:
  base::WindowScope scope;
};
}  // namespace

TEST_F(ServicesFactoryTest, UnregisteredTypeRaisesTheFixedText) {
  try {
    services_factory::of<SP>();
    FAIL() << "expected a plain-text error";
  } catch (const base::PlainTextError& e) {
    // The message quotes the type's kTypeName, here SP.
    EXPECT_STREQ(e.what(), R"x("SP" not found. You need to call "register(Function0<SP> builder)")")x");
  }
  EXPECT_THROW(services_factory::of<NetX>(), base::PlainTextError);
}

TEST_F(ServicesFactoryTest, FirstRegistrationWinsAndBuildsOnce) {
  int builds = 0;
  services_factory::register_<SP>([&] {
    ++builds;
    auto sp = std::make_shared<SP>();
    sp->builtBy = 1;
    return sp;
  });
  // This second registration is ignored, and its builder never runs.
  services_factory::register_<SP>([&] {
    auto sp = std::make_shared<SP>();
    sp->builtBy = 2;
    return sp;
  });
  EXPECT_EQ(builds, 0);  // built at the first lookup, not at registration
  SP& first = services_factory::of<SP>();
  SP& again = services_factory::of<SP>();
  // Both lookups return one object, so the built instance is cached after the first lookup.
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(first.builtBy, 1);
  EXPECT_EQ(builds, 1);
}

TEST_F(ServicesFactoryTest, EachWindowHasItsOwnRegistry) {
  auto made = std::make_shared<SP>();
  services_factory::registerInstance<SP>(made);
  EXPECT_EQ(&services_factory::of<SP>(), made.get());
  {
    // Window 10 starts with its own empty registry; after its scope ends, the fixture's window and
    // its registration are back.
    base::WindowScope other(10);
    EXPECT_FALSE(services_factory::isRegistered<SP>());
  }
  EXPECT_TRUE(services_factory::isRegistered<SP>());
}
