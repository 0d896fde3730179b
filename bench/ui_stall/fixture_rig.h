#pragma once

#include <gtest/gtest.h>

#include "bench/ui_stall/action.h"

namespace ui_stall {

// A window as its tests build it in-process (the fixtures of tests/app), used here outside a test run:
// the fixture's set-up brings up the window's scope and its stand-in peers, its tear-down ends them.
// A failed set-up step is reported by gtest on stderr and makes the row say the rig failed.
template <class Fixture>
class Rig : public Fixture {
 public:
  ~Rig() override {
    if (opened_) this->TearDown();
  }
  bool open() {
    opened_ = true;
    this->SetUp();
    return !::testing::Test::HasFatalFailure();
  }
  static Outcome failed() { return {0, QStringLiteral("the window's rig did not start")}; }
  void TestBody() override {}

 private:
  bool opened_ = false;
};

}  // namespace ui_stall
