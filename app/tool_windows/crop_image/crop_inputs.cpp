#include "app/tool_windows/crop_image/crop_inputs.h"

#include <algorithm>
#include <cmath>

namespace crop_image {

QRectF sourceCropRect(const CropGeometry& geometry, QSizeF sourcePx) {
  const QRectF& img = geometry.imgRect;
  if (img.width() <= 0 || img.height() <= 0) return {};
  // Each axis on its own: the picture is stretched over imgRect, whose shape is the selection's.
  const double kx = sourcePx.width() / img.width();
  const double ky = sourcePx.height() / img.height();
  const QRectF overlap = geometry.cropRect.intersected(img);
  if (overlap.isEmpty()) return {};
  return QRectF((overlap.left() - img.left()) * kx, (overlap.top() - img.top()) * ky, overlap.width() * kx,
                overlap.height() * ky);
}

std::optional<QRectF> cutInDocument(const PSConfig& config) {
  if (!isSizePair(config.pos_lt_final) || !isSizePair(config.pos_rb_final)) return std::nullopt;
  const QRectF cut(QPointF(config.pos_lt_final[0], config.pos_lt_final[1]),
                   QPointF(config.pos_rb_final[0], config.pos_rb_final[1]));
  if (!(cut.width() > 0) || !(cut.height() > 0)) return std::nullopt;
  return cut;
}

std::optional<QRectF> frameInDocument(const CropGeometry& geometry, const QRectF& cut) {
  const QRectF& img = geometry.imgRect;
  if (!(img.width() > 0) || !(img.height() > 0)) return std::nullopt;
  const double kx = cut.width() / img.width();
  const double ky = cut.height() / img.height();
  const QRectF& frame = geometry.cropRect;
  return QRectF(QPointF(cut.left() + (frame.left() - img.left()) * kx, cut.top() + (frame.top() - img.top()) * ky),
                QPointF(cut.left() + (frame.right() - img.left()) * kx, cut.top() + (frame.bottom() - img.top()) * ky));
}

void writePlacement(PSConfig& config, const CropGeometry& geometry) {
  // "size_expend" and "offset" are document pixels: the script in Photoshop knows the cut but nothing of
  // the editor (its UI units change with the screen, the window and the view zoom), so the window maps
  // the frame into the document and the script only places it. "offset" is how far the frame's centre
  // lies from the cut's centre; "scale" (the picture's own pixels per displayed one) and "anchor" (the
  // picture's centre inside the frame, as fractions) describe the editor and do not move the result.
  QRectF cut;
  if (const std::optional<QRectF> written = cutInDocument(config)) {
    cut = *written;
  } else if (isSizePair(config.size)) {
    cut = QRectF(0, 0, config.size[0], config.size[1]);
  }
  const QRectF& crop = geometry.cropRect;
  const QRectF& img = geometry.imgRect;
  const QRectF frame = frameInDocument(geometry, cut).value_or(QRectF());
  const QPointF centreShift = frame.center() - cut.center();
  config.size_expend = {frame.width(), frame.height()};
  Json extra = Json::object();
  extra["offset"] = Json::array({centreShift.x(), centreShift.y()});
  extra["scale"] = img.width() > 0 ? geometry.oriImgRect.width() / img.width() : 1.0;
  const double ax = crop.width() > 0 ? (img.center().x() - crop.left()) / crop.width() : 0.0;
  const double ay = crop.height() > 0 ? (img.center().y() - crop.top()) / crop.height() : 0.0;
  extra["anchor"] = Json::array({ax, ay});
  config.extra_data = std::move(extra);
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
