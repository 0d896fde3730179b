/*
 * Tests the header-and-footer staggered list against a fake HTTP server. NameList fetches "/items"
 * through NetXHttpClient and turns the {"list": [...]} answer into strings. It draws each string
 * as a 30 px label and records every state handed to childBuilder. The fixture starts the server
 * before each test, and showAndSettle shows a list and waits for it to leave LOADING. The tests
 * cover the empty view of each scene, retry after a server error, the grid's rows, and the pure
 * placement function.
 */
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QLabel>
#include <QTest>

#include "app/widgets/state_views/header_and_footer_staggered_list_view.h"
#include "foundation/base/async.h"
#include "foundation/netx_wrapper/netx_abs_request.h"
#include "foundation/netx_wrapper/netx_http_client.h"
#include "foundation/widget_collections/base_button_tap.h"
#include "testing/fake_http/fake_http_server.h"
#include "tests/app/widgets_support/widget_test_support.h"

using namespace widgets;
using fake_http::FakeHttpServer;
using fake_http::FakeReply;
using widget_collections::SuperListState;

namespace {

class ItemsRequest : public netx_wrapper::NetXAbsRequest {
 public:
  // Marked absolute so the full server URL given as the path is used as is.
  explicit ItemsRequest(QString address) : address_(std::move(address)) { isAbsoluteUrl = true; }
  netx_wrapper::HttpMethod httpMethod() const override { return netx_wrapper::HttpMethod::GET; }
  QString path() const override { return address_; }

 private:
  QString address_;
};

// On any failed response, data is empty and the task yields a default Json.
QCoro::Task<Json> fetchItems(QString address) {
  netx_wrapper::NetXHttpClient client;
  const auto response = co_await client.send<Json>(std::make_shared<ItemsRequest>(address));
  co_return response.data.value_or(Json());
}

// A list of names served as {"list": [...]} by "/items", drawn as cells of a fixed height.
class NameList : public HeaderAndFooterStaggeredListView<NameList, Json, QString> {
 public:
  // The column count and scene are fixed per instance, so each case builds its own list.
  NameList(QString url, int columns, ListViewScene scene) : url_(std::move(url)), columns_(columns), scene_(scene) {}

  int crossAxisCount() const override { return columns_; }
  ListViewScene listViewScene() const override { return scene_; }
  // Every state passed to childBuilder, in call order; tests clear it before the step they watch.
  std::vector<SuperListState> drawn;

 protected:
  void viewInit() override {}
  // The page index is ignored, so every page, including a retried one, asks for the same "/items".
  QCoro::Task<Json> getItemData(int) override { return fetchItems(url_ + "/items"); }
  std::vector<QString> dataSource(const Json& answer) override {
    std::vector<QString> names;
    for (const auto& name : answer.at("list")) names.push_back(QString::fromStdString(name.get<std::string>()));
    return names;
  }
  QWidget* childItemBuilder(QWidget*, int index) override {
    // Cells are read back from the controller's item list by index; the fixed 30 px height is what
    // the row arithmetic of GridHasAHeaderCellAndItsColumns relies on.
    auto* cell = new QLabel(controller->itemList.at(static_cast<size_t>(index)));
    cell->setFixedHeight(30);
    return cell;
  }
  QWidget* childBuilder(SuperListState state) override {
    drawn.push_back(state);
    // Records, then defers to the base, so the real state view is still built.
    return HeaderAndFooterStaggeredListView::childBuilder(state);
  }

 private:
  QString url_;
  int columns_;
  ListViewScene scene_;
};

class StaggeredListTest : public widgets_test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // Started after the base setup, so each test has a running server before it adds routes.
    server.start();
  }

  // names(3) gives {"list": ["item 0", "item 1", "item 2"]}; names(0) gives an empty list, which
  // the list treats as empty data.
  static Json names(int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) list.push_back("item " + std::to_string(i));
    return Json{{"list", list}};
  }

  static SuperListViewWrapper* body(NameList& list) {
    // Null until the refresher exists; the cast also yields null if its content is not a list
    // wrapper.
    return list.refresher() ? qobject_cast<SuperListViewWrapper*>(list.refresher()->content()) : nullptr;
  }

  void showAndSettle(NameList& list) {
    list.resize(700, 500);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Any state other than LOADING counts as settled, whether it is completed, empty or an error.
    ASSERT_TRUE(base::processEventsUntil([&] { return list.controller->state != SuperListState::LOADING; }));
  }

  FakeHttpServer server;
};

}  // namespace

TEST_F(StaggeredListTest, AnEmptyFirstPageShowsTheEmptyViewOfTheListsScene) {
  // One route serves every case below with an empty list.
  server.route("GET", "/items", FakeReply::json(names(0)));
  struct Case {
    ListViewScene scene;
    bool hasButton;
  };
  // Only the DEFAULT scene gets a button on its empty view; the other three have none.
  for (const Case& c : {Case{ListViewScene::CONN_LIST, false}, Case{ListViewScene::PHOTOSHOP_LIST, false},
                        Case{ListViewScene::MORE_STYLE, false}, Case{ListViewScene::DEFAULT, true}}) {
    SCOPED_TRACE(listViewSceneText(c.scene).toStdString());
    NameList list(server.url(), 2, c.scene);
    showAndSettle(list);
    EXPECT_EQ(list.controller->state, SuperListState::EMPTY_DATA);
    SuperListViewWrapper* wrapper = body(list);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->style().scene, c.scene);
    // No colour was passed in, so the wrapper's style keeps it unset.
    EXPECT_FALSE(wrapper->style().color.has_value());
    auto* view = qobject_cast<EmptyStateView*>(wrapper->stateView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->button() != nullptr, c.hasButton);
  }
}

TEST_F(StaggeredListTest, RetryAfterAnErrorReloadsPageOneThroughTheLoadingView) {
  // A 500 reply drives the first load to ERROR, whose view has a retry button.
  server.route("GET", "/items", FakeReply::text("down", 500));
  NameList list(server.url(), 1, ListViewScene::CONN_LIST);
  showAndSettle(list);
  ASSERT_EQ(list.controller->state, SuperListState::ERROR);
  auto* view = qobject_cast<EmptyStateView*>(body(list)->stateView());
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->button(), nullptr);

  // The 100 ms delay keeps the reload pending long enough to see the LOADING state right after the
  // tap.
  server.route("GET", "/items", FakeReply::json(names(3)).after(100));
  list.drawn.clear();
  widgets_test::tap(view->button());
  // The tap alone switches the state, before any reply arrives.
  EXPECT_EQ(list.controller->state, SuperListState::LOADING);
  EXPECT_NE(qobject_cast<LoadingBox*>(body(list)->stateView()), nullptr);
  ASSERT_TRUE(base::processEventsUntil([&] { return list.controller->state == SuperListState::COMPLETED; }));
  // Exactly one loading view and then the content: the retry passes through no other state.
  EXPECT_EQ(list.drawn, (std::vector<SuperListState>{SuperListState::LOADING, SuperListState::COMPLETED}));
  // Two requests: the failed first load and the retry.
  EXPECT_EQ(server.requestsTo("/items").size(), 2);
  EXPECT_TRUE(body(list)->isShowingContent());
}

TEST_F(StaggeredListTest, GridHasAHeaderCellAndItsColumns) {
  struct Case {
    const char* name;
    int columns;
    int items;
  };
  // Each case is a column count and an item count; the list also adds a header cell.
  for (const Case& c : {Case{"style grid", 7, 9}, Case{"hotkeys", 1, 3}, Case{"engines", 2, 5}}) {
    SCOPED_TRACE(c.name);
    server.route("GET", "/items", FakeReply::json(names(c.items)));
    NameList list(server.url(), c.columns, ListViewScene::CONN_LIST);
    showAndSettle(list);
    auto* grid = qobject_cast<StaggeredGridView*>(body(list)->content());
    ASSERT_NE(grid, nullptr);
    // The header is cell 0, so the items are cells 1 to items.
    ASSERT_EQ(grid->cellCount(), c.items + 1);
    // Forces the layout to place the cells now, so the geometry read below is final.
    grid->widget()->layout()->activate();
    // The header spans the row; then `columns` items share each row.
    EXPECT_EQ(grid->cellAt(0)->width(), grid->widget()->width());
    const int firstRowTop = grid->cellAt(1)->y();
    int inFirstRow = 0;
    for (int i = 1; i < grid->cellCount(); ++i) inFirstRow += grid->cellAt(i)->y() == firstRowTop ? 1 : 0;
    // A row holds at most `columns` items, e.g. 7 columns and 9 items put 7 in the first row; 1
    // column and 3 items put 1.
    EXPECT_EQ(inFirstRow, std::min(c.columns, c.items));
    // The last item is cell `items`, (items - 1) / columns full rows below the first, e.g. 5 items
    // in 2 columns give 2 rows, 60 px lower.
    EXPECT_EQ(grid->cellAt(c.items)->y(), firstRowTop + 30 * ((c.items - 1) / c.columns));
  }
}

TEST_F(StaggeredListTest, PlacementPutsEachCellUnderTheShortestColumn) {
  // A full-width header, then cells of uneven heights in two columns of 50.
  const auto cells = staggeredPlacement(2, 100, {2, 1, 1, 1, 1}, {10, 40, 20, 30, 5});
  const std::vector<QRect> expected = {
      QRect(0, 0, 100, 10), QRect(0, 10, 50, 40), QRect(50, 10, 50, 20), QRect(50, 30, 50, 30), QRect(0, 50, 50, 5),
  };
  EXPECT_EQ(cells, expected);
}
