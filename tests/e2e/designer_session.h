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

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "testing/ui_driver/ui_driver_client.h"
#include "tests/e2e/lumetra_process.h"

namespace e2e {

// Set to run against a real WebUI instead of the stand-in.
inline constexpr const char* kWebUiUrlVariable = "LUMETRA_TEST_WEBUI_URL";

struct DesignerSessionOptions {
  // The WebUI entry is the current engine; otherwise the service's built-in one is.
  bool webUiEngine = true;
};

class DesignerSession {
 public:
  explicit DesignerSession(DesignerSessionOptions options = {}) : options_(options) {}

  // Starts the stand-ins and the program, logs in and waits for the index screen. On false, why() says
  // what did not come.
  bool start() {
    if (!dir_.isValid()) return fail(QStringLiteral("no temporary folder"));
    if (!startAccountService() || !startPlugin() || !startWebUi() || !writeUserFolder()) return false;
    QProcessEnvironment env = ui_driver::driverEnvironment(driverName());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home());
    env.insert(QStringLiteral("LUMETRA_CONFIG_OVERRIDES"), overridesPath());
    lumetra_ = std::make_unique<LumetraProcess>(QStringList{}, env);
    if (!ui_.connectTo(driverName() + QStringLiteral("-main"), kWaitMs)) return fail("the main window's driver");
    return logIn();
  }

  // Picks the operation whose menu label is `label` in the index screen's operation menu.
  bool chooseOperation(const QString& label) {
    if (!ui_.click(QStringLiteral("operationDropdown")).ok) return fail("the operation menu");
    if (!ui_.waitFor(QStringLiteral("dropdownItem"), kWaitMs).ok) return fail("the operation menu's rows");
    for (int row = 0;; ++row) {
      const QString name = QStringLiteral("dropdownItem#%1").arg(row);
      const ui_driver::Reply text = ui_.read(name);
      if (!text.ok) return fail(QStringLiteral("no operation labelled \"%1\"").arg(label));
      if (text.value == label) {
        if (!ui_.click(name).ok) return fail("the operation row");
        return lumetra_->waitForLine(QStringLiteral("AI操作选中： %1\n").arg(label).toUtf8()) ||
               fail("the operation choice");
      }
    }
  }

  // Taps the index screen's generate button until the program takes the tap (a tap while a menu is
  // still closing does not reach it) and waits for `heard` in the program's output.
  bool generate(const QByteArray& heard = "setGenState new： EnumAIState.GetImage") {
    for (int tap = 0; tap < 3; ++tap) {
      // While the operation menu closes the button may be covered for a moment: wait, then tap.
      if (!ui_.waitFor(QStringLiteral("generateButton"), kWaitMs).ok) return fail("the generate button");
      ui_.click(QStringLiteral("generateButton"));
      if (lumetra_->waitForLine(heard, kWaitMs / 3)) return true;
    }
    return fail(QStringLiteral("no \"%1\" after generate").arg(QString::fromUtf8(heard)));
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
    webUi_ = std::make_unique<LumetraProcess>(QStringList{}, QProcessEnvironment::systemEnvironment(),
                                              QStringLiteral(FAKE_SD_WEBUI));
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

  bool logIn() {
    // No stored token: the splash hands over to the login screen.
    if (!ui_.waitFor(QStringLiteral("loginEmail"), kWaitMs).ok) return fail("the login screen");
    if (!ui_.type(QStringLiteral("loginEmail"), QStringLiteral("designer@example.com")).ok ||
        !ui_.type(QStringLiteral("loginPassword"), QStringLiteral("123456")).ok ||
        !ui_.click(QStringLiteral("loginButton")).ok) {
      return fail("the login form");
    }
    if (!ui_.waitFor(QStringLiteral("indexView"), kWaitMs).ok) return fail("the index screen");
    // The stand-in offers a newer version; the designer puts the upgrade off.
    if (!ui_.waitFor(QStringLiteral("AppUpgradeDialog"), kWaitMs).ok) return fail("the upgrade offer");
    // A tap right after the login tap falls inside the window's tap debounce and is not taken: tap again.
    for (int tap = 0; tap < 5; ++tap) {
      ui_.click(QStringLiteral("cancelButton"));
      if (ui_.waitGone(QStringLiteral("AppUpgradeDialog"), kWaitMs / 5).ok) return true;
    }
    return fail("the upgrade offer to close");
  }

  DesignerSessionOptions options_;
  QTemporaryDir dir_;
  QString why_;
  QString jsxPort_;
  QString eventPort_;
  QString webUiUrl_;
  std::unique_ptr<LumetraProcess> account_;
  std::unique_ptr<LumetraProcess> plugin_;
  std::unique_ptr<LumetraProcess> webUi_;
  std::unique_ptr<LumetraProcess> lumetra_;
  ui_driver::UiDriverClient ui_;
};

}  // namespace e2e
