#include "app/cloud/picture_header.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include "app/global/constants.h"

namespace picture_header {

int maxResultSide() { return int(GlobalConst::maxAreaSize.width()) * kLargestMagnification; }

std::optional<QSize> declaredSize(QIODevice* device) {
  QImageReader reader(device);
  if (reader.format().isEmpty()) return std::nullopt;
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return std::nullopt;
  return size;
}

std::optional<QSize> declaredSize(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  return declaredSize(&buffer);
}

std::optional<QSize> declaredSizeOfFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return declaredSize(&file);
}

std::optional<QString> resultFault(const std::optional<QSize>& size, int maxSide, const QString& what) {
  if (!size) return what + QStringLiteral(" is not an image");
  if (size->width() <= maxSide && size->height() <= maxSide) return std::nullopt;
  return what + QStringLiteral(" is %1 x %2 pixels, larger than %3 on a side")
                    .arg(size->width())
                    .arg(size->height())
                    .arg(maxSide);
}

}  // namespace picture_header
