#include <functional>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include "app/utils/dialog_placement.h"
#include "app/utils/file_picker_utils.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "tests/app/utils/overlay_fixture.h"
#include "tests/app/utils/qt_printers.h"

namespace {
class FilePickerTest : public OverlayFixture {
 protected:
  static QFileDialog* openPicker() {
    for (auto* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
  }
  // The toast a check left, or empty when it left none.
  QString toastAfter(const std::function<void()>& check) {
    overlay->toast()->dismiss();
    check();
    return overlay->toast()->isVisible() ? overlay->toast()->text() : QString();
  }
};
}  // namespace

TEST_F(FilePickerTest, PhotoshopProgramCheckPerSystem) {
  const QString winHint = "请选择 Photoshop.exe 应用程序";
  const QString macHint = "请选择 Photoshop 应用程序";
  const QString added = "该版本 Photoshop 已添加过了";
  const QString addedPath = "C:\\Program Files\\Adobe\\Adobe Photoshop 2022\\Photoshop.exe";
  const struct {
    OsKind os;
    std::optional<QString> path;
    bool accepted;
    QString toast;
  } cases[] = {
      {OsKind::windows, "C:\\Program Files\\Adobe\\Adobe Photoshop 2023\\Photoshop.exe", true, ""},
      {OsKind::windows, "C:/Program Files/Adobe/Adobe Photoshop 2023/photoshop.exe", true, ""},
      {OsKind::windows, "C:\\Tools\\photo.exe", false, winHint},
      {OsKind::windows, "C:\\Program Files\\Adobe\\Adobe Photoshop 2023\\Photoshop.EXE", false, winHint},
      {OsKind::windows, "C:\\Program Files\\Adobe\\Adobe Photoshop 2023\\setup.exe", false, winHint},
      {OsKind::windows, "", false, winHint},
      {OsKind::windows, std::nullopt, false, winHint},
      {OsKind::windows, addedPath, false, added},
      {OsKind::mac, "/Applications/Adobe Photoshop 2023/Adobe Photoshop 2023.app", true, ""},
      {OsKind::mac, "/Applications/Adobe Photoshop 2023/Adobe Photoshop 2023.app/", true, ""},
      {OsKind::mac, "/Applications/Adobe Photoshop 2023/Photoshop.exe", false, macHint},
      {OsKind::mac, "/Applications/Adobe Photoshop 2023/Adobe Photoshop 2023.APP", false, macHint},
      {OsKind::mac, "", false, macHint},
      {OsKind::linux, "/opt/anything", true, ""},
      {OsKind::linux, "", false, ""},
      {OsKind::linux, std::nullopt, false, ""},
  };
  const FilePickerUtils::PsExistCheck isAdded = [&](const QString& p) { return p == addedPath; };
  for (const auto& c : cases) {
    bool accepted = false;
    const QString toast =
        toastAfter([&] { accepted = FilePickerUtils::checkPSExecutable(c.path, false, c.os, isAdded); });
    EXPECT_EQ(accepted, c.accepted) << c.path.value_or("<none>").toStdString();
    EXPECT_EQ(toast, c.toast) << c.path.value_or("<none>").toStdString();
    // Where the check runs makes no difference.
    EXPECT_EQ(FilePickerUtils::checkPSExecutable(c.path, true, c.os, isAdded), c.accepted);
  }
}

TEST_F(FilePickerTest, WindowCheckUsesTheRegisteredList) {
  EXPECT_TRUE(
      FilePickerUtils::checkPSExecutable(QStringLiteral("/opt/Photoshop.exe"), false, OsKind::windows, nullptr));
  FilePickerUtils::setPsExistCheck([](const QString&) { return true; });
  const QString toast = toastAfter([] { FilePickerUtils::checkPSExecutable(QStringLiteral("/opt/x"), false); });
  if (currentOs() == OsKind::linux) EXPECT_EQ(toast, "该版本 Photoshop 已添加过了");
}

TEST_F(FilePickerTest, PickAnswersThePathAndASecondPickAnswersNoneAtOnce) {
  QTemporaryDir dir;
  const QString file = dir.filePath("Photoshop.exe");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();

  auto first = FilePickerUtils::open();
  QFileDialog* dialog = openPicker();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(base::runToCompletion(FilePickerUtils::open(), 1000), std::nullopt);

  dialog->selectFile(file);
  QMetaObject::invokeMethod(dialog, "accept");
  EXPECT_EQ(base::runToCompletion(std::move(first)), file);
  EXPECT_TRUE(logLines().contains("FilePicker 选择文件路径：" + file));

  // The flag is down again: a new pick opens, and cancelling it answers none.
  auto second = FilePickerUtils::open();
  ASSERT_TRUE(base::processEventsUntil([&] { return openPicker() != nullptr; }));
  openPicker()->reject();
  EXPECT_EQ(base::runToCompletion(std::move(second)), std::nullopt);
}

// The save dialog opens in the folder this window last saved to while that
// folder is there, else in the user's pictures folder, else in the home folder.
TEST_F(FilePickerTest, TheSaveDialogOpensOverTheWindowInTheLastFolderUsedOrThePicturesFolder) {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  ASSERT_TRUE(QDir().mkpath(pictures));
  QTemporaryDir dir;
  const QString chosen = dir.filePath(QStringLiteral("chosen"));
  ASSERT_TRUE(QDir().mkpath(chosen));
  const auto sameFolder = [](const QString& a, const QString& b) {
    return QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
  };
  // Opens a save dialog, checks where it opened, then saves to `target` or cancels.
  const auto saveOnce = [&](const QString& expectedFolder, const std::optional<QString>& target) {
    auto saving = FilePickerUtils::saveAs(QStringLiteral("lumetra_1.png"));
    QFileDialog* dialog = openPicker();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(sameFolder(dialog->directory().absolutePath(), expectedFolder))
        << dialog->directory().absolutePath().toStdString() << " != " << expectedFolder.toStdString();
    ASSERT_NE(dialog->windowHandle(), nullptr);
    EXPECT_EQ(dialog->windowHandle()->transientParent(), root->windowHandle());
    if (target) {
      dialog->selectFile(*target);
      QMetaObject::invokeMethod(dialog, "accept");
    } else {
      dialog->reject();
    }
    EXPECT_EQ(base::runToCompletion(std::move(saving)), target);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };

  saveOnce(pictures, chosen + QStringLiteral("/a.png"));
  // Remembered, also across a cancelled dialog.
  saveOnce(chosen, std::nullopt);
  saveOnce(chosen, std::nullopt);
  // A remembered folder that has gone.
  ASSERT_TRUE(QDir(chosen).removeRecursively());
  saveOnce(pictures, std::nullopt);
  ASSERT_TRUE(QDir(pictures).removeRecursively());
  EXPECT_TRUE(sameFolder(FilePickerUtils::saveFolder(), QDir::homePath()));
}

// The file picker opens in the folder of the last file picked while that folder is there, else in the
// user's pictures folder; it still offers files of any type.
TEST_F(FilePickerTest, ThePickerOpensInTheFolderOfTheLastPickOrThePicturesFolder) {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  ASSERT_TRUE(QDir().mkpath(pictures));
  QTemporaryDir dir;
  const QString program = dir.filePath(QStringLiteral("Adobe/Photoshop.exe"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(program).absolutePath()));
  QFile f(program);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  const auto sameFolder = [](const QString& a, const QString& b) {
    return QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
  };
  // Opens a picker, checks its folder, then picks `file` or cancels.
  const auto pickOnce = [&](const QString& expectedFolder, const std::optional<QString>& file) {
    auto picking = FilePickerUtils::open();
    QFileDialog* dialog = openPicker();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(sameFolder(dialog->directory().absolutePath(), expectedFolder))
        << dialog->directory().absolutePath().toStdString() << " != " << expectedFolder.toStdString();
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("All Files (*)")});
    if (file) {
      dialog->selectFile(*file);
      QMetaObject::invokeMethod(dialog, "accept");
    } else {
      dialog->reject();
    }
    EXPECT_EQ(base::runToCompletion(std::move(picking)), file);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };

  pickOnce(pictures, program);
  pickOnce(QFileInfo(program).absolutePath(), std::nullopt);
  // Saving a picture elsewhere does not move the picker, nor the reverse.
  EXPECT_TRUE(sameFolder(FilePickerUtils::saveFolder(), pictures));
  ASSERT_TRUE(QDir(QFileInfo(program).absolutePath()).removeRecursively());
  pickOnce(pictures, std::nullopt);
}

// Both dialogs open over the window that asks and inside the screen's available area, wherever on the
// screen that window is: Lumetra stands at the screen's left edge, beside Photoshop. Along each axis a
// dialog is centred over the window, or lies against the screen edge that centring would cross.
TEST_F(FilePickerTest, EveryFileDialogOpensOverItsWindowAndInsideTheScreen) {
  const QRect area = root->screen()->availableGeometry();
  root->resize(330, 420);
  const QSize frameSize = root->frameGeometry().size();
  const struct {
    const char* what;
    QPoint at;
  } places[] = {
      {"at the left edge", area.topLeft()},
      {"at the right edge", QPoint(area.right() + 1 - frameSize.width(), area.top() + 60)},
      {"at the bottom", QPoint(area.left() + 200, area.bottom() + 1 - frameSize.height())},
      {"in the middle", area.center() - QPoint(frameSize.width() / 2, frameSize.height() / 2)},
  };
  const struct {
    const char* what;
    std::function<QCoro::Task<std::optional<QString>>()> open;
  } dialogs[] = {
      {"save", [] { return FilePickerUtils::saveAs(QStringLiteral("lumetra_1.png")); }},
      {"open", [] { return FilePickerUtils::open(); }},
  };
  // Centred over `window` along one axis, or against the area's edge that centring would cross.
  const auto placedAlong = [](int start, int length, int windowCentre, int areaStart, int areaLength) {
    const int centred = windowCentre - length / 2;
    if (centred < areaStart) return start == areaStart;
    if (centred + length > areaStart + areaLength) return start + length == areaStart + areaLength;
    return std::abs(start - centred) <= 2;
  };
  for (const auto& d : dialogs) {
    for (const auto& place : places) {
      const std::string what = std::string(d.what) + " dialog, window " + place.what;
      root->move(place.at);
      QCoreApplication::processEvents();
      auto opening = d.open();
      QFileDialog* dialog = openPicker();
      ASSERT_NE(dialog, nullptr) << what;
      QCoreApplication::processEvents();
      const QRect frame = dialog->frameGeometry();
      const QPoint over = root->frameGeometry().center();
      EXPECT_TRUE(area.contains(frame)) << what << ": " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                        << frame.height();
      EXPECT_TRUE(placedAlong(frame.x(), frame.width(), over.x(), area.x(), area.width())) << what;
      EXPECT_TRUE(placedAlong(frame.y(), frame.height(), over.y(), area.y(), area.height())) << what;
      ASSERT_NE(dialog->windowHandle(), nullptr);
      EXPECT_EQ(dialog->windowHandle()->transientParent(), root->windowHandle()) << what;
      dialog->reject();
      EXPECT_EQ(base::runToCompletion(std::move(opening)), std::nullopt);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
}
