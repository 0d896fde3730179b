#pragma once

#include <memory>
#include <vector>

#include "app/event/global_events.h"
#include "app/global/build_config.h"
#include "app/tool_windows/art_merge/style_panel/more_style_bloc.h"
#include "testing/fake_account_service/fake_account_service.h"
#include "tests/app/tool_windows/sd_advance/sd_advance_fixture.h"

namespace art_merge_test {

using sd_advance_test::kChanged;
using sd_advance_test::kWaitMs;

// The style panel as the style-fusion window's process has it: the main window's event server over
// gRPC (whose category list the test sets), the account service stand-in that serves each
// category's styles, the stand-in WebUI behind the current engine with its settings file in a
// temporary user folder, and the hub's end of the window's socket, where "advanced_changed" arrives.
class PanelFixture : public sd_advance_test::SdAdvanceFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A panel bloc, initialised; its state carries the categories and the first category's styles.
  std::unique_ptr<art_merge::MoreStyleBloc> openPanel();
  // The categories the main window answers with, as {name, id}.
  void setCategories(const std::vector<std::pair<std::string, int>>& categories);
  // The styles every category answers with: `count` pictures "s<i>.png", version 3, ids 100+i.
  void setStyles(int count, Json extraData = Json{{"weight", 0.8}});
  // The category ids ("tid") of the style-list requests so far, in order.
  QStringList requestedCategoryIds() const;

  fake_account_service::FakeAccountService account_;
  BuildConfig savedConfig_;
  std::vector<ChangeIndexCurrentTabState> tabEvents_;
  std::vector<ChangeMoreStylePic> chosenStyles_;
  event_wrapper::Subscription tabSubscription_;
  event_wrapper::Subscription chosenSubscription_;
};

}  // namespace art_merge_test
