#pragma once

#include <functional>
#include <vector>

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

namespace plateform_adapter {

struct WindowOptions {
  QSizeF size;
  bool center = false;
  QSizeF minimumSize;
  QSizeF maximumSize;
  bool alwaysOnTop = false;
  bool transparentBackground = true;
  bool skipTaskbar = false;
  bool titleBarHidden = true;
  bool windowButtonVisible = false;
};

class WindowListener {
 public:
  virtual ~WindowListener() = default;
  virtual void onWindowResized() {}
  virtual void onWindowBlur() {}
  virtual void onWindowFocus() {}
};

// The main window's manager: options, flags and listeners on the one top-level widget.
class WindowManager : public QObject {
  Q_OBJECT
 public:
  static WindowManager& instance();

  void attach(QWidget* window);
  QWidget* window() const { return window_; }

  QCoro::Task<void> ensureInitialized();
  // Applies the options and runs `readyStep` once the window is ready; does not wait for it.
  void waitUntilReadyToShow(const WindowOptions& options, std::function<QCoro::Task<void>()> readyStep);

  QCoro::Task<void> setAsFrameless();
  QCoro::Task<void> setAlwaysOnTop(bool on);
  QCoro::Task<void> setHasShadow(bool on);
  QCoro::Task<void> setBrightnessDark();
  QCoro::Task<void> setResizable(bool on);
  QCoro::Task<void> show();
  QCoro::Task<void> focus();
  QCoro::Task<void> minimize();
  // Back from minimised, at its earlier size and place.
  QCoro::Task<void> restore();

  bool isFrameless() const;
  bool isAlwaysOnTop() const;
  bool isResizable() const { return resizable_; }

  void addListener(std::shared_ptr<WindowListener> listener);
  void removeAllListeners();
  size_t listenerCount() const { return listeners_.size(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setFlag(Qt::WindowType flag, bool on);
  QPointer<QWidget> window_;
  bool resizable_ = true;
  std::vector<std::shared_ptr<WindowListener>> listeners_;
};

}  // namespace plateform_adapter
