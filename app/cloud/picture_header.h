#pragma once

#include <optional>

#include <QByteArray>
#include <QSize>
#include <QString>

class QIODevice;

// What a generated picture's header declares, read without decoding the picture: a result is
// checked before it takes its place, and a few bytes of header can declare gigabytes of pixels.
namespace picture_header {

// The largest magnification the screens offer ("4x").
inline constexpr int kLargestMagnification = 4;

// The longest side any result may have: the largest selection at the largest magnification.
int maxResultSide();

// The size the header gives, when the bytes start like a picture Qt reads; nothing otherwise. Only
// the header is read, so a prefix of the picture is enough, and a picture too large for Qt to decode
// in one piece still has its size.
std::optional<QSize> declaredSize(QIODevice* device);
std::optional<QSize> declaredSize(const QByteArray& bytes);
std::optional<QSize> declaredSizeOfFile(const QString& path);

// Why a picture of `size` (nothing: no picture) is no result of at most `maxSide` pixels a side;
// nothing when it is one. `what` names the picture in the text ("the WebUI picture").
std::optional<QString> resultFault(const std::optional<QSize>& size, int maxSide, const QString& what);

}  // namespace picture_header
