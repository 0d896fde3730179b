#include <optional>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include "app/assets/app_fonts.h"
#include "app/l10n/i18n.h"
#include "app/widgets/image_loader/image_loader_x.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"
#include "testing/ui_gallery/gallery.h"

namespace {

// "0.8,1.0,1.5" as scales; nothing when a part is not a positive number.
std::optional<QList<double>> scalesOf(const QString& text) {
  QList<double> scales;
  for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const double scale = part.trimmed().toDouble(&ok);
    if (!ok || !(scale > 0)) return std::nullopt;
    scales << scale;
  }
  if (scales.isEmpty()) return std::nullopt;
  return scales;
}

// Runs a section in a window scope of its own, set up as a tool window's start-up sets one up, so
// that nothing a section registers or loads (services, managers, stores) reaches the next one.
void runInFreshScope(const ui_gallery::SectionEntry& section, ui_gallery::Gallery& gallery) {
  base::WindowScope scope;
  registerUIX();
  widgets::registerImageLoaderX();
  base::runToCompletion(I18N::reloadLang(l10n::LangExtension::code(gallery.lang())));
  ui_gallery::useScreenScale(gallery.screenScale());
  section.run(gallery);
  // What the section's views left to delete goes while the state they may reach still exists.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

// ui_gallery [--scales 0.8,1.0,1.5] [output folder] [section ...]
// Writes the pictures of every section (or of the named ones) in Chinese and English, at screen
// scale 1 or at each of the scales given.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Nothing the views store may land in the developer's own settings.
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Lumetra"));
  QCoreApplication::setApplicationName(QStringLiteral("lumetra"));

  QStringList args = app.arguments().mid(1);
  QList<double> scales{1.0};
  if (const auto at = args.indexOf(QStringLiteral("--scales")); at >= 0) {
    const std::optional<QList<double>> given = scalesOf(args.value(at + 1));
    if (!given) {
      QTextStream(stderr) << "--scales takes numbers above 0 separated by commas, e.g. 0.8,1.0,1.5\n";
      return 2;
    }
    scales = *given;
    args.remove(at, 2);
  }
  const QString output = args.value(0, QCoreApplication::applicationDirPath() + QStringLiteral("/ui_gallery_png"));
  const QStringList only = args.mid(1);

  // The run's own scope; each section gets one of its own below.
  base::WindowScope scope;
  LogX::setPlatformOutput(false);
  app_assets::registerAppFonts();

  QTextStream out(stdout);
  int pictures = 0;
  for (double scale : scales) {
    for (Lang lang : {Lang::zh_CN, Lang::en_US}) {
      QString path = output + QLatin1Char('/') + l10n::LangExtension::code(lang);
      // Scale 1 keeps the folder it always had.
      if (scale != 1.0) path += QLatin1Char('/') + QString::number(scale);
      QDir folder(path);
      folder.mkpath(QStringLiteral("."));
      for (const auto& section : ui_gallery::sections()) {
        if (!only.isEmpty() && !only.contains(section.name)) continue;
        ui_gallery::Gallery gallery(folder, lang, section.name, scale);
        runInFreshScope(section, gallery);
        for (const QString& file : gallery.written()) out << file << '\n';
        pictures += static_cast<int>(gallery.written().size());
      }
    }
  }
  out << pictures << " pictures\n";
  return pictures > 0 ? 0 : 1;
}
