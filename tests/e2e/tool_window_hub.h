#pragma once
// The test plays the main window: its hub starts real lumetra tool windows by launchMultiWindow, and the
// messages the windows send the main window are kept. Each window runs through a small wrapper that
// adds the environment the test asks for (toolWindowEnvironment()) and keeps what the window prints in
// "tool-<id>.out" of the test's folder.
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include "app/multi_window/multi_window_hub.h"
#include "app/multi_window/multi_window_service.h"
#include "app/multi_window/on_multi_window_event.h"
#include "app/multi_window/window_message_handler.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "foundation/services_wrapper/services_factory.h"
#include "testing/ui_driver/ui_driver_client.h"
#include "tests/e2e/lumetra_process.h"

namespace e2e {

class ToolWindowHubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QString script = QStringLiteral("#!/bin/sh\n");
    const QProcessEnvironment extra = toolWindowEnvironment();
    for (const QString& key : extra.keys()) {
      script += QStringLiteral("export %1=%2\n").arg(key, shellQuoted(extra.value(key)));
    }
    // A window learns its id only once it is handed its window: its output is named by its process.
    script += QStringLiteral("exec %1 \"$@\" >>%2/tool-$$.out 2>&1\n")
                  .arg(shellQuoted(QStringLiteral(LUMETRA_EXECUTABLE)), shellQuoted(dir.path()));
    const QString wrapper = dir.filePath(QStringLiteral("tool_window.sh"));
    QFile file(wrapper);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script.toUtf8());
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);

    multi_window::HubOptions options;
    options.serverName = dir.filePath(QStringLiteral("hub"));
    options.executable = wrapper;
    hub = std::make_shared<multi_window::MultiWindowHub>(options);
    ASSERT_TRUE(hub->listen()) << hub->errorString().toStdString();
    QObject::connect(hub.get(), &multi_window::MultiWindowHub::windowStarted,
                     [this](int id, qint64 pid) { processOf[id] = pid; });
    services_factory::registerInstance<multi_window::MultiWindowService>(hub);
    multi_window::installWindowMessageHandler();
    subscription = event_wrapper::registerGlobalEvent<multi_window::OnMultiWindowEvent>(
        [this](const multi_window::OnMultiWindowEvent& e) { received.push_back(e); });
  }

  void TearDown() override {
    if (hub) {
      hub->closeAllWindows();
      base::processEventsUntil([&] { return hub->subWindowIds().isEmpty(); }, kWaitMs);
    }
    subscription.cancel();
  }

  // What the tool windows get on top of this process's environment.
  virtual QProcessEnvironment toolWindowEnvironment() const { return {}; }

  // The UI driver in every tool window (a window serves "<driverName>-w<id>") and a data folder of
  // their own under the test's folder.
  QProcessEnvironment drivenEnvironment() const {
    QProcessEnvironment env = ui_driver::driverEnvironment(driverName(), QProcessEnvironment());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    return env;
  }
  QString driverName() const { return dir.filePath(QStringLiteral("driver")); }
  QString dataHome() const { return dir.filePath(QStringLiteral("data")); }
  // The tool windows' user folder under drivenEnvironment().
  QString usrPath() const { return dataHome() + QStringLiteral("/Lumetra/lumetra/Usr"); }

  QByteArray toolOutput(int id) const {
    const auto it = processOf.find(id);
    if (it == processOf.end()) return QByteArray();
    QFile file(dir.filePath(QStringLiteral("tool-%1.out").arg(it->second)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  int receivedCount(const QString& method, int from) const {
    int count = 0;
    for (const auto& e : received) count += e.method == method && e.fromWindowId == from ? 1 : 0;
    return count;
  }
  bool mainReceived(const QString& method, int from) const { return receivedCount(method, from) > 0; }
  bool waitForMain(const QString& method, int from, int timeoutMs = kWaitMs) {
    return base::processEventsUntil([&] { return mainReceived(method, from); }, timeoutMs);
  }

  QTemporaryDir dir;
  base::WindowScope scope;
  std::shared_ptr<multi_window::MultiWindowHub> hub;
  std::map<int, qint64> processOf;  // the process each window id was last started in
  std::vector<multi_window::OnMultiWindowEvent> received;
  event_wrapper::Subscription subscription;

 private:
  static QString shellQuoted(QString text) {
    text.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
  }
};

}  // namespace e2e
