#pragma once

#include <QWidget>

class SplashBloc;

namespace widgets {
class AssetImage;
class TextView;
}  // namespace widgets

// The poster, the logo in the middle and the start-up's progress as a percentage; redrawn on every
// state of its bloc. It has no controls.
class SplashView : public QWidget {
  Q_OBJECT
 public:
  explicit SplashView(SplashBloc* bloc, QWidget* parent = nullptr);

  QString progressText() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();

  SplashBloc* bloc_;
  widgets::AssetImage* poster_;
  widgets::AssetImage* logo_;
  widgets::TextView* progress_;
};
