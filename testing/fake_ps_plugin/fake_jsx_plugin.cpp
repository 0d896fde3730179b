#include "testing/fake_ps_plugin/fake_jsx_plugin.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>

#include "app/grpc/grpc_channel.h"
#include "app/grpc/lumetra_link.grpc.pb.h"
#include "foundation/base/json.h"
#include "testing/fake_ps_plugin/jsx_placement.h"
#include "testing/fake_ps_plugin/jsx_selection.h"

namespace fake_ps_plugin {
namespace {

constexpr int kCodeSuccess = 1;
constexpr int kCodeNoDocument = -1001;
constexpr int kCodeOther = -1999;
// Long enough that a poller sees the half-written callback at least once.
constexpr int kHalfFileGapMs = 300;

const QString kParamsStart = QStringLiteral("var LUMETRA_PARAMS = <p>");

struct Outcome {
  int code = kCodeSuccess;
  QString msg;
};

struct Settings {
  JsxMode mode = JsxMode::Answer;
  int delayMs = 0;
  int halfFileGapMs = kHalfFileGapMs;
  std::optional<Outcome> forced;
  FakeDocument doc;
};

bool isNameChar(QChar c, bool first) {
  return c == u'_' || (c.isLetter() && c.unicode() < 128) || (!first && c.isDigit() && c.unicode() < 128);
}

// Parses one `<KEY>` ... `</KEY>` element made of CDATA sections starting at `pos`; advances `pos`.
bool readElement(const QString& s, qsizetype& pos, QString& key, QString& value) {
  if (pos >= s.size() || s[pos] != u'<') return false;
  qsizetype end = pos + 1;
  while (end < s.size() && isNameChar(s[end], end == pos + 1)) ++end;
  if (end == pos + 1 || end >= s.size() || s[end] != u'>') return false;
  key = s.mid(pos + 1, end - pos - 1);
  pos = end + 1;
  value.clear();
  static const QString cdataOpen = QStringLiteral("<![CDATA[");
  static const QString cdataClose = QStringLiteral("]]>");
  while (s.mid(pos, cdataOpen.size()) == cdataOpen) {
    const qsizetype close = s.indexOf(cdataClose, pos + cdataOpen.size());
    if (close < 0) return false;
    value += s.mid(pos + cdataOpen.size(), close - pos - cdataOpen.size());
    pos = close + cdataClose.size();
  }
  const QString closing = QStringLiteral("</%1>").arg(key);
  if (s.mid(pos, closing.size()) != closing) return false;
  pos += closing.size();
  return true;
}

QString joinFolder(const QString& folder, const QString& name) {
  if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\')) return folder + name;
  return folder + u'/' + name;
}

std::optional<QString> writeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
  }
  return std::nullopt;
}

// Runs a selection command of the app's scripts; what they wrote is written here, before the callback.
Outcome getConfig(const FakeDocument& doc, const QMap<QString, QString>& p) {
  const SelectionCommandRun run = runSelectionCommand(QStringLiteral("RunGetSelectionConfig"), doc, p);
  if (run.code != kCodeSuccess) return {run.code, run.msg};
  for (auto it = run.written.begin(); it != run.written.end(); ++it) {
    if (auto error = writeFile(it.key(), it.value().toUtf8())) return {kCodeOther, *error};
  }
  return {};
}

// The document's pixels: a gradient, so that two different cuts give different pictures.
QColor pixelAt(const FakeDocument& doc, int x, int y) {
  return QColor(x * 255 / qMax(1, doc.size.width() - 1), y * 255 / qMax(1, doc.size.height() - 1), 128);
}

// The scripts decide the checks, the cut and the file names; the pixels are the fake document's.
Outcome getImage(const FakeDocument& doc, const QMap<QString, QString>& p) {
  const SelectionCommandRun run = runSelectionCommand(QStringLiteral("RunGetImage"), doc, p);
  if (run.code != kCodeSuccess) return {run.code, run.msg};
  const QRect sel = run.selection;
  const QRect cut = run.cut;
  if (cut.isEmpty()) return {kCodeOther, QStringLiteral("the script exported no cut")};
  QImage image(cut.size(), QImage::Format_RGB32);
  QImage mask(cut.size(), QImage::Format_Grayscale8);
  mask.fill(Qt::black);
  for (int y = 0; y < cut.height(); ++y) {
    for (int x = 0; x < cut.width(); ++x) {
      image.setPixelColor(x, y, pixelAt(doc, cut.x() + x, cut.y() + y));
      if (sel.contains(cut.x() + x, cut.y() + y)) mask.setPixelColor(x, y, Qt::white);
    }
  }
  if (!image.save(run.originPath, "PNG")) return {kCodeOther, QStringLiteral("cannot write %1").arg(run.originPath)};
  if (!mask.save(run.maskPath, "JPG", 95)) return {kCodeOther, QStringLiteral("cannot write %1").arg(run.maskPath)};
  return {};
}

std::optional<Outcome> pushImage(const FakeDocument& doc, const QMap<QString, QString>& p, QRect& placed) {
  if (!doc.open) return Outcome{kCodeNoDocument, {}};
  const QString folder = p.value(QStringLiteral("output_folder"));
  const QString aiPath = joinFolder(folder, p.value(QStringLiteral("ai_file_name")));
  QImageReader reader(aiPath);
  if (reader.read().isNull()) {
    return Outcome{kCodeOther, QStringLiteral("cannot open the picture %1: %2").arg(aiPath, reader.errorString())};
  }
  const QString configPath = joinFolder(folder, p.value(QStringLiteral("config_file_name")));
  QFile file(configPath);
  if (!file.open(QIODevice::ReadOnly)) return Outcome{kCodeOther, QStringLiteral("cannot read %1").arg(configPath)};
  Json config;
  try {
    config = Json::parse(file.readAll().toStdString());
  } catch (const Json::exception&) {
    return Outcome{kCodeOther, QStringLiteral("%1 is not JSON").arg(configPath)};
  }
  QString scriptError;
  const auto rect = config.is_object() ? scriptPlacement(config, &scriptError) : std::nullopt;
  if (!scriptError.isEmpty()) return Outcome{kCodeOther, scriptError};
  if (!rect) return Outcome{kCodeOther, QStringLiteral("%1 says nowhere to place the picture").arg(configPath)};
  placed = *rect;
  return std::nullopt;
}

QByteArray callbackOf(const Outcome& outcome, const QString& tag) {
  Json json = Json::object();
  json["code"] = outcome.code;
  json["msg"] = outcome.msg.toStdString();
  json["callback_tag"] = tag.toStdString();
  return QByteArray::fromStdString(json.dump());
}

class JsxService : public ::JsxCommand::CallbackService {
 public:
  using Accept = std::function<void(grpc::ServerUnaryReactor*, const DoCommandRequest&, DoCommandResponse*)>;
  explicit JsxService(Accept accept) : accept_(std::move(accept)) {}
  grpc::ServerUnaryReactor* DoCommand(grpc::CallbackServerContext* context, const DoCommandRequest* request,
                                      DoCommandResponse* response) override {
    grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
    accept_(reactor, *request, response);
    return reactor;
  }

 private:
  Accept accept_;
};

}  // namespace

std::optional<QMap<QString, QString>> readJsxParams(const QString& script) {
  qsizetype start = script.startsWith(kParamsStart) ? 0 : script.indexOf(u'\n' + kParamsStart);
  if (start < 0) return std::nullopt;
  if (script[start] == u'\n') ++start;
  qsizetype pos = start + kParamsStart.size();
  QMap<QString, QString> values;
  static const QString end = QStringLiteral("</p>;");
  while (script.mid(pos, end.size()) != end) {
    QString key, value;
    if (!readElement(script, pos, key, value)) return std::nullopt;
    values.insert(key, value);
  }
  return values;
}

QString jsxCallName(const QString& script) {
  static const QRegularExpression call(QStringLiteral("([A-Za-z_$][A-Za-z0-9_$]*)\\s*\\(\\s*\\)\\s*;?$"));
  const QRegularExpressionMatch match = call.match(script.trimmed());
  return match.hasMatch() ? match.captured(1) : QString();
}

struct FakeJsxPlugin::Impl {
  explicit Impl(quint16 requested);
  void accept(grpc::ServerUnaryReactor* reactor, const DoCommandRequest& request, DoCommandResponse* response);
  void run(grpc::ServerUnaryReactor* reactor, DoCommandResponse* response, QString script, Settings settings);
  // Waits up to `ms`; false when the plug-in is shutting down.
  bool pause(std::chrono::milliseconds ms);
  void reapFinishedWorkers();

  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic_bool> done;
  };

  quint16 requestedPort;
  quint16 boundPort = 0;
  mutable std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  Settings settings;
  QStringList scripts;
  std::vector<QMap<QString, QString>> params;
  std::vector<QRect> placements;
  std::vector<CallTiming> timings;
  std::vector<Worker> workers;
  std::unique_ptr<JsxService> service;
  std::unique_ptr<grpc::Server> server;
};

FakeJsxPlugin::Impl::Impl(quint16 requested)
    : requestedPort(requested),
      service(
          std::make_unique<JsxService>([this](grpc::ServerUnaryReactor* reactor, const DoCommandRequest& request,
                                              DoCommandResponse* response) { accept(reactor, request, response); })) {}

void FakeJsxPlugin::Impl::accept(grpc::ServerUnaryReactor* reactor, const DoCommandRequest& request,
                                 DoCommandResponse* response) {
  const QString script = QString::fromStdString(request.content());
  std::lock_guard lock(mutex);
  if (stopping) {
    reactor->Finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "the plug-in is shutting down"));
    return;
  }
  reapFinishedWorkers();
  scripts.append(script);
  params.push_back(readJsxParams(script).value_or(QMap<QString, QString>()));
  timings.push_back({jsxCallName(script), std::chrono::steady_clock::now(), std::nullopt});
  const std::size_t index = timings.size() - 1;
  // A thread per call keeps a delayed call from holding up the others, as Photoshop's queue would not.
  auto done = std::make_shared<std::atomic_bool>(false);
  std::thread thread([this, reactor, response, script, snapshot = settings, done, index] {
    run(reactor, response, script, snapshot);
    {
      std::lock_guard lock(mutex);
      timings[index].finished = std::chrono::steady_clock::now();
    }
    done->store(true);
  });
  workers.push_back({std::move(thread), done});
}

void FakeJsxPlugin::Impl::reapFinishedWorkers() {
  for (auto it = workers.begin(); it != workers.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = workers.erase(it);
    } else {
      ++it;
    }
  }
}

bool FakeJsxPlugin::Impl::pause(std::chrono::milliseconds ms) {
  std::unique_lock lock(mutex);
  return !wake.wait_for(lock, ms, [this] { return stopping; });
}

void FakeJsxPlugin::Impl::run(grpc::ServerUnaryReactor* reactor, DoCommandResponse* response, QString script,
                              Settings s) {
  if (s.delayMs > 0 && !pause(std::chrono::milliseconds(s.delayMs))) {
    reactor->Finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "the plug-in is shutting down"));
    return;
  }
  if (s.mode == JsxMode::Drop) {
    reactor->Finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "the plug-in dropped the command"));
    return;
  }
  const auto p = readJsxParams(script);
  if (!p) {
    response->set_result(0);
    response->set_msg("no parameters");
    reactor->Finish(grpc::Status::OK);
    return;
  }

  Outcome outcome;
  if (s.forced) {
    outcome = *s.forced;
  } else {
    const QString call = jsxCallName(script);
    if (call == QLatin1String("RunGetSelectionConfig")) {
      outcome = getConfig(s.doc, *p);
    } else if (call == QLatin1String("RunGetImage")) {
      outcome = getImage(s.doc, *p);
    } else if (call == QLatin1String("RunPushImage")) {
      QRect placed;
      if (auto failed = pushImage(s.doc, *p, placed)) {
        outcome = *failed;
      } else {
        std::lock_guard lock(mutex);
        placements.push_back(placed);
      }
    } else {
      outcome = {kCodeOther, QStringLiteral("unknown command: %1").arg(call.isEmpty() ? script.right(80) : call)};
    }
  }

  const QString tag = p->value(QStringLiteral("callback_tag"));
  const QByteArray callback =
      callbackOf(outcome, s.mode == JsxMode::ForeignTag ? QStringLiteral("foreign_") + tag : tag);
  const QString name = p->value(QStringLiteral("callback_file_name"));
  const QString path = joinFolder(p->value(QStringLiteral("output_folder")), name);
  if (!name.isEmpty()) {
    if (s.mode == JsxMode::HalfFile) {
      QFile half(path);
      if (half.open(QIODevice::WriteOnly | QIODevice::Truncate)) half.write(callback.left(callback.size() / 2));
    } else if (s.mode != JsxMode::NoCallback) {
      writeFile(path, callback);
    }
  }
  response->set_result(outcome.code);
  response->set_msg(outcome.msg.toStdString());
  reactor->Finish(grpc::Status::OK);

  if (s.mode == JsxMode::HalfFile && !name.isEmpty()) {
    pause(std::chrono::milliseconds(s.halfFileGapMs));
    writeFile(path, callback);
  }
}

FakeJsxPlugin::FakeJsxPlugin(quint16 port) : impl_(std::make_unique<Impl>(port)) {}

FakeJsxPlugin::~FakeJsxPlugin() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  std::vector<Impl::Worker> workers;
  {
    std::lock_guard lock(impl_->mutex);
    workers.swap(impl_->workers);
  }
  for (Impl::Worker& worker : workers) worker.thread.join();
  if (impl_->server) impl_->server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
}

bool FakeJsxPlugin::start() {
  if (impl_->server) return true;
  ps_link::keepCallbackQueueForProcess();
  grpc::ServerBuilder builder;
  // Without this a second fake (or a real plug-in) on the same fixed port would share the calls.
  builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
  int bound = 0;
  builder.AddListeningPort(QStringLiteral("127.0.0.1:%1").arg(impl_->requestedPort).toStdString(),
                           grpc::InsecureServerCredentials(), &bound);
  builder.RegisterService(impl_->service.get());
  impl_->server = builder.BuildAndStart();
  if (!impl_->server || bound <= 0) {
    impl_->server.reset();
    return false;
  }
  impl_->boundPort = static_cast<quint16>(bound);
  return true;
}

quint16 FakeJsxPlugin::port() const { return impl_->boundPort; }

void FakeJsxPlugin::setMode(JsxMode mode) {
  std::lock_guard lock(impl_->mutex);
  impl_->settings.mode = mode;
}

void FakeJsxPlugin::setDelayMs(int ms) {
  std::lock_guard lock(impl_->mutex);
  impl_->settings.delayMs = ms;
}

void FakeJsxPlugin::setHalfFileGapMs(int ms) {
  std::lock_guard lock(impl_->mutex);
  impl_->settings.halfFileGapMs = ms;
}

void FakeJsxPlugin::setAnswerCode(int code, QString msg) {
  std::lock_guard lock(impl_->mutex);
  if (code == kCodeSuccess) {
    impl_->settings.forced.reset();
  } else {
    impl_->settings.forced = Outcome{code, std::move(msg)};
  }
}

void FakeJsxPlugin::setDocument(FakeDocument doc) {
  std::lock_guard lock(impl_->mutex);
  impl_->settings.doc = doc;
}

QStringList FakeJsxPlugin::scripts() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->scripts;
}

std::vector<QMap<QString, QString>> FakeJsxPlugin::params() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->params;
}

std::vector<QRect> FakeJsxPlugin::placements() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->placements;
}

std::vector<CallTiming> FakeJsxPlugin::callTimings() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->timings;
}

}  // namespace fake_ps_plugin
