#pragma once

#include <memory>

#include <QDateTime>
#include <QList>
#include <QStringList>

#include "app/utils/process_launcher.h"
#include "tests/app/photoshop/photoshop_fixture.h"

// Records the programs a window starts instead of starting them.
class RecordingLauncher : public ProcessLauncher {
 public:
  struct Call {
    QString program;
    QStringList arguments;
    bool waited;
    bool operator==(const Call&) const = default;
  };

  bool startDetached(const QString& program, const QStringList& arguments) override;
  QCoro::Task<std::optional<int>> run(QString program, QStringList arguments) override;

  QList<Call> calls;
};

// A main-window-like window (500 x 720, one design unit per pixel) with its overlay, the language
// tables, the Photoshop test disk, and a tap clock that moves on a second at every reading so the
// window-wide tap debounce never swallows a test's tap.
class DialogsTest : public PhotoshopTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A press and release in the middle of `widget`, delivered to it directly.
  static void click(QWidget* widget);
  // The view of the top dialog as T, or null.
  template <class T>
  T* topDialog() const {
    return qobject_cast<T*>(overlay->topDialogView());
  }
  QString visibleToast() const { return toastText(); }

  std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();

 private:
  QDateTime tapClock_ = QDateTime::currentDateTime();
};
