#include <map>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>
#include <QCoroSignal>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrlQuery>

#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/console_storage.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/netx_wrapper/netx_abs_request.h"
#include "foundation/netx_wrapper/netx_http_client.h"
#include "foundation/widget_collections/super_list_view_x.h"
#include "testing/fake_http/fake_http_server.h"

using namespace widget_collections;
using fake_http::FakeHttpServer;
using fake_http::FakeReply;

namespace {

// Holds a page's answer back until the test lets it through, so the order in which loads finish
// is the test's choice rather than the network's.
class Gate : public QObject {
  Q_OBJECT
 public:
  void open() {
    isOpen = true;
    emit opened();
  }
  bool isOpen = false;
  bool passed = false;
 signals:
  void opened();
};

class PageRequest : public netx_wrapper::NetXAbsRequest {
 public:
  explicit PageRequest(QString address) : address_(std::move(address)) { isAbsoluteUrl = true; }
  netx_wrapper::HttpMethod httpMethod() const override { return netx_wrapper::HttpMethod::GET; }
  QString path() const override { return address_; }

 private:
  QString address_;
};

// Free, so that nothing of a list that dies meanwhile is touched after the awaits.
QCoro::Task<Json> fetchNumberPage(QString address, int receiveTimeoutMs, std::shared_ptr<Gate> gate) {
  auto request = std::make_shared<PageRequest>(address);
  request->receiveTimeoutMs = receiveTimeoutMs;
  netx_wrapper::NetXHttpClient client;
  const auto response = co_await client.send<Json>(request);
  if (gate && !gate->isOpen) co_await qCoro(gate.get(), &Gate::opened);
  if (gate) gate->passed = true;
  co_return response.data.value_or(Json());
}

// A list of numbers served as {"list": [...]} by "/page?n=<page>".
class NumberList : public SuperListViewX<NumberList, Json, int> {
 public:
  NumberList(QString baseUrl, std::shared_ptr<SuperListController<int>> controller = nullptr)
      : SuperListViewX(std::move(controller)), baseUrl_(std::move(baseUrl)) {}

  std::vector<SuperListState> drawnStates;
  int viewInitCalls = 0;
  bool controllersReadyAtInit = false;
  int drawsBeforeInit = -1;
  int receiveTimeoutMs = 5000;
  std::vector<std::shared_ptr<Gate>> gates;  // one per fetch, in order; none left means no gate

 protected:
  void viewInit() override {
    ++viewInitCalls;
    controllersReadyAtInit = controller->refreshController && controller->scrollController;
    drawsBeforeInit = static_cast<int>(drawnStates.size());
  }
  QCoro::Task<Json> getItemData(int page) override {
    std::shared_ptr<Gate> gate;
    if (!gates.empty()) {
      gate = gates.front();
      gates.erase(gates.begin());
    }
    return fetchNumberPage(QStringLiteral("%1/page?n=%2").arg(baseUrl_).arg(page), receiveTimeoutMs, gate);
  }
  std::vector<int> dataSource(const Json& answer) override {
    if (!answer.is_object() || !answer.contains("list")) throw std::runtime_error("page answer without a list");
    return answer.at("list").get<std::vector<int>>();
  }
  QWidget* childBuilder(SuperListState state) override {
    drawnStates.push_back(state);
    auto* body = new QLabel(QString::number(static_cast<int>(state)));
    body->setObjectName(QStringLiteral("body%1").arg(drawnStates.size()));
    return body;
  }
  QWidget* pullRefreshHeader(QWidget*) override { return new QLabel(QStringLiteral("header")); }
  QWidget* loadMoreFooter(QWidget*, std::optional<LoadStatus>) override { return new QLabel(QStringLiteral("footer")); }

 private:
  QString baseUrl_;
};

class SuperListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogX::setPlatformOutput(false);
    server.start();
  }

  // Page n answers pages[n]; a page not listed answers an empty list.
  void servePages(std::map<int, Json> pages) {
    server.route("GET", "/page", [pages](const fake_http::RecordedRequest& request) {
      const int page = request.query.queryItemValue("n").toInt();
      const auto found = pages.find(page);
      return FakeReply::json(found == pages.end() ? Json{{"list", Json::array()}} : found->second);
    });
  }
  static Json numbers(std::vector<int> values) { return Json{{"list", values}}; }

  std::vector<int> requestedPages() const {
    std::vector<int> pages;
    for (const auto& request : server.requestsTo("/page")) pages.push_back(request.query.queryItemValue("n").toInt());
    return pages;
  }

  // Shows the list, which starts its first load, and waits for that load to end.
  void startAndSettle(NumberList& list) {
    list.resize(200, 200);
    list.show();
    ASSERT_TRUE(base::processEventsUntil([&] { return list.controller->state != SuperListState::LOADING; }));
  }

  base::WindowScope scope;
  FakeHttpServer server;
};

struct FirstPageCase {
  const char* name;
  std::function<void(FakeHttpServer&)> serve;
  int receiveTimeoutMs;
  SuperListState expected;
  std::vector<int> items;
  RefreshStatus header;
};

}  // namespace

TEST_F(SuperListTest, FirstLoadShowsLoadingThenTheOutcomeOfPageOne) {
  const std::vector<FirstPageCase> cases = {
      {"items",
       [](FakeHttpServer& s) {
         s.route("GET", "/page", FakeReply::json(numbers({4, 5, 6})));
       },
       5000,
       SuperListState::COMPLETED,
       {4, 5, 6},
       RefreshStatus::completed},
      {"no items",
       [](FakeHttpServer& s) { s.route("GET", "/page", FakeReply::json(numbers({}))); },
       5000,
       SuperListState::EMPTY_DATA,
       {},
       RefreshStatus::completed},
      {"server error",
       [](FakeHttpServer& s) { s.route("GET", "/page", FakeReply::text("down", 500)); },
       5000,
       SuperListState::ERROR,
       {},
       RefreshStatus::failed},
      {"time-out",
       [](FakeHttpServer& s) { s.route("GET", "/page", FakeReply::stall()); },
       300,
       SuperListState::TIMEOUT,
       {},
       RefreshStatus::failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRoutes();
    server.clearRequests();
    c.serve(server);
    NumberList list(server.url());
    list.receiveTimeoutMs = c.receiveTimeoutMs;
    list.resize(200, 200);
    list.show();

    // The loading body is up before the answer comes.
    ASSERT_EQ(list.drawnStates, std::vector<SuperListState>{SuperListState::LOADING});
    ASSERT_TRUE(base::processEventsUntil([&] { return list.controller->state != SuperListState::LOADING; }, 8000));

    EXPECT_EQ(list.controller->state, c.expected);
    EXPECT_EQ(list.controller->itemList, c.items);
    EXPECT_EQ(list.controller->page, 1);
    EXPECT_EQ(list.drawnStates, (std::vector<SuperListState>{SuperListState::LOADING, c.expected}));
    EXPECT_EQ(requestedPages(), std::vector<int>{1});
    EXPECT_EQ(list.viewInitCalls, 1);
    EXPECT_TRUE(list.controllersReadyAtInit);
    EXPECT_EQ(list.drawsBeforeInit, 0);
    EXPECT_EQ(list.controller->refreshController->headerStatus(), c.header);
    // The newest body is the one on show; the refresher never shows its header or footer.
    ASSERT_NE(list.refresher(), nullptr);
    EXPECT_EQ(list.refresher()->content()->objectName(), "body2");
    EXPECT_TRUE(list.refresher()->content()->isVisible());
    EXPECT_FALSE(list.refresher()->header()->isVisible());
    EXPECT_FALSE(list.refresher()->footer()->isVisible());
  }
}

TEST_F(SuperListTest, ListsAreMadeWithEveryPullingGestureOff) {
  const auto options = SuperListViewBase::refresherOptions();
  EXPECT_FALSE(options.enablePullDown);
  EXPECT_FALSE(options.enablePullUp);
  EXPECT_FALSE(options.enableTwoLevel);
  EXPECT_EQ(options.headerHeight, 60);
  EXPECT_EQ(options.headerCompleteDurationMs, 600);
  EXPECT_EQ(options.footerHeight, 60);
}

TEST_F(SuperListTest, LoadingMoreAppendsPagesUntilAnEmptyOne) {
  servePages({{1, numbers({1, 2})}, {2, numbers({3})}});
  NumberList list(server.url());
  startAndSettle(list);
  list.drawnStates.clear();

  base::runToCompletion(list.onLoading());
  EXPECT_EQ(list.controller->itemList, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list.controller->page, 2);
  EXPECT_EQ(list.controller->refreshController->footerStatus(), LoadStatus::idle);

  base::runToCompletion(list.onLoading());
  EXPECT_EQ(list.controller->itemList, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list.controller->page, 2);  // an empty page is not counted
  EXPECT_EQ(list.controller->refreshController->footerStatus(), LoadStatus::noMore);

  EXPECT_EQ(requestedPages(), (std::vector<int>{1, 2, 3}));
  // Loading more never goes back through the loading body.
  EXPECT_EQ(list.drawnStates, (std::vector<SuperListState>{SuperListState::COMPLETED, SuperListState::COMPLETED}));

  // A refresh starts from page 1 again and replaces what was appended.
  base::runToCompletion(list.onRefresh());
  EXPECT_EQ(list.controller->itemList, (std::vector<int>{1, 2}));
  EXPECT_EQ(list.controller->page, 1);
}

TEST_F(SuperListTest, AFailedLoadMoreKeepsItemsStateAndPage) {
  servePages({{1, numbers({1, 2})}});
  server.route("GET", "/page", [](const fake_http::RecordedRequest& request) {
    return request.query.queryItemValue("n") == "1" ? FakeReply::json(numbers({1, 2})) : FakeReply::text("no", 500);
  });
  NumberList list(server.url());
  startAndSettle(list);

  base::runToCompletion(list.onLoading());

  EXPECT_EQ(list.controller->refreshController->footerStatus(), LoadStatus::failed);
  EXPECT_EQ(list.controller->state, SuperListState::COMPLETED);
  EXPECT_EQ(list.controller->itemList, (std::vector<int>{1, 2}));
  EXPECT_EQ(list.controller->page, 1);
}

TEST_F(SuperListTest, FailuresOtherThanHttpOnesShowTheErrorStateAndAreLogged) {
  log_wrapper::ConsoleStorage::shared().enabled = true;
  // The answer is JSON but has no list: reading its items fails outside the HTTP layer.
  server.route("GET", "/page", FakeReply::json(Json{{"rows", Json::array()}}));
  NumberList list(server.url());
  list.resize(200, 200);
  list.show();

  ASSERT_TRUE(base::processEventsUntil([&] { return list.controller->state != SuperListState::LOADING; }));
  EXPECT_EQ(list.controller->state, SuperListState::ERROR);
  EXPECT_TRUE(list.controller->itemList.empty());
  EXPECT_EQ(list.drawnStates, (std::vector<SuperListState>{SuperListState::LOADING, SuperListState::ERROR}));
  EXPECT_EQ(list.controller->refreshController->headerStatus(), RefreshStatus::failed);
  bool logged = false;
  for (const auto& item : log_wrapper::ConsoleStorage::shared().logs()) {
    logged =
        logged || (item.type == log_wrapper::LogItemType::error && item.message.contains("page answer without a list"));
  }
  EXPECT_TRUE(logged);

  // A quiet reload that fails the same way ends in ERROR too, and the caller sees no exception.
  server.route("GET", "/page", FakeReply::json(numbers({1})));
  base::runToCompletion(list.loadData());
  ASSERT_EQ(list.controller->state, SuperListState::COMPLETED);
  server.route("GET", "/page", FakeReply::text("not json at all", 200, "text/html"));
  EXPECT_NO_THROW(base::runToCompletion(list.controller->resetData()));
  EXPECT_EQ(list.controller->state, SuperListState::ERROR);
}

TEST_F(SuperListTest, ControllerResetWithoutAListOnlyRewindsThePage) {
  auto controller = std::make_shared<SuperListController<int>>();
  controller->page = 3;
  controller->state = SuperListState::COMPLETED;
  controller->itemList = {9};

  base::runToCompletion(controller->resetData());

  EXPECT_EQ(controller->page, 1);
  EXPECT_EQ(controller->state, SuperListState::COMPLETED);
  EXPECT_EQ(controller->itemList, std::vector<int>{9});
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SuperListTest, ControllerResetReloadsPageOneWithoutTheLoadingBody) {
  auto controller = std::make_shared<SuperListController<int>>();
  servePages({{1, numbers({1, 2})}, {2, numbers({3})}});
  NumberList list(server.url(), controller);
  ASSERT_EQ(controller->list, &list);
  startAndSettle(list);
  base::runToCompletion(list.onLoading());
  ASSERT_EQ(controller->page, 2);

  struct Step {
    const char* name;
    FakeReply reply;
    SuperListState state;
    std::vector<int> items;
  };
  const std::vector<Step> steps = {
      {"new items", FakeReply::json(numbers({7})), SuperListState::COMPLETED, {7}},
      {"emptied", FakeReply::json(numbers({})), SuperListState::EMPTY_DATA, {}},
      {"server error", FakeReply::text("down", 500), SuperListState::ERROR, {}},
      {"recovered", FakeReply::json(numbers({8, 9})), SuperListState::COMPLETED, {8, 9}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    server.route("GET", "/page", step.reply);
    server.clearRequests();
    list.drawnStates.clear();

    base::runToCompletion(controller->resetData());

    EXPECT_EQ(requestedPages(), std::vector<int>{1});
    EXPECT_EQ(controller->page, 1);
    EXPECT_EQ(controller->state, step.state);
    EXPECT_EQ(controller->itemList, step.items);
    EXPECT_EQ(list.drawnStates, std::vector<SuperListState>{step.state});
  }
  // A quiet reload reports to the footer only, so the header still shows the last failure.
  EXPECT_EQ(controller->refreshController->footerStatus(), LoadStatus::idle);
  EXPECT_EQ(controller->refreshController->headerStatus(), RefreshStatus::failed);
}

TEST_F(SuperListTest, ATimedOutResetShowsTheTimeOutState) {
  servePages({{1, numbers({1})}});
  NumberList list(server.url());
  startAndSettle(list);
  server.route("GET", "/page", FakeReply::stall());
  list.receiveTimeoutMs = 300;

  base::runToCompletion(list.controller->resetData());

  EXPECT_EQ(list.controller->state, SuperListState::TIMEOUT);
  EXPECT_EQ(list.controller->itemList, std::vector<int>{1});
}

TEST_F(SuperListTest, ALoadEndingAfterTheListIsGoneChangesNothing) {
  servePages({{1, numbers({1, 2})}});
  auto controller = std::make_shared<SuperListController<int>>();
  auto gate = std::make_shared<Gate>();
  auto* list = new NumberList(server.url(), controller);
  list->gates = {gate};
  list->show();
  ASSERT_TRUE(server.waitForRequests(1));
  ASSERT_NE(controller->refreshController, nullptr);

  delete list;
  EXPECT_EQ(controller->list, nullptr);
  EXPECT_EQ(controller->refreshController, nullptr);

  gate->open();
  ASSERT_TRUE(base::processEventsUntil([&] { return gate->passed; }));
  EXPECT_EQ(controller->state, SuperListState::LOADING);
  EXPECT_TRUE(controller->itemList.empty());
  // With no list the controller's reset is back to a rewind.
  base::runToCompletion(controller->resetData());
  EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(SuperListTest, OfOverlappingLoadsTheNewestDecidesHoweverTheyFinish) {
  // Each fetch is answered by the route in place when it arrives, so every load knows its data.
  struct Case {
    const char* name;
    bool firstIsQuiet;  // a controller reset rather than a load through LOADING
    bool secondIsQuiet;
  };
  const std::vector<Case> cases = {
      {"two loads", false, false},
      {"a load, then a reset (a quick category switch)", false, true},
      {"two resets", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int served = 0;
    server.route("GET", "/page", [&served](const fake_http::RecordedRequest&) {
      return FakeReply::json(++served == 1 ? numbers({1}) : numbers({2, 2}));
    });
    auto first = std::make_shared<Gate>();
    auto second = std::make_shared<Gate>();
    NumberList list(server.url());
    list.gates = {first, second};
    auto start = [&](bool quiet) { return quiet ? list.controller->resetData() : list.loadData(); };

    auto firstLoad = start(c.firstIsQuiet);
    auto secondLoad = start(c.secondIsQuiet);
    second->open();
    base::runToCompletion(std::move(secondLoad));
    EXPECT_EQ(list.controller->itemList, (std::vector<int>{2, 2}));
    // The older load's answer comes last and is dropped.
    first->open();
    base::runToCompletion(std::move(firstLoad));
    EXPECT_EQ(list.controller->itemList, (std::vector<int>{2, 2}));
    EXPECT_EQ(list.controller->state, SuperListState::COMPLETED);
  }
}

TEST_F(SuperListTest, ALoadMoreOverlappedByARefreshIsDropped) {
  servePages({{1, numbers({1, 2})}, {2, numbers({3})}});
  NumberList list(server.url());
  startAndSettle(list);
  auto more = std::make_shared<Gate>();
  list.gates = {more};

  auto loadingMore = list.onLoading();
  ASSERT_TRUE(server.waitForRequests(2));
  server.route("GET", "/page", FakeReply::json(numbers({7})));
  base::runToCompletion(list.onRefresh());
  more->open();
  base::runToCompletion(std::move(loadingMore));

  EXPECT_EQ(list.controller->itemList, std::vector<int>{7});
  EXPECT_EQ(list.controller->page, 1);
}

TEST_F(SuperListTest, ARebuiltBodyTakesUpTheKeptScrollPosition) {
  auto scroll = std::make_shared<ScrollController>();
  auto makeArea = [] {
    auto area = std::make_unique<QScrollArea>();
    auto* tall = new QWidget();
    tall->setFixedSize(100, 2000);
    area->setWidget(tall);
    area->resize(120, 200);
    area->show();
    return area;
  };
  auto firstArea = makeArea();
  scroll->attach(firstArea.get());
  firstArea->verticalScrollBar()->setValue(700);
  EXPECT_EQ(scroll->offset(), 700);

  auto secondArea = std::make_unique<QScrollArea>();
  scroll->attach(secondArea.get());
  auto* tall = new QWidget();
  tall->setFixedSize(100, 2000);
  secondArea->setWidget(tall);
  secondArea->resize(120, 200);
  secondArea->show();
  ASSERT_TRUE(base::processEventsUntil([&] { return secondArea->verticalScrollBar()->value() == 700; }));
  EXPECT_EQ(scroll->offset(), 700);
}

#include "super_list_view_x_test.moc"
