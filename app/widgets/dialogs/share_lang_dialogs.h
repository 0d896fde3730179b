#pragma once

#include <QCoroTask>
#include <QPlainTextEdit>
#include <QWidget>

#include "app/l10n/lang.h"

namespace dialogs {

// Passes Lumetra on: the invitation text with the user's own code and the link, copied by the
// button or a double tap on the text. The dialog stays open after copying.
class ShareDialog : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kShareEvent = QStringLiteral("share_code");
  static inline const QString kInvitationPath = QStringLiteral("/index.html?sfrom=");

  explicit ShareDialog(QWidget* parent = nullptr);

  // The user's invitation code; "" without a login record.
  static QString userCode();
  // The invitation text, the web page and the code, joined.
  static QString shareText();

  // Puts the share text on the clipboard, reports the share and shows the toast.
  void copy();

  QPlainTextEdit* linkController() const { return linkController_; }
  QWidget* copyButton() const { return copyButton_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QPlainTextEdit* linkController_ = nullptr;
  QWidget* copyButton_ = nullptr;
};

// Switches between Simplified Chinese and English, here and in every open tool window.
class SwitchLangDialog : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kChangeLangMethod = QStringLiteral("change_lang");

  explicit SwitchLangDialog(Lang lang, QWidget* parent = nullptr);

  Lang lang() const { return lang_; }
  // A tap on a row.
  void select(Lang lang);
  // The confirm button: apply and store the language, close, tell the tool windows.
  QCoro::Task<void> confirm();

  QWidget* row(Lang lang) const;
  // Whether the row shows the chosen mark.
  bool isMarked(Lang lang) const;
  QWidget* confirmButton() const { return confirmButton_; }

 private:
  struct Row {
    Lang lang;
    QWidget* tap;
    QWidget* agree;
    QWidget* noAgree;
  };

  Row makeRow(Lang lang, const QString& text);
  void refresh();

  Lang lang_;
  std::vector<Row> rows_;
  QWidget* confirmButton_ = nullptr;
  bool isConfirming_ = false;
};

}  // namespace dialogs
