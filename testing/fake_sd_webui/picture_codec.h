#pragma once

#include <optional>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include "foundation/base/json.h"

namespace fake_sd_webui {

// Pictures as the WebUI moves them: base64 text in, base64 PNG out.
class PictureCodec {
 public:
  // A picture text as the WebUI accepts it (plain base64 or a "data:image/...;base64," URL);
  // throws the WebUI's 500 "Invalid encoded image" when it is not a decodable picture.
  static QImage decode(const Json& text);
  // A real PNG of that size, filled with `colour`, as base64 text. Cheap at any size.
  static std::string png(int width, int height, QColor colour);
  // The same PNG's bytes.
  static QByteArray onePng(int width, int height, QColor colour);
  // The colour of a picture that has only one; nothing otherwise.
  static std::optional<QColor> singleColour(const QImage& image);
  static std::string png(const QImage& image);
  // A colour that differs between seeds, so tests can tell pictures apart.
  static QColor colourFor(qint64 seed);
};

}  // namespace fake_sd_webui
