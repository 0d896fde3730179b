#include "app/tool_windows/crop_image/crop_inputs.h"

#include <algorithm>
#include <cmath>

namespace crop_image {

QRectF sourceCropRect(const CropGeometry& geometry, double sourceWidthPx) {
  const QRectF& img = geometry.imgRect;
  if (img.width() <= 0) return {};
  const double k = sourceWidthPx / img.width();
  const QRectF overlap = geometry.cropRect.intersected(img);
  if (overlap.isEmpty()) return {};
  return QRectF((overlap.left() - img.left()) * k, (overlap.top() - img.top()) * k, overlap.width() * k,
                overlap.height() * k);
}

Json extraData(const CropGeometry& geometry) {
  const QRectF& crop = geometry.cropRect;
  const QRectF& img = geometry.imgRect;
  const QPointF centreShift = crop.center() - img.center();
  Json extra = Json::object();
  extra["offset"] = Json::array({centreShift.x() * geometry.pxPerUI, centreShift.y() * geometry.pxPerUI});
  extra["scale"] = img.width() > 0 ? geometry.oriImgRect.width() / img.width() : 1.0;
  const double ax = crop.width() > 0 ? (img.center().x() - crop.left()) / crop.width() : 0.0;
  const double ay = crop.height() > 0 ? (img.center().y() - crop.top()) / crop.height() : 0.0;
  extra["anchor"] = Json::array({ax, ay});
  return extra;
}

bool isSizePair(const std::vector<double>& values) {
  return values.size() == 2 && std::isfinite(values[0]) && std::isfinite(values[1]);
}

namespace {
bool isNumberPair(const Json& config, const char* key, bool positive) {
  const auto it = config.find(key);
  if (it == config.end() || !it->is_array() || it->size() != 2) return false;
  for (const Json& value : *it) {
    if (!value.is_number()) return false;
    const double number = value.get<double>();
    if (!std::isfinite(number) || (positive && number <= 0)) return false;
  }
  return true;
}
}  // namespace

bool hasUsableLaunchConfig(const Json& arguments) {
  if (!arguments.is_object()) return false;
  const auto config = arguments.find("psConfig");
  if (config == arguments.end() || !config->is_object()) return false;
  return isNumberPair(*config, "size", true) && isNumberPair(*config, "size_ai", false);
}

}  // namespace crop_image
