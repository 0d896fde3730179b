/*
 * Turns an image reference into a widget. An empty reference gets a box holding the placeholder
 * asset, a web address an ImageBox that downloads and fades in, and any other text an ImageBox
 * that reads a local file. Network loads run as launched coroutines, so each widget is returned
 * before its picture arrives.
 */
#include "app/widgets/image_loader/image_loader_x.h"

#include <cmath>
#include <memory>

#include <QVBoxLayout>

#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/image_loader/image_box.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"

namespace widgets {

ImageLoaderX::Source ImageLoaderX::sourceOf(const QString& url) {
  if (url.isEmpty()) return Source::empty;
  // A plain prefix test, with no parsing of the scheme: a relative file path that begins with
  // these four letters is also treated as a web address.
  if (url.startsWith(QLatin1String("http"))) return Source::network;
  return Source::file;
}

ImageLoaderX& ImageLoaderX::of() { return services_factory::of<ImageLoaderX>(); }

QWidget* ImageLoaderX::loadImage(const QString& url, const QString& placeholderAsset) {
  switch (sourceOf(url)) {
    case Source::empty:
      return _errorImageWidget(std::nullopt, std::nullopt, placeholderAsset);
    case Source::network: {
      // The download runs in the background; if the box is destroyed first, loadNetwork drops the
      // answer.
      auto* box = new ImageBox({ImageFit::cover, placeholderAsset, kFadeInMs, std::nullopt, std::nullopt});
      base::launch(box->loadNetwork(url), QStringLiteral("loading a network image"));
      return box;
    }
    case Source::file:
      break;
  }
  // Files get no fade; loadFile reads the header at once and fails right away when there is no
  // picture.
  auto* box = new ImageBox({ImageFit::cover, placeholderAsset, 0, std::nullopt, std::nullopt});
  box->loadFile(url);
  return box;
}

QWidget* ImageLoaderX::loadImageWithoutPlaceholder(const QString& url, ImageFit fit, std::optional<double> height,
                                                   std::optional<double> width) {
  // Options take width before height, the reverse of this method's parameters. No placeholder is
  // passed, so loading and failure both leave a transparent box.
  auto* box = new ImageBox({fit, QString(), 0, width, height});
  if (url.isEmpty()) {
    box->showFailure();
    return box;
  }
  // Every non-empty text goes to the network cache here, a file path included.
  base::launch(box->loadNetwork(url), QStringLiteral("loading a network image"));
  return box;
}

QWidget* ImageLoaderX::_errorImageWidget(std::optional<double> width, std::optional<double> height,
                                         const QString& assetPath) {
  auto* box = new QWidget();
  box->setAttribute(Qt::WA_TranslucentBackground);
  if (width) box->setFixedWidth(static_cast<int>(std::lround(*width)));
  if (height) box->setFixedHeight(static_cast<int>(std::lround(*height)));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* image = new AssetImage(assetPath);
  if (width || height) {
    // The natural size comes from an unsized instance, which is then deleted. A missing side takes
    // its natural length unscaled: width 40 with a natural 24×32 gives 40×32, not 40×53.
    const QSizeF natural = image->naturalSize();
    delete image;
    image = new AssetImage(assetPath, QSizeF(width.value_or(natural.width()), height.value_or(natural.height())));
    layout->addWidget(image, 0, Qt::AlignCenter);
  } else {
    // Unsized, the picture fills the box its caller gives it (a style tile), as a loaded picture does.
    image->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(image);
  }
  return box;
}

void registerImageLoaderX() {
  // Registers a factory that builds the shared instance when the registry calls it.
  services_factory::register_<ImageLoaderX>([] { return std::make_shared<ImageLoaderX>(); });
}

}  // namespace widgets
