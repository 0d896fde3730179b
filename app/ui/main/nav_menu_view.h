#pragma once

#include <functional>
#include <vector>

#include <QWidget>

namespace widgets {
class TextView;
}

// The main frame's narrow menu: one entry per page from the top, the version at the bottom.
class NavMenuView : public QWidget {
  Q_OBJECT
 public:
  NavMenuView(int selected, std::function<void(int index)> onTap, QWidget* parent = nullptr);

  int selected() const { return selected_; }
  void setSelected(int index);
  // The tap control of an entry; null out of range.
  QWidget* entry(int index) const;
  int entryCount() const { return int(entries_.size()); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Entry {
    QWidget* tap;
    QWidget* box;
  };

  std::vector<Entry> entries_;
  int selected_;
};
