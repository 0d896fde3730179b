#pragma once

#include <optional>
#include <string_view>

#include <QString>
#include <QWidget>

#include "app/widgets/image_loader/image_fit.h"

namespace widgets {

// Turns an image reference (a web address, a local file path or nothing) into a view. One per
// window, registered at start-up and built at its first lookup; web pictures are kept in the
// window's network image cache.
class ImageLoaderX {
 public:
  static constexpr std::string_view kTypeName = "ImageLoaderX";
  static constexpr int kFadeInMs = 250;

  enum class Source { empty, network, file };
  // "http…" (so "https…" too) is a web address, anything else but the empty text a file path.
  static Source sourceOf(const QString& url);

  // The current window's instance.
  static ImageLoaderX& of();

  // The placeholder asset for nothing; a web picture covering its box, fading in once loaded, with
  // the placeholder while it loads and when it fails; a file covering its box (the placeholder when
  // it cannot be read).
  QWidget* loadImage(const QString& url, const QString& placeholderAsset);
  // Any text but the empty one is taken as a web address: the picture fitted into width × height,
  // nothing while it loads; an empty box of that size for the empty text and after a failure.
  QWidget* loadImageWithoutPlaceholder(const QString& url, ImageFit fit, std::optional<double> height = std::nullopt,
                                       std::optional<double> width = std::nullopt);
  // A transparent box of the given size (unconstrained where none is given) with the asset at that
  // size centred in it.
  QWidget* _errorImageWidget(std::optional<double> width, std::optional<double> height, const QString& assetPath);
};

// Registers ImageLoaderX in the current window's registry (start-up step).
void registerImageLoaderX();

}  // namespace widgets
