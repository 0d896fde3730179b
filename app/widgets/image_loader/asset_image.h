#pragma once

#include <memory>
#include <optional>

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "app/widgets/image_loader/image_fit.h"

class QSvgRenderer;

namespace widgets {

// A picture from the application's assets ("assets/image/..."), PNG or SVG, drawn at a given size
// or, without one, at its natural size. SVGs are drawn as vectors, so they stay sharp at any scale.
class AssetImage : public QWidget {
  Q_OBJECT
 public:
  AssetImage(QString assetPath, std::optional<QSizeF> size = std::nullopt, ImageFit fit = ImageFit::contain,
             QWidget* parent = nullptr);
  ~AssetImage() override;

  QString assetPath() const { return assetPath_; }
  bool isLoaded() const;
  // The picture's own size in logical pixels; empty when the asset could not be read.
  QSizeF naturalSize() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString assetPath_;
  QString file_;
  std::optional<QSizeF> size_;
  ImageFit fit_;
  QImage raster_;
  // Shared by every view of the asset in the window: a grid shows one placeholder a thousand times.
  std::shared_ptr<QSvgRenderer> svg_;
};

// How often the window has parsed and drawn its vector assets, for the benchmarks and tests that
// check a grid of placeholders costs one of each per size.
struct AssetImageWork {
  int parses = 0;
  int renders = 0;
};
AssetImageWork assetImageWork();

}  // namespace widgets
