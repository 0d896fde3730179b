/*
 * Sets up and reads back the style panel tests' surroundings. SetUp runs the base fixture first,
 * saves the build config, starts the account service and points the config at it, then subscribes
 * to tab-change and chosen-style global events, appending each to a vector the tests inspect.
 * TearDown undoes this: it cancels both subscriptions, restores the saved config and stops the
 * account service before the base teardown. Tests stage answers with setCategories and setStyles,
 * open a panel with openPanel, and check the style-list requests with requestedCategoryIds.
 */
#include "tests/app/tool_windows/art_merge/panel_fixture.h"

#include "app/global/constants.h"
#include "app/manager/art_style_manager.h"
#include "app/widgets/image_loader/image_loader_x.h"

namespace art_merge_test {

void PanelFixture::SetUp() {
  SdAdvanceFixture::SetUp();
  // Stops here if the base fixture failed, so nothing below runs over a half-built base.
  if (HasFatalFailure()) return;
  widgets::registerImageLoaderX();
  // Taken before the account service rewrites the config, so TearDown can put back the whole
  // original.
  savedConfig_ = BuildConfig::get();
  account_.start();
  account_.pointBuildConfigHere();
  // Chosen style image paths are built on this base, as the grid-choice test's expected path
  // shows.
  BuildConfig::mutableForTests().styleImageBase = QStringLiteral("https://pics.example");
  tabSubscription_ = event_wrapper::registerGlobalEvent<ChangeIndexCurrentTabState>(
      [this](const ChangeIndexCurrentTabState& e) { tabEvents_.push_back(e); });
  chosenSubscription_ = event_wrapper::registerGlobalEvent<ChangeMoreStylePic>(
      [this](const ChangeMoreStylePic& e) { chosenStyles_.push_back(e); });
}

void PanelFixture::TearDown() {
  toolScope_->makeCurrent();
  tabSubscription_.cancel();
  chosenSubscription_.cancel();
  // Restores the copy taken in SetUp, undoing both pointBuildConfigHere and the image base
  // override.
  BuildConfig::mutableForTests() = savedConfig_;
  account_.stop();
  SdAdvanceFixture::TearDown();
}

std::unique_ptr<art_merge::MoreStyleBloc> PanelFixture::openPanel() {
  auto bloc =
      std::make_unique<art_merge::MoreStyleBloc>(router_wrapper::RouteSettings{QStringLiteral("ART_MERGE"), nullptr});
  bloc->add(art_merge::MoreStyleInitEvent{});
  // EXPECT rather than ASSERT: on timeout the failure is recorded but the bloc is still returned.
  EXPECT_TRUE(base::processEventsUntil([&] { return bloc->state()->viewStat == bramble::ViewStat::INITED; }, kWaitMs));
  settle();
  return bloc;
}

void PanelFixture::setCategories(const std::vector<std::pair<std::string, int>>& categories) {
  Json list = Json::array();
  for (const auto& [name, id] : categories) list.push_back(Json{{"name", name}, {"id", id}});
  provider_->mixStyles_ = list;
}

void PanelFixture::setStyles(int count, Json extraData) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i) {
    // Ids start at 100, so with count 5 the styles are s0.png to s4.png with ids 100 to 104.
    list.push_back(Json{
        {"img", "s" + std::to_string(i) + ".png"}, {"res_version", 3}, {"id", 100 + i}, {"extra_data", extraData}});
  }
  // One answer for the style-list path, so every category's request gets the same list whatever
  // its id.
  account_.setData(QString::fromLatin1(ApiPath::mixStyleList), Json{{"list", list}});
}

QStringList PanelFixture::requestedCategoryIds() const {
  QStringList ids;
  for (const auto& request : account_.requestsTo(QString::fromLatin1(ApiPath::mixStyleList))) {
    for (const auto& [key, value] : fake_account_service::FakeAccountService::decodeForm(request.body)) {
      // Only the "tid" field is kept; a request whose form says tid=37 contributes "37".
      if (key == QStringLiteral("tid")) ids << value;
    }
  }
  return ids;
}

}  // namespace art_merge_test
