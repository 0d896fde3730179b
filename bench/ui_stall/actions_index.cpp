// The main window's index screen over its stand-ins (the index fixture of tests/app/index): result tiles,
// the page rebuilt with a full result list, a generation whose WebUI answer is as large as the window
// takes, and local messages at the largest each cap accepts and beyond (a Photoshop event and a tool
// window's request through the real event server, a window message posted by the hub).
#include <QVBoxLayout>

#include "app/grpc/grpc_channel.h"
#include "app/grpc/grpc_server.h"
#include "app/grpc/ps_event_client.h"
#include "app/grpc/ps_event_service.h"
#include "app/grpc/window_secret.h"
#include "app/manager/usr_path.h"
#include "app/multi_window/enum_window.h"
#include "app/multi_window/on_multi_window_event.h"
#include "app/ui/index/custom_image_view.h"
#include "app/ui/index/image_gen_item_page.h"
#include "app/ui/index/index_page.h"
#include "app/ui/index/index_view.h"
#include "bench/ui_stall/action.h"
#include "bench/ui_stall/fixture_rig.h"
#include "bench/ui_stall/peer_thread.h"
#include "foundation/base/async.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "testing/fake_http/fake_http_server.h"
#include "testing/fake_ps_plugin/fake_ps_plugin_events.h"
#include "tests/app/grpc/grpc_test_support.h"
#include "tests/app/index_view/index_view_fixture.h"
#include "tests/support/stand_ins.h"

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
  fake_ps_plugin::FakeJsxPlugin& plugin() { return plugin_; }
};

// The WebUI answer the generation row receives: as many photo-like results as fit under the window's cap
// on a WebUI answer (change it here when the product's cap changes).
constexpr qint64 kWebUiAnswerCapBytes = qint64(160) << 20;
constexpr int kWebUiResultSide = 2048;
// The answer is built to this share of the cap, so that the JSON around the pictures keeps it under.
constexpr double kWebUiAnswerFill = 0.97;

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

// A local caller's event `name` with `bytes` of data (an object of many keys) through the main window's
// real event server, to the index screen's handler: "macos_focus" as the plug-in sends it, "sendAliLog"
// with the window secret as a tool window sends it.
Outcome eventArriving(Context& context, QString name, qsizetype bytes) {
  IndexViewRig rig;
  if (!rig.open()) return rig.failed();
  ps_link::PsEventDataProvider::install(std::make_shared<grpc_test::RecordingProvider>());
  const int port = grpc_test::freePort();
  std::vector<std::shared_ptr<ps_link::PsEventServiceBase>> services{std::make_shared<ps_link::PsEventService>()};
  base::runToCompletion(ps_link::RegisterGrpcServer(std::move(services), grpc_test::kLoopback, port), 20000);
  fake_ps_plugin::FakePsPluginEvents caller(grpc_test::kLoopback, port);
  const bool withSecret = name == QLatin1String("sendAliLog");
  const QString key = withSecret ? QString::fromLatin1(ps_link::kWindowSecretMetadataKey) : QString();
  const QString secret = withSecret ? ps_link::mainWindowSecret() : QString();
  // Encoded before the measure: the plug-in encodes in its own process.
  std::shared_ptr<fake_ps_plugin::PreparedEvent> event =
      caller.prepare(name, QString::fromLatin1(context.data.objectOfKeys(bytes)), key, secret);
  bool answered = false;
  QString how;
  Outcome outcome = measureUntil(
      context,
      [&] {
        base::launch(
            [](fake_ps_plugin::FakePsPluginEvents* caller, std::shared_ptr<fake_ps_plugin::PreparedEvent> event,
               bool* answered, QString* how) -> QCoro::Task<void> {
              auto sending = caller->send(std::move(event));
              const fake_ps_plugin::RawEventResult result = co_await std::move(sending);
              *how = result.ok() ? QStringLiteral("answered") : result.error.left(60);
              *answered = true;
            }(&caller, std::move(event), &answered, &how),
            name);
      },
      [&] { return answered; });
  if (outcome.note.isEmpty()) outcome.note = how;
  return outcome;
}

// The prompt editor's "refresh_prompt" reaching the index screen with a JSON text of `bytes` (an object
// of many keys), as the hub posts it.
Outcome refreshPromptText(Context& context, qsizetype bytes) {
  IndexViewRig rig;
  if (!rig.open()) return rig.failed();
  const std::string text = context.data.objectOfKeys(bytes).toStdString();
  return measureUntil(
      context,
      [&] {
        event_wrapper::sendEvent(multi_window::OnMultiWindowEvent(multi_window::EnumWindow::PROMPT_WORD.id(),
                                                                  QStringLiteral("refresh_prompt"), Json(text)));
      },
      [] { return true; });
}

// A WebUI on a thread of its own (a real one runs in its own process) that answers every generation
// with `answer`, written out before the action, and an empty model list.
class WebUiPeer {
 public:
  explicit WebUiPeer(QByteArray answer) : WebUiPeer(fake_http::FakeReply::bytes(answer, "application/json")) {}
  explicit WebUiPeer(const fake_http::FakeReply& reply) {
    peer_.run([&] {
      server_ = std::make_unique<fake_http::FakeHttpServer>();
      server_->start();
      server_->route("GET", QStringLiteral("/sdapi/v1/sd-models"), fake_http::FakeReply::json(Json::array()));
      for (const char* path : {"/sdapi/v1/txt2img", "/sdapi/v1/img2img"}) server_->route("POST", QString::fromLatin1(path), reply);
    });
  }
  ~WebUiPeer() {
    peer_.run([this] { server_.reset(); });
  }
  QString url() const { return server_->url(); }

 private:
  PeerThread peer_;
  std::unique_ptr<fake_http::FakeHttpServer> server_;
};

// The generation answer: {"images": [...], "parameters": {}, "info": "{}"} with as many base64 results of
// kWebUiResultSide px as fit under the cap.
QByteArray webUiAnswer(DataMaker& data, int* pictures) {
  QByteArray answer = R"({"images":[)";
  *pictures = 0;
  for (int variant = 0;; ++variant) {
    const QByteArray picture = data.photoBytes(QSize(kWebUiResultSide, kWebUiResultSide), variant % 4).toBase64();
    if (picture.isEmpty() || answer.size() + picture.size() + 64 > qint64(kWebUiAnswerCapBytes * kWebUiAnswerFill))
      break;
    if (*pictures > 0) answer += ',';
    answer += '"' + picture + '"';
    ++*pictures;
  }
  answer += R"(],"parameters":{},"info":"{}"})";
  return answer;
}

// A generation on the index screen whose WebUI answer is near the window's cap, from the generate tap
// until the result is placed and the panel is idle.
Outcome webUiGeneration(Context& context, WebUiPeer& webui, const QString& what);

Outcome webUiAnswerArriving(Context& context) {
  int pictures = 0;
  const QByteArray answer = webUiAnswer(context.data, &pictures);
  WebUiPeer webui(answer);
  return webUiGeneration(context, webui, QStringLiteral("%1 MiB answer").arg(double(answer.size()) / (1 << 20), 0, 'f', 1));
}

// A hostile WebUI: an answer without end, under a success or a failure status, and no length given.
Outcome webUiEndlessAnswer(Context& context, int status) {
  WebUiPeer webui(fake_http::FakeReply::endless(QByteArray(64 * 1024, 'x'), "application/json").withStatus(status));
  Outcome outcome = webUiGeneration(context, webui, QStringLiteral("HTTP %1 without end").arg(status));
  outcome.note += QStringLiteral(", ") + peakMemoryText();
  return outcome;
}

Outcome webUiGeneration(Context& context, WebUiPeer& webui, const QString& what) {
  IndexViewRig rig;
  if (!rig.open()) return rig.failed();
  // The engine reads its settings file at each generation: from now on it talks to this WebUI.
  if (!window_test::writeWebUiSettings(usrPath() + QStringLiteral("/stable_diffusion_7.json"), webui.url()))
    return {0, QStringLiteral("the engine's settings were not written")};
  fake_ps_plugin::FakeDocument document;
  document.size = {1024, 1024};
  document.selection = QRect(0, 0, 1024, 1024);
  rig.plugin().setDocument(document);
  auto& panel = rig.panel();
  panel.imgList.clear();
  const auto before = rig.indexBloc().lastGeneration();
  Outcome outcome = measureUntil(
      context, [&] { rig.indexBloc().add(AICreateEvent{}); },
      [&] {
        const auto generation = rig.indexBloc().lastGeneration();
        return generation != before && !generation->isActive() && panel.genState == EnumAIState::Normal;
      });
  if (outcome.note.isEmpty())
    outcome.note = what + (panel.imgList.empty() ? QStringLiteral(", no result kept") : QStringLiteral(", placed"));
  return outcome;
}

// The prompt editor's "refresh_prompt" as it sends it: {"openFrom": 1, "promptArr": [...],
// "negativePromptArr": [...]}, `words` words in each list. With `bytes`, each word's name is
// lengthened (words joined as designers paste them, then a tail of letters) until the text is just
// under that long.
QByteArray promptMessage(int words, qsizetype bytes = 0) {
  const auto message = [&](int repeat, int tail) {
    const auto list = [&](int offset) {
      Json items = Json::array();
      for (int i = 0; i < words; ++i) {
        QStringList parts;
        for (int r = 0; r < repeat; ++r) parts << realisticWord(offset + i + r * 7);
        const QString name = parts.join(QStringLiteral(", ")) + QString(tail, QLatin1Char('e'));
        items.push_back(Json{{"id", 10000 + offset + i},
                             {"level", 2},
                             {"name", name.toStdString()},
                             {"key", name.toLower().toStdString()}});
      }
      return items;
    };
    const Json json{{"openFrom", 1}, {"promptArr", list(0)}, {"negativePromptArr", list(5000)}};
    return QByteArray::fromStdString(json.dump());
  };
  if (bytes <= 0) return message(1, 0);
  int repeat = 1;
  while (message(repeat + 1, 0).size() <= bytes) ++repeat;
  const qsizetype room = bytes - message(repeat, 0).size();
  // Each letter of the tail is in a name and its key, in both lists.
  return message(repeat, int(room / (4 * words)));
}

// The editor's "refresh_prompt" reaching the index screen as the hub posts it, until the screen shows it.
Outcome refreshPromptWords(Context& context, QByteArray text) {
  IndexViewRig rig;
  if (!rig.open()) return rig.failed();
  const std::string message = text.toStdString();
  const QString before = rig.panel().aiParams.prompt;
  Outcome outcome = measureUntil(
      context,
      [&] {
        event_wrapper::sendEvent(multi_window::OnMultiWindowEvent(multi_window::EnumWindow::PROMPT_WORD.id(),
                                                                  QStringLiteral("refresh_prompt"), Json(message)));
      },
      [] { return true; });
  outcome.note = rig.panel().aiParams.prompt != before ? QStringLiteral("%1 KiB, shown").arg(text.size() / 1024)
                                                       : QStringLiteral("%1 KiB, not taken").arg(text.size() / 1024);
  return outcome;
}

}  // namespace

void addIndexActions(std::vector<ScriptedAction>& actions) {
  for (int side : {2048, 4096, 8192}) {
    actions.push_back(
        {QStringLiteral("result_tile_%1").arg(side), QStringLiteral("result tile shown on the index screen"),
         QStringLiteral("1 result, %1 px photo").arg(side), 60, [side](Context& c) { return resultTile(c, side); }});
  }
  actions.push_back({QStringLiteral("index_rebuilt"), QStringLiteral("index page rebuilt after a login"),
                     QStringLiteral("20 results of 2048 px photos"), 60,
                     [](Context& c) { return pageRebuilt(c, 20); }});
  actions.push_back(
      {QStringLiteral("webui_answer"), QStringLiteral("index generation, WebUI answer arriving"),
       QStringLiteral("%1 px photos in base64, up to %2 MiB").arg(kWebUiResultSide).arg(kWebUiAnswerCapBytes >> 20),
       120, webUiAnswerArriving});
  for (int status : {200, 500}) {
    actions.push_back({QStringLiteral("webui_endless_%1").arg(status),
                       QStringLiteral("index generation, hostile WebUI answering"),
                       QStringLiteral("HTTP %1, a body without end or length").arg(status), 120,
                       [status](Context& c) { return webUiEndlessAnswer(c, status); }});
  }
  // The largest data the event server takes, and just under gRPC's default cap of 4 MiB, which it no
  // longer takes.
  for (const auto& [bytes, size, timeout] :
       std::vector<std::tuple<qsizetype, QString, int>>{{16 * 1024 - 16, QStringLiteral("16 KiB"), 60},
                                                        {(4 << 20) - 1024, QStringLiteral("4 MiB"), 20},
                                                        {256 << 10, QStringLiteral("256 KiB"), 60}}) {
    actions.push_back({QStringLiteral("macos_focus_") + QString(size).remove(' '),
                       QStringLiteral("\"macos_focus\" event arriving"), size + QStringLiteral(" data, one object"),
                       timeout,
                       [bytes](Context& c) { return eventArriving(c, QStringLiteral("macos_focus"), bytes); }});
  }
  actions.push_back({QStringLiteral("send_ali_log_16KiB"), QStringLiteral("\"sendAliLog\" request arriving"),
                     QStringLiteral("16 KiB data, one object"), 60,
                     [](Context& c) { return eventArriving(c, QStringLiteral("sendAliLog"), 16 * 1024 - 16); }});
  actions.push_back({QStringLiteral("send_ali_log_1MiB"), QStringLiteral("\"sendAliLog\" request arriving"),
                     QStringLiteral("1 MiB data, one object"), 20,
                     [](Context& c) { return eventArriving(c, QStringLiteral("sendAliLog"), 1 << 20); }});
  actions.push_back({QStringLiteral("refresh_prompt_words"), QStringLiteral("\"refresh_prompt\" message arriving"),
                     QStringLiteral("700 + 700 prompt words"), 60,
                     [](Context& c) { return refreshPromptWords(c, promptMessage(700)); }});
  actions.push_back({QStringLiteral("refresh_prompt_256KiB"), QStringLiteral("\"refresh_prompt\" message arriving"),
                     QStringLiteral("256 KiB text, 700 + 700 long words"), 60,
                     [](Context& c) { return refreshPromptWords(c, promptMessage(700, 256 << 10)); }});
  actions.push_back({QStringLiteral("refresh_prompt_4MiB"), QStringLiteral("\"refresh_prompt\" message arriving"),
                     QStringLiteral("4 MiB JSON text, one object"), 20,
                     [](Context& c) { return refreshPromptText(c, 4 << 20); }});
}

}  // namespace ui_stall
