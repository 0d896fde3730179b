#pragma once

#include <functional>

#include <QLineEdit>
#include <QRgb>
#include <QString>
#include <QWidget>

#include "app/l10n/lang_img_key.h"

namespace widgets {
class AssetImage;
class TextView;
class TextEditController;
}  // namespace widgets
class LoadingView;

namespace engine_list {

// A button face: a background picture with one line of bold text centred on it, or the loading
// dots in place of the text while busy.
class ImageTextFace : public QWidget {
  Q_OBJECT
 public:
  ImageTextFace(double designWidth, double designHeight, QWidget* parent = nullptr);

  void setLook(l10n::LangImgKey background, const QString& text, QRgb textColor);
  void setBusy(bool busy);

  QString text() const;
  QRgb textColor() const { return textColor_; }
  l10n::LangImgKey background() const { return background_; }
  bool isBusy() const { return busy_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutChildren();

  double designWidth_;
  double designHeight_;
  l10n::LangImgKey background_ = l10n::LangImgKey::bg_conn_inactive;
  QRgb textColor_ = 0;
  bool busy_ = false;
  widgets::AssetImage* image_ = nullptr;
  widgets::TextView* label_ = nullptr;
  LoadingView* dots_ = nullptr;
};

// A one-line field over a text controller. The filter runs on every edit, typed or pasted, before
// the text reaches the field; onEdited gets the field's text after each user edit.
class EngineTextField : public QLineEdit {
  Q_OBJECT
 public:
  using Filter = std::function<QString(const QString&)>;

  EngineTextField(widgets::TextEditController* controller, const QString& hint, int maxLength, Filter filter,
                  std::function<void(const QString&)> onEdited, QWidget* parent = nullptr);

 private:
  void edited(const QString& text);

  Filter filter_;
  std::function<void(const QString&)> onEdited_;
};

}  // namespace engine_list
