#pragma once

#include <QWidget>

namespace dialogs {

// A generation failed in a way the help explains.
class AiFailDialog : public QWidget {
  Q_OBJECT
 public:
  explicit AiFailDialog(QWidget* parent = nullptr);

  QWidget* helpButton() const { return helpButton_; }

 private:
  QWidget* helpButton_ = nullptr;
};

// A local engine lacks the ControlNet extension or its model: large in the main window, small in
// the tool windows.
class HelpDialog : public QWidget {
  Q_OBJECT
 public:
  explicit HelpDialog(bool isSmall, QWidget* parent = nullptr);

  bool isSmall() const { return isSmall_; }
  QWidget* helpButton() const { return helpButton_; }

 private:
  bool isSmall_;
  QWidget* helpButton_ = nullptr;
};

}  // namespace dialogs
