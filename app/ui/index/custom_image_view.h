#pragma once

#include <optional>

#include <QCoroTask>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "app/entity/ps/ps_config.h"

// A generated picture as a result tile shows it: the part of the picture that covers the Photoshop
// selection, scaled to fit the view without distortion and centred; the rest stays the parent's.
// The file is decoded off the UI thread at the size it is drawn in device pixels, and only the part
// shown is kept. An empty box until then, and for good when the file holds no picture.
class CustomImageView : public QWidget {
  Q_OBJECT
 public:
  // `frame` is the document's rectangle the picture shows; the source rectangle is in the same
  // coordinates. Without a frame the source rectangle is in the picture's own pixels.
  CustomImageView(QString path, QRectF sourceRect, QRectF frame = {}, QWidget* parent = nullptr);

  // The selection's rectangle: "pos_ui" and "pos_ui_size" of the record's configuration, missing
  // numbers counting as 0.
  static QRectF sourceRectOf(const PSConfig& config);
  // The cut of the document the generated picture shows ("pos_lt" to "pos_rb"); the scripts give the
  // selection's rectangle in the document's coordinates, while the picture is at the engine's size.
  // Empty when the configuration has no such cut.
  static QRectF frameOf(const PSConfig& config);
  // The source rectangle in the pixels of a picture of `pictureSize`, kept inside the picture.
  static QRectF pictureRect(const QRectF& sourceRect, const QRectF& frame, const QSize& pictureSize);
  // Where the source rectangle lands in a view of `area`; empty when the rectangle has no area.
  static QRectF destinationRect(const QRectF& sourceRect, const QSizeF& area);

  QString path() const { return path_; }
  QRectF sourceRect() const { return sourceRect_; }
  void setSource(const QString& path, const QRectF& sourceRect, const QRectF& frame = {});
  // The picture is clipped to the view's rectangle with these rounded corners.
  void setCornerRadius(double radius);
  // The part of the picture shown, at the view's device pixels; none until decoded, or when the file
  // is not a picture or the selection has no area.
  const std::optional<QImage>& picture() const { return picture_; }
  // Whether the decode for the current source and size has answered (with a picture or without).
  bool isSettled() const { return settled_; }

 signals:
  void pictureChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Asks for the picture at the view's current size unless that is what it has or awaits.
  void requestPicture();
  QCoro::Task<void> decode(int generation, QSize devicePixels);

  QString path_;
  QRectF sourceRect_;
  QRectF frame_;
  double cornerRadius_ = 0;
  std::optional<QImage> picture_;
  QSize requestedPixels_;
  int generation_ = 0;
  bool settled_ = false;
};
