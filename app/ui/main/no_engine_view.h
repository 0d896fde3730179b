#pragma once

#include <functional>

#include <QWidget>

namespace widgets {
class TextView;
}

// What the main frame shows while no current AI engine exists: the logo, the empty-list text and
// the button that opens the connection dialog.
class NoEngineView : public QWidget {
  Q_OBJECT
 public:
  explicit NoEngineView(std::function<void()> onConnect, QWidget* parent = nullptr);

  QWidget* connectButton() const { return connectButton_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* connectButton_;
  QWidget* footerLine_;
};
