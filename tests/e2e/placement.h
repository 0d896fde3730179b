#pragma once
// Where a result lands in the stand-in document, what the designer's choices say it should be, and a
// table of both for the test's output.
#include <cstdio>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>

#include "foundation/base/json.h"
#include "tests/e2e/designer_session.h"

namespace e2e {

// The stand-in document's 512 x 512 selection at 100,50, cut with the index screen's padding of 20:
// the picture every operation starts from, and the place a result of it goes back to.
inline const QRect kSelectionCut(80, 30, 552, 552);

// The editor's frame carried into the document through the picture that shows the cut: each edge keeps
// its distance from the picture's, in the cut's pixels.
inline QRect frameInDocument(const QRectF& frame, const QRectF& picture, const QRect& cut = kSelectionCut) {
  const double kx = cut.width() / picture.width();
  const double ky = cut.height() / picture.height();
  const double left = cut.x() + (frame.left() - picture.left()) * kx;
  const double top = cut.y() + (frame.top() - picture.top()) * ky;
  const double right = cut.x() + (frame.right() - picture.left()) * kx;
  const double bottom = cut.y() + (frame.bottom() - picture.top()) * ky;
  return QRect(qRound(left), qRound(top), qRound(right - left), qRound(bottom - top));
}

// Whether every edge of `a` lies within `px` of the same edge of `b` (rounding on either side).
inline bool edgesNear(const QRect& a, const QRect& b, int px = 2) {
  const auto near = [px](int x, int y) { return qAbs(x - y) <= px; };
  return near(a.x(), b.x()) && near(a.y(), b.y()) && near(a.x() + a.width(), b.x() + b.width()) &&
         near(a.y() + a.height(), b.y() + b.height());
}

inline QString rectText(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The size of a picture sent as base64 text; empty when it is none.
inline QSize pictureSize(const Json& base64) {
  if (!base64.is_string()) return {};
  return QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(base64.get<std::string>()))).size();
}

inline bool isGeneration(const WebUiRequest& request) {
  return request.method == "POST" && (request.path == "/sdapi/v1/txt2img" || request.path == "/sdapi/v1/img2img" ||
                                      request.path == "/sdapi/v1/extra-single-image");
}

// The generation requests the stand-in WebUI received after its first `from` requests.
inline std::vector<WebUiRequest> generationsSince(const std::vector<WebUiRequest>& requests, std::size_t from) {
  std::vector<WebUiRequest> out;
  for (std::size_t i = from; i < requests.size(); ++i) {
    if (isGeneration(requests[i])) out.push_back(requests[i]);
  }
  return out;
}

struct PlacementRow {
  QString operation;
  QString screen;
  QString frame;
  QRect expected;
  std::optional<QRect> placed;
};

inline void printPlacements(const std::vector<PlacementRow>& rows) {
  std::printf("\n| operation | screen | frame | expected | placed |\n|---|---|---|---|---|\n");
  for (const PlacementRow& row : rows) {
    std::printf("| %s | %s | %s | %s | %s |\n", qPrintable(row.operation), qPrintable(row.screen),
                qPrintable(row.frame), qPrintable(rectText(row.expected)),
                row.placed ? qPrintable(rectText(*row.placed)) : "nothing");
  }
  std::fflush(stdout);
}

}  // namespace e2e
