#pragma once
// A designer's session with the real program: the account service, the Photoshop plug-in and a Stable
// Diffusion WebUI as stand-in processes on loopback (or a real WebUI from LUMETRA_TEST_WEBUI_URL), a fresh
// user folder with one Photoshop installation, and the real lumetra logged in on its index screen, driven
// through the UI driver. Tool windows the main window opens serve the driver too (toolWindow()).
//
// Use from a test:
//   e2e::DesignerSession session;
//   ASSERT_TRUE(session.start()) << session.why();
//   ASSERT_TRUE(session.chooseOperation(label)) << session.why();
//   ASSERT_TRUE(session.generate()) << session.why();
#include <memory>
#include <optional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "foundation/base/json.h"
#include "testing/ui_driver/ui_driver_client.h"
#include "tests/e2e/lumetra_process.h"

namespace e2e {

// Set to run against a real WebUI instead of the stand-in.
inline constexpr const char* kWebUiUrlVariable = "LUMETRA_TEST_WEBUI_URL";

struct DesignerSessionOptions {
  // The WebUI entry is the current engine; otherwise the service's built-in one is.
  bool webUiEngine = true;
  // Handed to the stand-in WebUI (its fault options, e.g. "--delay-first").
  QStringList webUiArguments;
  // The size of the screen every window of the program finds (the offscreen platform's own when empty):
  // the program scales its windows to it.
  QSize screen;
};

// One request the stand-in WebUI received, with its JSON body (null when it had none).
struct WebUiRequest {
  QByteArray method;
  QByteArray path;
  Json body;
};

class DesignerSession {
 public:
  explicit DesignerSession(DesignerSessionOptions options = {}) : options_(options) {}

  // Starts the stand-ins and the program, logs in and waits for the index screen. On false, why() says
  // what did not come.
  bool start() {
    if (!dir_.isValid()) return fail(QStringLiteral("no temporary folder"));
    // The ports are probed free and handed on, so another test's server can take one first: the
    // program then says so and ends, and the session starts over on new ports.
    for (int attempt = 0;; ++attempt) {
      if (!startAccountService() || !startPlugin() || !startWebUi() || !writeUserFolder()) return false;
      QProcessEnvironment env = ui_driver::driverEnvironment(driverName());
      env.insert(QStringLiteral("XDG_DATA_HOME"), home());
      env.insert(QStringLiteral("XDG_CONFIG_HOME"), home());
      env.insert(QStringLiteral("LUMETRA_CONFIG_OVERRIDES"), overridesPath());
      if (!options_.screen.isEmpty()) {
        if (!writeScreen()) return fail("the screen configuration");
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screenPath());
      }
      lumetra_ = std::make_unique<LumetraProcess>(QStringList{}, env);
      if (pollUntil(
              [&] { return !lumetra_->running() || ui_.connectTo(driverName() + QStringLiteral("-main"), 200); }) &&
          lumetra_->running()) {
        return logIn();
      }
      if (attempt == 2 || !lumetra_->out().contains("cannot listen on")) return fail("the main window's driver");
      lumetra_.reset();
      plugin_.reset();
      webUi_.reset();
      account_.reset();
      if (!QDir(home()).removeRecursively()) return fail("a clean user folder to start again");
    }
  }

  // Logs in on the login screen and waits for the index screen, the upgrade offer put off: at the
  // start, where no stored token sends the splash to the login screen, and after a sign-out.
  bool logIn() {
    if (!ui_.waitFor(QStringLiteral("loginEmail"), kWaitMs).ok) return fail("the login screen");
    if (!ui_.type(QStringLiteral("loginEmail"), QStringLiteral("designer@example.com")).ok ||
        !ui_.type(QStringLiteral("loginPassword"), QStringLiteral("123456")).ok) {
      return fail("the login form");
    }
    if (!tap(QStringLiteral("loginButton"))) return false;
    if (!ui_.waitFor(QStringLiteral("indexView"), kWaitMs).ok) return fail("the index screen");
    // The stand-in offers a newer version; the designer puts the upgrade off.
    if (!ui_.waitFor(QStringLiteral("AppUpgradeDialog"), kWaitMs).ok) return fail("the upgrade offer");
    if (!ui_.waitFor(QStringLiteral("cancelButton"), kWaitMs).ok || !tap(QStringLiteral("cancelButton"))) {
      return false;
    }
    return ui_.waitGone(QStringLiteral("AppUpgradeDialog"), kWaitMs).ok || fail("the upgrade offer to close");
  }

  // Taps `name` through `client` and checks that the press reached it (not a mask or a menu on top).
  bool tap(ui_driver::UiDriverClient& client, const QString& name) {
    const ui_driver::Reply hit = client.click(name);
    if (!hit.ok) return fail(QStringLiteral("%1 to tap (%2)").arg(name, hit.value));
    // "row#2" is the third widget named "row".
    const QString bare = name.contains(QLatin1Char('#')) ? name.left(name.lastIndexOf(QLatin1Char('#'))) : name;
    if (hit.value != bare) return fail(QStringLiteral("the press on %1, which reached %2").arg(name, hit.value));
    return true;
  }
  bool tap(const QString& name) { return tap(ui_, name); }

  // Picks the operation whose menu label is `label` (or one of `labels`, for either language) in the
  // index screen's operation menu; answers the label picked, empty on failure.
  QString chooseOperation(const QStringList& labels) {
    const auto failed = [this](const QString& what) {
      fail(what);
      return QString();
    };
    if (!ui_.waitFor(QStringLiteral("operationDropdown"), kWaitMs).ok)
      return failed(QStringLiteral("the operation menu"));
    if (!tap(QStringLiteral("operationDropdown"))) return {};
    if (!ui_.waitFor(QStringLiteral("dropdownItem"), kWaitMs).ok) return failed(QStringLiteral("the menu's rows"));
    for (int row = 0;; ++row) {
      const QString name = QStringLiteral("dropdownItem#%1").arg(row);
      const ui_driver::Reply text = ui_.read(name);
      if (!text.ok) return failed(QStringLiteral("an operation labelled %1").arg(labels.join(u'/')));
      if (!labels.contains(text.value)) continue;
      if (!tap(ui_, name)) return {};
      // The menu closes and the button shows the pick.
      if (!pollUntil([&] { return operation() == text.value; }) ||
          !ui_.waitGone(QStringLiteral("dropdownItem"), kWaitMs).ok) {
        return failed(QStringLiteral("the operation \"%1\" to be chosen").arg(text.value));
      }
      return text.value;
    }
  }
  bool chooseOperation(const QString& label) { return !chooseOperation(QStringList{label}).isEmpty(); }
  // The operation the index screen's menu shows.
  QString operation() { return ui_.property(QStringLiteral("operationDropdown"), QStringLiteral("value")).value; }

  // Taps the index screen's generate button and waits until the program has taken the tap: every
  // generation, and every operation that hands the selection to a tool window, starts by making its
  // own export folder. A tap is repeated only when it started nothing: no new folder, and the button
  // still offers to generate (the program may decline a tap while it is checking Photoshop).
  bool generate() {
    const int before = exportFolders();
    for (int tap = 0; tap < 3; ++tap) {
      if (!pollUntil([&] { return generateOffered(); })) return fail("the generate button to offer a generation");
      if (!this->tap(QStringLiteral("generateButton"))) return false;
      if (pollUntil([&] { return exportFolders() > before; }, kTapTakenMs)) return true;
      if (!generateOffered()) return fail("a generation that made no export folder");
    }
    return fail("the generate button to take a tap");
  }
  // Whether the index screen's generate button starts a generation when tapped (not one running).
  bool generateOffered() {
    return ui_.property(QStringLiteral("generateButton"), QStringLiteral("offersGenerate")).value ==
           QLatin1String("true");
  }

  // The selections the program exported from Photoshop so far, one folder each.
  int exportFolders() const {
    return int(
        QDir(home() + QStringLiteral("/Lumetra/lumetra/export")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
  }

  // The generation requests the stand-ins have received: WebUI generations and the account service's
  // task submissions. None when the session's engine is a WebUI of LUMETRA_TEST_WEBUI_URL: this test
  // cannot read what it was sent.
  std::optional<int> generationRequests() {
    if (!webUi_ && options_.webUiEngine) return std::nullopt;
    int count = 0;
    for (const QByteArray& line : webUi_ ? webUi_->out().split('\n') : QList<QByteArray>()) {
      count += line.startsWith("request POST /sdapi/v1/txt2img ") || line.startsWith("request POST /sdapi/v1/img2img ");
    }
    for (const QByteArray& line : account_->out().split('\n')) {
      count += line.startsWith("request ") && line.endsWith("/api/aiTask/submit");
    }
    return count;
  }

  // What the stand-in WebUI received so far, in order. None when the session's engine is a WebUI of
  // LUMETRA_TEST_WEBUI_URL.
  std::optional<std::vector<WebUiRequest>> webUiRequests() {
    if (!webUi_) return std::nullopt;
    const QList<QByteArray> lines = webUi_->out().split('\n');
    // "request POST /sdapi/v1/txt2img -> 200"; the stand-in wrote the n-th line's body as "<n>.body".
    // Bodies carry whole pictures, so each is read once.
    qsizetype seen = 0;
    for (const QByteArray& line : lines) {
      const QList<QByteArray> words = line.split(' ');
      if (words.size() < 3 || words[0] != "request" || seen++ < qsizetype(webUiRequests_.size())) continue;
      const QByteArray body =
          readAllOf(QDir(bodiesPath()).filePath(QStringLiteral("%1.body").arg(webUiRequests_.size())));
      webUiRequests_.push_back(
          {words[1], words[2], body.isEmpty() ? Json() : Json::parse(body.toStdString(), nullptr, false)});
    }
    return webUiRequests_;
  }

  // Where the plug-in stand-in placed each result so far, in document pixels, in order.
  QList<QRect> placements() {
    static const QRegularExpression placed(QStringLiteral("pushImage placed at (-?\\d+),(-?\\d+) size (\\d+)x(\\d+)"));
    QList<QRect> rects;
    for (auto it = placed.globalMatch(QString::fromUtf8(plugin_->out())); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      rects << QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    }
    return rects;
  }

  // Connects a driver client to the tool window `windowId` the main window opened.
  bool connectToolWindow(int windowId, ui_driver::UiDriverClient& client) {
    return client.connectTo(QStringLiteral("%1-w%2").arg(driverName()).arg(windowId), kWaitMs) ||
           fail(QStringLiteral("tool window %1's driver").arg(windowId));
  }

  ui_driver::UiDriverClient& ui() { return ui_; }
  LumetraProcess& lumetra() { return *lumetra_; }
  LumetraProcess& plugin() { return *plugin_; }
  // The stand-in WebUI's process; null when a real WebUI is used.
  LumetraProcess* webUiProcess() { return webUi_.get(); }
  bool usesStandInWebUi() const { return webUi_ != nullptr; }
  QString webUiUrl() const { return webUiUrl_; }
  QString home() const { return dir_.filePath(QStringLiteral("home")); }
  QString usrPath() const { return home() + QStringLiteral("/Lumetra/lumetra/Usr"); }
  QString driverName() const { return dir_.filePath(QStringLiteral("driver")); }
  QString path(const QString& name) const { return dir_.filePath(name); }

  // What the last failed step waited for, with the processes' output so far.
  QString why() {
    QString text = why_;
    if (lumetra_) text += QStringLiteral("\n--- lumetra:\n") + QString::fromUtf8(lumetra_->out());
    if (plugin_) text += QStringLiteral("\n--- plug-in:\n") + QString::fromUtf8(plugin_->out());
    if (webUi_) text += QStringLiteral("\n--- WebUI:\n") + QString::fromUtf8(webUi_->out());
    return text;
  }

 private:
  bool fail(const QString& what) {
    why_ = QStringLiteral("waiting for ") + what;
    return false;
  }
  bool fail(const char* what) { return fail(QString::fromUtf8(what)); }

  QString overridesPath() const { return dir_.filePath(QStringLiteral("overrides.json")); }
  QString screenPath() const { return dir_.filePath(QStringLiteral("screen.json")); }
  QString bodiesPath() const { return dir_.filePath(QStringLiteral("webui-bodies")); }

  bool writeScreen() {
    const Json screen{{"name", "stand-in"},
                      {"x", 0},
                      {"y", 0},
                      {"width", options_.screen.width()},
                      {"height", options_.screen.height()},
                      {"logicalDpi", 96},
                      {"logicalBaseDpi", 96},
                      {"dpr", 1.0}};
    return writeFile(screenPath(), QByteArray::fromStdString(Json{{"screens", Json::array({screen})}}.dump()));
  }

  bool startAccountService() {
    account_ = std::make_unique<LumetraProcess>(QStringList{QStringLiteral("--overrides"), overridesPath()},
                                                QProcessEnvironment::systemEnvironment(),
                                                QStringLiteral(FAKE_ACCOUNT_SERVICE));
    if (!account_->waitForLine("ready\n")) return fail("the account service stand-in");
    const QByteArray& out = account_->out();
    const QList<QByteArray> ports = out.mid(out.indexOf("ports ")).split('\n').first().split(' ');
    if (ports.size() != 3) return fail("the plug-in ports from the account service stand-in");
    jsxPort_ = QString::fromLatin1(ports[1]);
    eventPort_ = QString::fromLatin1(ports[2]);
    return true;
  }

  bool startPlugin() {
    plugin_ = std::make_unique<LumetraProcess>(
        QStringList{QStringLiteral("--jsx-port"), jsxPort_, QStringLiteral("--event-port"), eventPort_},
        QProcessEnvironment::systemEnvironment(), QStringLiteral(FAKE_PS_PLUGIN));
    return plugin_->waitForLine("serving") || fail("the plug-in stand-in");
  }

  bool startWebUi() {
    webUiUrl_ = qEnvironmentVariable(kWebUiUrlVariable);
    if (!webUiUrl_.isEmpty()) return true;
    // A new start keeps no body of the stand-in before it.
    if (!QDir(bodiesPath()).removeRecursively()) return fail("a clean folder for the WebUI's request bodies");
    webUiRequests_.clear();
    webUi_ = std::make_unique<LumetraProcess>(
        options_.webUiArguments + QStringList{QStringLiteral("--record-bodies"), bodiesPath()},
        QProcessEnvironment::systemEnvironment(), QStringLiteral(FAKE_SD_WEBUI));
    // The stand-in prints its address as its first line.
    if (!webUi_->waitForLine("\n")) return fail("the WebUI stand-in");
    webUiUrl_ = QString::fromUtf8(webUi_->out().split('\n').first()).trimmed();
    return true;
  }

  static bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
  }

  bool writeUserFolder() {
    if (!QDir().mkpath(usrPath())) return fail("the user folder");
    // An installed Photoshop is listed, so nothing asks for its path.
    const bool photoshop = writeFile(usrPath() + QStringLiteral("/photoshop_setting_config.json"), R"json({
      "photoshops": [{"path": "/opt/photoshop/Photoshop.exe", "name": "Photoshop (stand-in)",
                      "dir": "/opt/photoshop", "exec": "Photoshop.exe"}],
      "current_name": "Photoshop (stand-in)", "current_index": 0})json");
    if (!photoshop) return fail("the Photoshop settings file");
    if (!options_.webUiEngine) return true;
    using ai_engine::AIEngineItemEntity;
    const AIEngineItemEntity server =
        AIEngineItemEntity::newDefEntity(false, QStringLiteral("server"), QStringLiteral("-9"));
    AIEngineItemEntity local = AIEngineItemEntity::newDefEntity(true, QStringLiteral("stable_diffusion"), "a");
    local.stableDiffusionCfg->host = webUiUrl_;
    const Json list = Json{{"list", Json::array({server.toJson(), local.toJson()})}};
    ai_engine::StableDiffusionGlobalCfg cfg = ai_engine::StableDiffusionGlobalCfg::defCfg();
    cfg.stable_diffusion.host = webUiUrl_;
    if (!writeFile(usrPath() + QStringLiteral("/ai_cfg.json"), QByteArray::fromStdString(list.dump())) ||
        !writeFile(usrPath() + QStringLiteral("/stable_diffusion_a.json"),
                   QByteArray::fromStdString(cfg.toJson().dump()))) {
      return fail("the engine files");
    }
    return true;
  }

  // A tap is taken within moments; a tap that has changed nothing after this long was not taken.
  static constexpr int kTapTakenMs = 10000;

  DesignerSessionOptions options_;
  QTemporaryDir dir_;
  QString why_;
  QString jsxPort_;
  QString eventPort_;
  QString webUiUrl_;
  std::unique_ptr<LumetraProcess> account_;
  std::unique_ptr<LumetraProcess> plugin_;
  std::unique_ptr<LumetraProcess> webUi_;
  std::vector<WebUiRequest> webUiRequests_;
  std::unique_ptr<LumetraProcess> lumetra_;
  ui_driver::UiDriverClient ui_;
};

}  // namespace e2e
