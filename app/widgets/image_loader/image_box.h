#pragma once

#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include "app/widgets/image_loader/image_fit.h"

namespace widgets {

class AssetImage;
struct PictureRequest;

// A picture that may arrive later: while it is on its way, and when it fails, it shows its
// placeholder (an asset at its own size, centred) or nothing; once there, the picture fitted into
// the box, optionally fading in. Files and downloads are decoded off the UI thread at the size the box
// shows them in device pixels, once the box has a size, and only that is kept.
class ImageBox : public QWidget {
  Q_OBJECT
 public:
  enum class Phase { loading, loaded, failed };

  struct Options {
    ImageFit fit = ImageFit::cover;
    // Asset path; empty: nothing shows while loading or after a failure.
    QString placeholderAsset;
    int fadeInMs = 0;
    // Fixed sides; an unset side takes what the layout gives.
    std::optional<double> width;
    std::optional<double> height;
  };

  explicit ImageBox(Options options, QWidget* parent = nullptr);

  Phase phase() const { return phase_; }
  // The picture as decoded for the box: at most the box's device pixels in the fit's proportions.
  const QImage& image() const { return image_; }
  ImageFit fit() const { return options_.fit; }
  // How far the fade-in has come, 0 to 1 (1 without a fade).
  double opacity() const { return opacity_; }
  // Null when the box has no placeholder or the picture is shown.
  AssetImage* placeholder() const;

  // A picture already at hand shows at once, without fading in.
  void showImage(const QImage& image, bool fade);
  void showFailure();

  // Loads `url` through the window's network image cache. The box may be gone when the answer
  // comes; the answer is then dropped.
  QCoro::Task<void> loadNetwork(QString url);
  // Shows the picture file at `path`; a file that holds no picture fails at once.
  void loadFile(const QString& path);

  QSize sizeHint() const override;

 signals:
  void phaseChanged(widgets::ImageBox::Phase phase);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  enum class Source { none, network, file };

  void setPhase(Phase phase);
  QSize devicePixels() const;
  PictureRequest request(const QSize& devicePixels) const;
  // Asks for the picture at the box's current size unless that is what it has or awaits.
  void requestPicture();
  QCoro::Task<void> decodeFor(QSize devicePixels);

  Options options_;
  Source source_ = Source::none;
  QString address_;
  QByteArray bytes_;
  QSize sourceSize_;
  QSize requestedPixels_;
  bool fadeNext_ = false;
  Phase phase_ = Phase::loading;
  QImage image_;
  double opacity_ = 1.0;
  QPointer<AssetImage> placeholder_;
  QVariantAnimation fade_;
};

}  // namespace widgets
