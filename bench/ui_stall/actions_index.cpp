// The main window's index screen over its stand-ins (the index fixture of tests/app/index): result tiles,
// the page rebuilt with a full result list, and a hostile Photoshop event through the real event server.
#include <QVBoxLayout>

#include "app/grpc/grpc_channel.h"
#include "app/grpc/grpc_server.h"
#include "app/grpc/ps_event_client.h"
#include "app/grpc/ps_event_service.h"
#include "app/ui/index/custom_image_view.h"
#include "app/ui/index/image_gen_item_page.h"
#include "app/ui/index/index_page.h"
#include "app/ui/index/index_view.h"
#include "bench/ui_stall/action.h"
#include "bench/ui_stall/fixture_rig.h"
#include "foundation/base/async.h"
#include "tests/app/grpc/grpc_test_support.h"
#include "tests/app/index_view/index_view_fixture.h"

namespace ui_stall {
namespace {

// Records of results of `side` px, as the panel lists them, newest first.
std::vector<ImageListItem> resultRecords(DataMaker& data, int count, int side) {
  const Json history = Json::parse(
      data.historyStore(QStringLiteral("index%1").arg(side), AIOperateKey::text_to_pic, count, side).toStdString());
  std::vector<ImageListItem> records;
  for (const Json& item : history["list"]) records.push_back(ImageListItem::fromJson(item));
  return records;
}

// Every tile of `view` has drawn its picture (or found it cannot).
bool picturesSettled(IndexView& view, std::size_t count) {
  const std::vector<ImageGenItemPage*> tiles = view.tiles();
  if (tiles.size() != count) return false;
  return std::all_of(tiles.begin(), tiles.end(), [](ImageGenItemPage* tile) {
    auto* image = tile->findChild<CustomImageView*>();
    return image && image->isSettled();
  });
}

class IndexViewRig : public Rig<index_view_test::IndexViewFixture> {
 public:
  using IndexViewFixture::panel;
  using IndexViewFixture::view;
  QWidget* root() { return root_.get(); }
  IndexBloc& indexBloc() { return bloc(); }
};

// One result of `side` px arriving in the list and its tile drawn.
Outcome resultTile(Context& context, int side) {
  IndexViewRig rig;
  if (!rig.open()) return rig.failed();
  const std::vector<ImageListItem> records = resultRecords(context.data, 1, side);
  return measureUntil(
      context,
      [&] {
        rig.panel().imgList = records;
        rig.indexBloc().refresh();
      },
      [&] { return picturesSettled(rig.view(), 1); });
}

// After a login the main frame builds its index page anew (bloc and view) over the window's list of
// `count` results.
Outcome pageRebuilt(Context& context, int count) {
  IndexViewRig rig;
  if (!rig.open()) return rig.failed();
  rig.panel().imgList = resultRecords(context.data, count, 2048);
  // The page of before the login is gone; only the new one is measured.
  delete &rig.view();
  IndexPage* page = nullptr;
  return measureUntil(
      context,
      [&] {
        page = new IndexPage(rig.root());
        rig.root()->layout()->addWidget(page);
        page->show();
      },
      [&] {
        IndexView* view = page->findChild<IndexView*>();
        return view && picturesSettled(*view, std::size_t(count));
      });
}

// A "macos_focus" event with `bytes` of data (an object of many keys) from a local caller through the
// main window's real event server, to the index screen's handler.
Outcome macFocusEvent(Context& context, qsizetype bytes) {
  IndexViewRig rig;
  if (!rig.open()) return rig.failed();
  ps_link::PsEventDataProvider::install(std::make_shared<grpc_test::RecordingProvider>());
  const int port = grpc_test::freePort();
  std::vector<std::shared_ptr<ps_link::PsEventServiceBase>> services{std::make_shared<ps_link::PsEventService>()};
  base::runToCompletion(ps_link::RegisterGrpcServer(std::move(services), grpc_test::kLoopback, port), 20000);
  ps_link::PsEvent caller(::PsEvent::NewStub(ps_link::NewGrpcChannel(grpc_test::kLoopback, port)));
  const QString data = QString::fromLatin1(context.data.objectOfKeys(bytes));
  bool answered = false;
  Outcome outcome = measureUntil(
      context,
      [&] {
        base::launch(
            [](ps_link::PsEvent* caller, QString data, bool* answered) -> QCoro::Task<void> {
              co_await caller->onEvent(QStringLiteral("macos_focus"), data);
              *answered = true;
            }(&caller, data, &answered),
            QStringLiteral("macos_focus"));
      },
      [&] { return answered; });
  return outcome;
}

}  // namespace

void addIndexActions(std::vector<ScriptedAction>& actions) {
  for (int side : {2048, 4096, 8192}) {
    actions.push_back(
        {QStringLiteral("result_tile_%1").arg(side), QStringLiteral("result tile shown on the index screen"),
         QStringLiteral("1 result of %1 px").arg(side), 60, [side](Context& c) { return resultTile(c, side); }});
  }
  actions.push_back({QStringLiteral("index_rebuilt"), QStringLiteral("index page rebuilt after a login"),
                     QStringLiteral("20 results of 2048 px"), 60, [](Context& c) { return pageRebuilt(c, 20); }});
  // The server takes messages up to gRPC's default 4 MiB, so the largest event is just under it.
  for (const auto& [bytes, size, timeout] : std::vector<std::tuple<qsizetype, QString, int>>{
           {(4 << 20) - 1024, QStringLiteral("4 MiB"), 20}, {256 << 10, QStringLiteral("256 KiB"), 60}}) {
    actions.push_back({QStringLiteral("macos_focus_") + QString(size).remove(' '),
                       QStringLiteral("\"macos_focus\" event arriving"), size + QStringLiteral(" data, one object"),
                       timeout, [bytes](Context& c) { return macFocusEvent(c, bytes); }});
  }
}

}  // namespace ui_stall
