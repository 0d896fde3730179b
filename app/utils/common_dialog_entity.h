#pragma once

#include <functional>
#include <optional>

#include <QString>

// What the two-button dialog shows and does. Setters answer the record so calls chain.
class CommonDialogEntity {
 public:
  using Click = std::function<void()>;

  // Both buttons shown; title and description not yet set.
  static CommonDialogEntity build();

  // The title; the text of tip_wx in the current language unless set before the first read.
  QString title() const;
  CommonDialogEntity& setTitle(QString title);

  // The caller sets it before the dialog is drawn.
  std::optional<QString> desc;
  std::optional<QString> leftText;
  std::optional<QString> rightText;
  Click leftClick;
  Click rightClick;
  bool showLeft = true;
  bool showRight = true;

  // Sets that side's text and action and shows the button.
  CommonDialogEntity& setLeftButton(QString text, Click onClick);
  CommonDialogEntity& setRightButton(QString text, Click onClick);

 private:
  mutable std::optional<QString> title_;
};
