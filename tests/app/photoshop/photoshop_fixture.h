#pragma once

#include <memory>
#include <optional>
#include <ostream>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "app/photoshop/cmd_utils.h"
#include "app/photoshop/photoshop_setting_manager.h"
#include "foundation/base/async.h"
#include "foundation/base/json.h"
#include "tests/app/utils/overlay_fixture.h"

// One window with a toast overlay, an empty user folder, and a temporary disk with an
// environment-assets folder holding the plug-in file. The manager plays Windows unless a test says
// otherwise; starts of Photoshop are recorded, never made.
class PhotoshopTest : public OverlayFixture {
 protected:
  static constexpr const char* kPluginBytes = "lumetra plug-in bytes";

  struct Start {
    QString program;
    QStringList arguments;
    bool operator==(const Start&) const = default;
  };

  void SetUp() override;
  void TearDown() override;

  photoshop::PhotoshopSettingManager& manager() { return photoshop::PhotoshopSettingManager::instance(); }

  // A real folder "<tmp>/<folder>" holding Photoshop.exe (and an empty Plug-ins folder when asked),
  // as an item with the Windows form of its path and nothing derived yet.
  photoshop::PhotoshopItem installation(const QString& folder, bool withPluginsFolder = false);
  // The same item with exec, dir and name filled as adding it would.
  photoshop::PhotoshopItem formatted(const QString& folder, bool withPluginsFolder = false);
  // A path under the temporary folder, written the Windows way.
  QString winPath(const QString& relative) const;
  QString diskPath(const QString& relative) const { return tmp_.path() + "/" + relative; }
  QByteArray pluginIn(const QString& folder) const;

  static QString settingsFile();
  static void writeSettings(const QByteArray& bytes);
  static void writeSettings(const photoshop::PhotoshopSettingConfig& config);
  static QByteArray readSettingsBytes();
  static photoshop::PhotoshopSettingConfig readSettings();
  static void writeFile(const QString& path, const QByteArray& bytes);

  template <class T>
  static T run(QCoro::Task<T>&& task) {
    return base::runToCompletion(std::move(task));
  }

  bool logged(const QString& text) const { return logLines().contains(text); }
  bool loggedContaining(const QString& part) const;
  QString toastText() const;

  QList<Start> starts;

 private:
  QTemporaryDir tmp_;
};

QString names(const photoshop::PhotoshopSettingConfig& config);

namespace photoshop {
inline void PrintTo(const PhotoshopItem& item, std::ostream* os) {
  *os << '{' << item.path.toStdString() << " | " << item.name.toStdString() << " | " << item.dir.toStdString() << " | "
      << item.exec.toStdString() << '}';
}
}  // namespace photoshop
