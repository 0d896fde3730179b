#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include "app/assets/app_fonts.h"
#include "app/l10n/i18n.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/utils/uix.h"
#include "app/widgets/image_loader/image_loader_x.h"
#include "foundation/base/async.h"
#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"
#include "testing/ui_gallery/gallery.h"

// ui_gallery [output folder] [section ...]
// Writes the pictures of every section (or of the named ones) in Chinese and English.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Nothing the views store may land in the developer's own settings.
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Lumetra"));
  QCoreApplication::setApplicationName(QStringLiteral("lumetra"));

  const QStringList args = app.arguments().mid(1);
  const QString output = args.value(0, QCoreApplication::applicationDirPath() + QStringLiteral("/ui_gallery_png"));
  const QStringList only = args.mid(1);

  base::WindowScope scope;
  LogX::setPlatformOutput(false);
  app_assets::registerAppFonts();
  // A tool window's factor on a design-sized screen: sizes are 0.8 of the design values.
  plateform_adapter::ScreenAdapter2::instance().setUiFactor(0.8);
  registerUIX();
  widgets::registerImageLoaderX();

  QTextStream out(stdout);
  int pictures = 0;
  for (Lang lang : {Lang::zh_CN, Lang::en_US}) {
    base::runToCompletion(I18N::reloadLang(l10n::LangExtension::code(lang)));
    QDir folder(output + QLatin1Char('/') + l10n::LangExtension::code(lang));
    folder.mkpath(QStringLiteral("."));
    for (const auto& section : ui_gallery::sections()) {
      if (!only.isEmpty() && !only.contains(section.name)) continue;
      ui_gallery::Gallery gallery(folder, lang, section.name);
      section.run(gallery);
      for (const QString& file : gallery.written()) out << file << '\n';
      pictures += static_cast<int>(gallery.written().size());
    }
  }
  out << pictures << " pictures\n";
  return pictures > 0 ? 0 : 1;
}
