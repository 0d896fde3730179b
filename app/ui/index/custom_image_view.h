#pragma once

#include <optional>

#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "app/entity/ps/ps_config.h"

// A generated picture as a result tile shows it: the part of the picture that covers the Photoshop
// selection, scaled to fit the view without distortion and centred; the rest stays the parent's.
// An empty box until the file is read, and for good when it cannot be.
class CustomImageView : public QWidget {
  Q_OBJECT
 public:
  CustomImageView(QString path, QRectF sourceRect, QWidget* parent = nullptr);

  // The selection's rectangle in picture coordinates: "pos_ui" and "pos_ui_size" of the record's
  // configuration, missing numbers counting as 0.
  static QRectF sourceRectOf(const PSConfig& config);
  // Where the source rectangle lands in a view of `area`; empty when the rectangle has no area.
  static QRectF destinationRect(const QRectF& sourceRect, const QSizeF& area);

  QString path() const { return path_; }
  QRectF sourceRect() const { return sourceRect_; }
  void setSource(const QString& path, const QRectF& sourceRect);
  // The picture is clipped to the view's rectangle with these rounded corners.
  void setCornerRadius(double radius);
  // The decoded picture; none until loaded, or when the file is not a picture.
  const std::optional<QImage>& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void load();

  QString path_;
  QRectF sourceRect_;
  double cornerRadius_ = 0;
  std::optional<QImage> picture_;
};
