#pragma once

#include <QWidget>

// The index screen: creates its bloc, gives it its first event and shows its view.
class IndexPage : public QWidget {
  Q_OBJECT
 public:
  explicit IndexPage(QWidget* parent = nullptr);
};
