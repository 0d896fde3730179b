/*
 * Sets up the prompt-word editor's test window. setUpMainWindow installs a CategoryProvider
 * holding the test's categories as the main window's data provider, then starts the fake account
 * service with a first word page. SetUp points the net manager at the window channel's common
 * parameters and gives the root widget a margin-free vertical layout for the page. openBloc and
 * openPage build a bloc or a page from launch arguments, hook its close callback to closeCount_,
 * and wait for its state to reach INITED. The query helpers read back what the fake service and
 * the provider recorded.
 */
#include "tests/app/tool_windows/prompt_word/prompt_word_fixture.h"

#include <QVBoxLayout>

#include "app/global/constants.h"
#include "app/grpc/grpc_window_channel.h"
#include "app/net/net_x_manager.h"
#include "foundation/base/async.h"

namespace prompt_word_test {
namespace {

// Awaits the window channel's common parameters and hands the optional result straight back as the
// net manager's main-params source.
QCoro::Task<std::optional<Json>> mainParams() { co_return co_await ps_link::GrpcWindowChannel::getCommonParams(); }

}  // namespace

Json PromptWordFixture::defaultCategories() {
  return Json::array({Json{{"id", 1},
                           {"name", "A"},
                           {"sub", Json::array({Json{{"id", 11}, {"name", "a1"}}, Json{{"id", 12}, {"name", "a2"}}})}},
                      Json{{"id", 2}, {"name", "B"}, {"sub", Json::array()}},
                      Json{{"id", 3}, {"name", "C"}, {"sub", Json::array({Json{{"id", 31}, {"name", "c1"}}})}}});
}

Json PromptWordFixture::wordPage(int firstId, int count, int pageSize) {
  Json list = Json::array();
  // Ids run from firstId to firstId+count-1, so wordPage(100, 2, 20) gives w100 and w101; a count
  // of 0 or less gives an empty list.
  for (int id = firstId; id < firstId + count; ++id) {
    list.push_back(
        Json{{"id", id}, {"level", 0}, {"name", "名" + std::to_string(id)}, {"key", "w" + std::to_string(id)}});
  }
  return Json{{"list", list}, {"page_size", pageSize}};
}

void PromptWordFixture::setUpMainWindow() {
  categories_ = std::make_shared<CategoryProvider>();
  categories_->categories = defaultCategories();
  ps_link::PsEventDataProvider::install(categories_);
  // The same provider object is also kept as the base fixture's provider_.
  provider_ = categories_;
  service_.start();
  service_.pointBuildConfigHere();
  // Every word-list request gets this two-word page (w100, w101) unless a test sets other data.
  service_.setData(QString::fromLatin1(ApiPath::promptList), wordPage(100, 2, 20));
}

void PromptWordFixture::SetUp() {
  ToolWindowFixture::SetUp();
  // If the base setup failed fatally there is no window to configure, so the rest is skipped.
  if (HasFatalFailure()) return;
  NetXManager::current().setOs(OsKind::windows);
  // Runs the parameter setup to completion, waiting at most kWaitMs.
  base::runToCompletion(NetXManager::current().initParams(), kWaitMs);
  NetXManager::current().setMainParamsSource(&mainParams);
  // The page fills the window, as in the window's frame.
  auto* layout = new QVBoxLayout(root_.get());
  layout->setContentsMargins(0, 0, 0, 0);
}

void PromptWordFixture::TearDown() {
  // Makes the tool window's scope current again before the page is deleted.
  if (toolScope_) toolScope_->makeCurrent();
  delete page_;
  page_ = nullptr;
  ToolWindowFixture::TearDown();
}

std::unique_ptr<prompt_word::PromptWordEditBloc> PromptWordFixture::openBloc(const Json& arguments) {
  router_wrapper::RouteSettings settings{QStringLiteral("PROMPT_WORD"), arguments};
  auto bloc = std::make_unique<prompt_word::PromptWordEditBloc>(settings);
  // What the view does at its first drawing.
  bloc->state()->windowController = client_->windowController(kWindowId);
  bloc->setCloseWindow([this] { ++closeCount_; });
  bloc->add(prompt_word::PromptWordEditInitEvent{});
  // A bloc that never reaches INITED only fails this expectation; it is still settled and
  // returned.
  EXPECT_TRUE(waitUntil([&] { return bloc->state()->viewStat == bramble::ViewStat::INITED; }));
  settle();
  return bloc;
}

prompt_word::PromptWordEditPage* PromptWordFixture::openPage(const Json& arguments) {
  router_wrapper::RouteSettings settings{QStringLiteral("PROMPT_WORD"), arguments};
  page_ = new prompt_word::PromptWordEditPage(client_->windowController(kWindowId), settings);
  page_->bloc()->setCloseWindow([this] { ++closeCount_; });
  root_->layout()->addWidget(page_);
  EXPECT_TRUE(waitUntil([&] { return page_->bloc()->state()->viewStat == bramble::ViewStat::INITED; }));
  settle();
  return page_;
}

int PromptWordFixture::requestCount(const char* apiPath) const {
  return static_cast<int>(service_.requestsTo(QString::fromLatin1(apiPath)).size());
}

// Gives the value of key among the fields of the latest request to apiPath, or an empty QString if
// no field has that name. If a name appears twice, the first value wins.
QString PromptWordFixture::lastField(const char* apiPath, const QString& key) const {
  for (const auto& [name, value] : service_.lastFields(QString::fromLatin1(apiPath))) {
    if (name == key) return value;
  }
  return QString();
}

QStringList PromptWordFixture::usageEvents() const { return window_test::usageAt(*categories_, QLatin1Char('=')); }

}  // namespace prompt_word_test
