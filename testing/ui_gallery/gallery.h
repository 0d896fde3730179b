#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QDir>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "app/l10n/lang.h"
#include "app/multi_window/enum_window.h"

// The picture book of the shared views. A section is one function that builds views and hands each
// to shot(); sections add themselves with UI_GALLERY_SECTION in a file of their own under sections/,
// inside a namespace named for the file (the section files are compiled together in unity batches):
//
//   namespace gallery_dialogs {
//   UI_GALLERY_SECTION(dialogs) {
//     gallery.shot("confirm", new MyDialog(...));
//   }
//   }  // namespace gallery_dialogs
//
// Every section runs once per language and screen scale, each time in a window scope of its own, so
// what one section registers never reaches another; each picture is written to
// <output>/<lang>/<section>_<name>.png at scale 1 and to <output>/<lang>/<scale>/<section>_<name>.png
// at the others.
//
// A whole window is drawn inside a WindowScale, which sets the window's UI factor and screen scale
// as the program's start-up does and gives the window's size; components are drawn at the tool
// windows' factor.
namespace ui_gallery {

// Makes the product's scaler see a display of the design screen's size times `scale`, from which
// it works out that screen scale itself, and sets the components' factor at it.
void useScreenScale(double scale);

// One window's scale, set through the product's own scaler as start-up sets it: the main window's
// UI factor and design size, or a tool window's. The components' scale comes back when it ends.
class WindowScale {
 public:
  static WindowScale mainWindow();
  static WindowScale toolWindow(const multi_window::EnumWindow& window);
  ~WindowScale();
  WindowScale(const WindowScale&) = delete;
  WindowScale& operator=(const WindowScale&) = delete;

  // The window's size, as start-up hands it to the window.
  QSize windowSize() const { return windowSize_; }

 private:
  WindowScale(double uiFactor, QSizeF designSize);

  QSize windowSize_;
};

class Gallery {
 public:
  Gallery(QDir output, Lang lang, QString section, double screenScale = 1.0);

  Lang lang() const { return lang_; }
  bool isChinese() const { return lang_ != Lang::en_US; }
  double screenScale() const { return screenScale_; }
  // A picture size chosen for screen scale 1, at this run's scale.
  QSize scaled(int width, int height) const { return {qRound(width * screenScale_), qRound(height * screenScale_)}; }

  // Takes `view`, lays it out at `size` (its size hint when empty) on `background`, lets its
  // animations and loads run for `settleMs` and then, when `ready` is given, until it holds (a
  // warning after five seconds), stops any loading dots mid-cycle so they show, and writes the
  // picture. The view is deleted afterwards.
  void shot(const QString& name, QWidget* view, QSize size = {}, QColor background = defaultBackground(),
            int settleMs = 60, const std::function<bool()>& ready = {});
  // A window already on screen (a menu, a tip bubble), written as it is; the caller keeps it.
  void shotWindow(const QString& name, QWidget* window);
  // `window` as the screen shows it with `popups` (menus it opened) over it at their places; the
  // picture grows to hold a popup that reaches past the window. The caller keeps them all.
  void shotScreen(const QString& name, QWidget* window, const QList<QWidget*>& popups);

  // Runs the event loop for `ms`, so taps, animations and loads can happen between shots.
  static void wait(int ms);
  static QColor defaultBackground() { return QColor(0x30, 0x30, 0x30); }

  const QStringList& written() const { return written_; }

 private:
  QString fileFor(const QString& name) const;
  void save(const QString& name, QWidget* widget);

  QDir output_;
  Lang lang_;
  QString section_;
  double screenScale_;
  QStringList written_;
};

using Section = std::function<void(Gallery& gallery)>;

struct SectionEntry {
  QString name;
  Section run;
};

std::vector<SectionEntry>& sections();

struct SectionRegistrar {
  SectionRegistrar(const char* name, Section run) { sections().push_back({QString::fromUtf8(name), std::move(run)}); }
};

}  // namespace ui_gallery

#define UI_GALLERY_SECTION(name)                                                                          \
  static void uiGallerySection_##name(::ui_gallery::Gallery& gallery);                                    \
  static const ::ui_gallery::SectionRegistrar uiGalleryRegistrar_##name(#name, &uiGallerySection_##name); \
  static void uiGallerySection_##name(::ui_gallery::Gallery& gallery)
