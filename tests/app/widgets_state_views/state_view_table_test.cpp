/*
 * Tests how list and page states choose their views, then the widgets built from those choices.
 * listStateView, pageStateView and loadMoreFooterPlan are pure functions returning a plan: its
 * kind, image, size, text, button and action. Table-driven tests compare these plans per state,
 * scene and language. The remaining tests build SuperListViewWrapper, emptyStateWidget, LoadingBox
 * and LoadingPageWrapper. They check geometry, rendered pixels and that buttons run the right
 * callback.
 */
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <QTest>

#include "app/l10n/i18n.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/state_views/state_views.h"
#include "app/widgets/ui_services/loading_view.h"
#include "foundation/widget_collections/base_button_tap.h"
#include "tests/app/widgets_support/widget_test_support.h"

using namespace widgets;
using bramble::ViewStat;
using widget_collections::LoadStatus;
using widget_collections::SuperListState;
using Action = StateViewPlan::Action;
using Kind = StateViewPlan::Kind;

namespace {

// Expected background of loading boxes and of the wrapper around empty views; both tests compare
// rendered corner pixels against it.
const QColor kGreyBox = QColor::fromRgba(0xFF535353);

class StateViewTest : public widgets_test::WidgetTest {};

// One expected plan per state and scene; the image and text fields are checked only when kind is
// stateView.
struct ListCase {
  SuperListState state;
  ListViewScene scene;
  Kind kind;
  const char* image;  // asset path; empty for none
  // Expected size of the state image, e.g. 158x144 for the default empty view and 44x44 for the
  // icon-only scenes.
  QSizeF imageSize;
  // Expected texts in Chinese and English; the loop picks the one for the active language.
  const char* zh;
  const char* en;
  bool hasButton;
  // What the button does: refresh for the default empty view, retry for error and time-out, none
  // otherwise.
  Action action;
};

}  // namespace

TEST_F(StateViewTest, ListStateAndSceneChooseTheView) {
  const char* error = "assets/image/loading_error.png";
  const char* timeout = "assets/image/loading_timeout.png";
  const char* empty = "assets/image/loading_empty.png";
  const char* icon = "assets/image/ic_empty.svg";
  // A completed list shows its content, so that row leaves its other fields blank.
  const std::vector<ListCase> cases = {
      {SuperListState::COMPLETED, ListViewScene::DEFAULT, Kind::content, "", {}, "", "", false, Action::none},
      {SuperListState::EMPTY_DATA,
       ListViewScene::DEFAULT,
       Kind::stateView,
       empty,
       {158, 144},
       "暂无内容",
       "Nothing here yet",
       true,
       Action::refresh},
      {SuperListState::EMPTY_DATA,
       ListViewScene::CONN_LIST,
       Kind::stateView,
       icon,
       {44, 44},
       "暂无可用的AI引擎",
       "No AI engine yet",
       false,
       Action::none},
      {SuperListState::EMPTY_DATA,
       ListViewScene::PHOTOSHOP_LIST,
       Kind::stateView,
       icon,
       {44, 44},
       "暂无Photoshop配置",
       "No Photoshop configured yet",
       false,
       Action::none},
      // The style grid says "加载超时" when it is empty, in every language.
      {SuperListState::EMPTY_DATA,
       ListViewScene::MORE_STYLE,
       Kind::stateView,
       icon,
       {44, 44},
       "加载超时",
       "加载超时",
       false,
       Action::none},
  };
  // Error and time-out look the same in every scene, so they are added once per scene: 5 rows plus
  // 4 x 2 gives 13.
  std::vector<ListCase> all = cases;
  for (ListViewScene scene :
       {ListViewScene::DEFAULT, ListViewScene::CONN_LIST, ListViewScene::PHOTOSHOP_LIST, ListViewScene::MORE_STYLE}) {
    all.push_back({SuperListState::ERROR,
                   scene,
                   Kind::stateView,
                   error,
                   {159, 190},
                   "出错了，请稍后重试",
                   "Something went wrong, please try again later",
                   true,
                   Action::retry});
    all.push_back({SuperListState::TIMEOUT,
                   scene,
                   Kind::stateView,
                   timeout,
                   {193, 148},
                   "加载超时",
                   "Loading timed out",
                   true,
                   Action::retry});
  }
  // Each of the 13 rows is checked in both languages, 26 checks in all; useLang reloads the texts
  // before the inner loop.
  for (Lang lang : {Lang::zh_CN, Lang::en_US}) {
    useLang(lang);
    for (const auto& c : all) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(c.state) << " " << listViewSceneText(c.scene).toStdString()
                                      << " " << (lang == Lang::zh_CN ? "zh" : "en"));
      // No colour is passed, so the plan falls back to its own background.
      const StateViewPlan plan = listStateView(c.state, {c.scene, std::nullopt});
      EXPECT_EQ(plan.kind, c.kind);
      // The remaining fields only describe a state view.
      if (c.kind != Kind::stateView) continue;
      EXPECT_EQ(plan.imageAsset, c.image);
      EXPECT_EQ(plan.imageSize, c.imageSize);
      EXPECT_EQ(plan.text(), QString::fromUtf8(lang == Lang::zh_CN ? c.zh : c.en));
      EXPECT_EQ(plan.buttonText().has_value(), c.hasButton);
      EXPECT_EQ(plan.action, c.action);
    }
  }
  // The loop ends in en_US, so these default-scene button labels are the English ones.
  EXPECT_EQ(*listStateView(SuperListState::EMPTY_DATA, {}).buttonText(), "Refresh");
  EXPECT_EQ(*listStateView(SuperListState::ERROR, {}).buttonText(), "Reload");
}

TEST_F(StateViewTest, LoadingViewsOfListsAndPages) {
  // A loading list uses a larger dot animation than a loading page: 80 against 30.
  const StateViewPlan list = listStateView(SuperListState::LOADING, {ListViewScene::MORE_STYLE, std::nullopt});
  EXPECT_EQ(list.kind, Kind::loading);
  EXPECT_EQ(list.background, kGreyBox);
  EXPECT_EQ(list.dots, QColor::fromRgba(0xFFFD4965));
  EXPECT_EQ(list.dotsSize, 80);
  // The window's loading overlay passes transparent.
  EXPECT_EQ(listStateView(SuperListState::LOADING, {ListViewScene::DEFAULT, QColor(Qt::transparent)}).background,
            QColor(Qt::transparent));

  // The loading page gets the same grey box as a list, with differently coloured dots.
  const StateViewPlan page = pageStateView(ViewStat::LOADING);
  EXPECT_EQ(page.kind, Kind::loading);
  EXPECT_EQ(page.background, kGreyBox);
  EXPECT_EQ(page.dots, QColor::fromRgba(0xFF39B0FA));
  EXPECT_EQ(page.dotsSize, 30);
  EXPECT_EQ(pageStateView(ViewStat::INITED).kind, Kind::content);
  // The page's error and time-out views show the retry button, which no page has wired to anything.
  for (ViewStat stat : {ViewStat::ERROR, ViewStat::TIMEOUT}) {
    // Each of these plans has a button label but no action.
    const StateViewPlan plan = pageStateView(stat);
    EXPECT_EQ(plan.kind, Kind::stateView);
    EXPECT_TRUE(plan.buttonText());
    EXPECT_EQ(plan.action, Action::none);
  }
}

TEST_F(StateViewTest, LoadMoreFooterByStatus) {
  struct Case {
    // No status at all is treated like idle: an empty footer with no text key.
    std::optional<LoadStatus> status;
    FooterPlan::Kind kind;
    std::optional<l10n::LangKey> key;
  };
  const std::vector<Case> cases = {
      {std::nullopt, FooterPlan::Kind::empty, std::nullopt},
      {LoadStatus::idle, FooterPlan::Kind::empty, std::nullopt},
      {LoadStatus::canLoading, FooterPlan::Kind::text, l10n::LangKey::load_more},
      {LoadStatus::loading, FooterPlan::Kind::loading, l10n::LangKey::loading},
      {LoadStatus::noMore, FooterPlan::Kind::text, l10n::LangKey::load_bottom},
      {LoadStatus::failed, FooterPlan::Kind::retry, l10n::LangKey::load_fail_retry},
  };
  for (const auto& c : cases) {
    // Each status maps to a footer kind and, except for the empty footers, a text key.
    const FooterPlan plan = loadMoreFooterPlan(c.status);
    EXPECT_EQ(plan.kind, c.kind);
    EXPECT_EQ(plan.textKey, c.key);
  }
}

TEST_F(StateViewTest, ListWrapperButtonsRunTheirCallbacks) {
  struct Case {
    const char* name;
    SuperListState state;
    ListViewScene scene;
    int refreshes;
    int retries;
  };
  const std::vector<Case> cases = {
      {"empty default refreshes", SuperListState::EMPTY_DATA, ListViewScene::DEFAULT, 1, 0},
      {"error retries", SuperListState::ERROR, ListViewScene::CONN_LIST, 0, 1},
      {"time-out retries", SuperListState::TIMEOUT, ListViewScene::MORE_STYLE, 0, 1},
  };
  QDateTime now = QDateTime::currentDateTime();
  // A controlled clock for the tap debounce; each case moves it on 5 seconds, so one case's tap is
  // never taken for a repeat of the last.
  widget_collections::base_button_tap::setClock([&] { return now; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    now = now.addSecs(5);
    int refreshes = 0;
    int retries = 0;
    auto* content = new QWidget();
    SuperListViewWrapper wrapper(
        c.state, content, [&] { ++refreshes; }, [&] { ++retries; }, {c.scene, std::nullopt});
    wrapper.resize(330, 600);
    wrapper.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wrapper));
    // While a state view is showing, the content widget stays hidden.
    EXPECT_FALSE(content->isVisible());
    auto* view = qobject_cast<EmptyStateView*>(wrapper.stateView());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->button(), nullptr);
    widgets_test::tap(view->button());
    // The default empty view refreshes; error and time-out retry, whatever the scene.
    EXPECT_EQ(refreshes, c.refreshes);
    EXPECT_EQ(retries, c.retries);
  }
}

TEST_F(StateViewTest, EmptyViewsWithoutAButtonAndTheirLook) {
  for (ListViewScene scene : {ListViewScene::CONN_LIST, ListViewScene::PHOTOSHOP_LIST, ListViewScene::MORE_STYLE}) {
    // No content and no callbacks are needed when the view has no button.
    SuperListViewWrapper wrapper(SuperListState::EMPTY_DATA, nullptr, {}, {}, {scene, std::nullopt});
    wrapper.resize(330, 400);
    auto* view = qobject_cast<EmptyStateView*>(wrapper.stateView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->button(), nullptr);
    auto* image = qobject_cast<AssetImage*>(view->image());
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->isLoaded());
    EXPECT_EQ(image->size(), QSize(44, 44));
    const QImage picture = widgets_test::render(&wrapper);
    // A corner pixel shows the grey box behind the image and text.
    EXPECT_TRUE(widgets_test::pixelNear(picture, {3, 3}, kGreyBox));
    // Image, then 20 below it the text.
    EXPECT_EQ(view->label()->geometry().top() - image->geometry().bottom() - 1, 20);
    EXPECT_EQ(view->label()->style().color, QColor(Qt::white));
    EXPECT_EQ(view->label()->style().fontSize, 16);
  }
}

TEST_F(StateViewTest, StateButtonLook) {
  auto* view = emptyStateWidget(new QWidget(), "x", QString("重新加载"), {});
  // Owns the view for the test's duration and deletes it at the end.
  std::unique_ptr<QWidget> owner(view);
  view->resize(330, 600);
  widgets_test::render(view);
  ASSERT_NE(view->button(), nullptr);
  EXPECT_EQ(view->button()->size(), QSize(220, 72));
  // 40 empty rows between the text and the button.
  EXPECT_EQ(view->button()->geometry().top() - view->label()->geometry().bottom() - 1, 40);
  // A tap without a callback does nothing, and nothing breaks.
  widgets_test::tap(view->button());
}

TEST_F(StateViewTest, LoadingBoxBackgroundAndDots) {
  // An empty style has no colour, so the box paints kGreyBox.
  SuperListViewWrapper noColour(SuperListState::LOADING, nullptr, {}, {}, {});
  auto* box = qobject_cast<LoadingBox*>(noColour.stateView());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->background(), kGreyBox);
  // The dot colour is compared as a raw ARGB value.
  EXPECT_EQ(box->dots()->color(), 0xFFFD4965);
  EXPECT_EQ(box->dots()->size(), QSize(80, 80));
  noColour.resize(200, 200);
  EXPECT_TRUE(widgets_test::pixelNear(widgets_test::render(&noColour), {2, 2}, kGreyBox));

  // A colour in the style replaces the grey box, so the corner renders fully transparent.
  SuperListViewWrapper clear(SuperListState::LOADING, nullptr, {}, {}, {ListViewScene::DEFAULT, Qt::transparent});
  clear.resize(200, 200);
  EXPECT_TRUE(widgets_test::pixelNear(widgets_test::render(&clear), {2, 2}, Qt::transparent));
}

TEST_F(StateViewTest, PageWrapperKeepsItsPageAcrossStatuses) {
  auto* page = new QWidget();
  // Starts in LOADING, so the page is hidden behind a loading box.
  LoadingPageWrapper wrapper(ViewStat::LOADING, page);
  wrapper.resize(300, 300);
  wrapper.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&wrapper));
  EXPECT_FALSE(page->isVisible());
  EXPECT_NE(qobject_cast<LoadingBox*>(wrapper.stateView()), nullptr);
  // INITED shows the page itself.
  wrapper.setViewStat(ViewStat::INITED);
  EXPECT_TRUE(wrapper.isShowingContent());
  EXPECT_TRUE(page->isVisible());
  wrapper.setViewStat(ViewStat::TIMEOUT);
  EXPECT_NE(qobject_cast<EmptyStateView*>(wrapper.stateView()), nullptr);
  // Switching through statuses keeps the same page as content.
  EXPECT_EQ(wrapper.content(), page);
}
