#pragma once

#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/ui/settings/settings_bloc.h"

namespace widgets {
class TextView;
}

// A painted on/off switch; turning it changes only what it shows.
class SettingsSwitch : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsSwitch(QWidget* parent = nullptr);
  bool isOn() const { return on_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool on_ = false;
};

// The settings screen: who is signed in, the invitation code, the menu rows, the sign-out button and
// the footer. Every state is drawn the same way, the loading one included, and the user's id, the
// code and the row texts are read again at each drawing.
class SettingsView : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsView(SettingsBloc* bloc, QWidget* parent = nullptr);

  // The row of a shown menu kind; null for a kind without a row.
  QWidget* row(MenuItemType type) const;
  QWidget* shareRow() const { return shareRow_; }
  QWidget* signOutButton() const { return signOutButton_; }
  // Null unless the build shows the floating-ball row.
  SettingsSwitch* floatingSwitch() const { return floatingSwitch_; }
  QString uidText() const;
  QString codeText() const;

  // The sign-out button's question; its quit button signs out.
  void askSignOut();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct MenuRow {
    MenuItemType type;
    QWidget* tap;
    widgets::TextView* text;
  };

  void render();

  QPointer<SettingsBloc> bloc_;
  widgets::TextView* uid_ = nullptr;
  widgets::TextView* shareText_ = nullptr;
  widgets::TextView* code_ = nullptr;
  QWidget* shareRow_ = nullptr;
  std::vector<MenuRow> rows_;
  SettingsSwitch* floatingSwitch_ = nullptr;
  QWidget* signOutButton_ = nullptr;
};
