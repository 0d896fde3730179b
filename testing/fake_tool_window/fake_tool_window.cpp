// Runs under a test's hub as a spare (`multi_window_spare`) or a window started for itself
// (`multi_window_handed`) that is handed `multi_window <id> <start text>`. It starts like
// a real tool window (client, message handler, entry) and answers through the hub:
//   on start                 -> "fake_started" {"argv": [...]} to the main window
//   "fake_report_state"      -> "fake_state" {the top-level widget's geometry, limits, title, flags}
//   "fake_send" {"to", "method", "arguments"} -> that call, sent from here
//   any other call           -> "fake_received" {"from", "method", "arguments"}
// When LUMETRA_FAKE_TOOL_WINDOW_RECORD names a folder, "<id>.txt" there gets one line per exit and why.
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "app/multi_window/multi_window_entry.h"
#include "app/multi_window/multi_window_tools.h"
#include "app/multi_window/on_multi_window_event.h"
#include "app/multi_window/spare_window.h"
#include "app/multi_window/tool_window_client.h"
#include "app/multi_window/window_message_handler.h"
#include "foundation/base/window_scope.h"
#include "foundation/services_wrapper/services_factory.h"

using namespace multi_window;

namespace {

// Keeps an orphan from living forever should its test crash without closing it.
constexpr int kSafetyExitMs = 120000;

QString gRecordFile;

void record(const QString& line) {
  if (gRecordFile.isEmpty()) return;
  QFile file(gRecordFile);
  if (file.open(QIODevice::Append | QIODevice::Text)) file.write((line + QLatin1Char('\n')).toUtf8());
}

Json rectJson(const QRect& r) { return Json{{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}}; }

Json stateOf(QWidget* w) {
  Json state = Json::object();
  state["geometry"] = rectJson(w->geometry());
  state["minimumWidth"] = w->minimumWidth();
  state["minimumHeight"] = w->minimumHeight();
  state["maximumWidth"] = w->maximumWidth();
  state["maximumHeight"] = w->maximumHeight();
  state["title"] = w->windowTitle().toStdString();
  state["frameless"] = w->windowFlags().testFlag(Qt::FramelessWindowHint);
  state["alwaysOnTop"] = w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  state["visible"] = w->isVisible();
  QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  state["screen"] = rectJson(screen ? screen->availableGeometry() : QRect());
  return state;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && waitsForItsWindow(argv[1])) keepSpareSocketPrivate();
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Lumetra"));
  QCoreApplication::setApplicationName(QStringLiteral("lumetra"));
  QStringList args = app.arguments().mid(1);
  // Started as a spare or for its window, it waits to be handed its window as the real program does.
  if (argc > 1 && waitsForItsWindow(argv[1])) {
    std::optional<SpareAssignment> handed = becomeHandedWindow();
    if (!handed) return 4;
    args = std::move(handed->arguments);
  }
  if (args.size() < 2 || args.at(0) != QLatin1String("multi_window")) return 2;

  const int id = args.at(1).toInt();
  const QString recordDir = qEnvironmentVariable("LUMETRA_FAKE_TOOL_WINDOW_RECORD");
  if (!recordDir.isEmpty()) gRecordFile = QDir(recordDir).filePath(QStringLiteral("%1.txt").arg(id));

  base::WindowScope scope(id);
  auto client = std::make_shared<ToolWindowClient>(id);
  services_factory::registerInstance<MultiWindowService>(client);
  installWindowMessageHandler();
  QObject::connect(
      client.get(), &ToolWindowClient::hubLost, &app,
      [] {
        record(QStringLiteral("exit hub-lost"));
        QCoreApplication::quit();
      },
      Qt::QueuedConnection);
  client->start();

  Json argList = Json::array();
  for (const QString& a : args) argList.push_back(a.toStdString());
  MultiWindowTools::sendEventToMain(QStringLiteral("fake_started"), Json{{"argv", argList}});

  std::unique_ptr<_MultiSubWindow> shell;
  try {
    shell = multiWindowEntry(args);
  } catch (const std::exception& e) {
    record(QStringLiteral("exit entry-failed"));
    return 3;
  }
  QObject::connect(
      shell.get(), &_MultiSubWindow::closed, &app,
      [] {
        record(QStringLiteral("exit closed"));
        QCoreApplication::quit();
      },
      Qt::QueuedConnection);

  _MultiSubWindow* window = shell.get();
  auto subscription = event_wrapper::registerGlobalEvent<OnMultiWindowEvent>([window](const OnMultiWindowEvent& e) {
    if (e.method == QLatin1String("fake_report_state")) {
      MultiWindowTools::sendEventToMain(QStringLiteral("fake_state"), stateOf(window));
    } else if (e.method == QLatin1String("fake_send")) {
      multiWindowService().invokeMethod(static_cast<int>(safe_convert::asInt(e.arguments, "to")),
                                        safe_convert::asString(e.arguments, "method"),
                                        e.arguments.value("arguments", Json(nullptr)));
    } else {
      MultiWindowTools::sendEventToMain(
          QStringLiteral("fake_received"),
          Json{{"from", e.fromWindowId}, {"method", e.method.toStdString()}, {"arguments", e.arguments}});
    }
  });

  QTimer::singleShot(kSafetyExitMs, &app, [] {
    record(QStringLiteral("exit safety-timer"));
    QCoreApplication::quit();
  });
  const int code = app.exec();
  subscription.cancel();
  return code;
}
