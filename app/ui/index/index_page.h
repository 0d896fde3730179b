#pragma once

#include <memory>

#include <QWidget>

#include "foundation/router_wrapper/route_settings.h"

class IndexBloc;
class IndexView;

// The index screen: creates its bloc, gives it its first event and shows its view. The bloc lives
// as long as the page and is closed when the page goes.
class IndexPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kRouteName = QStringLiteral("index");

  explicit IndexPage(QWidget* parent = nullptr);
  ~IndexPage() override;

  IndexBloc& bloc() { return *bloc_; }
  IndexView* view() const { return view_; }

 private:
  std::unique_ptr<IndexBloc> bloc_;
  IndexView* view_;
};
