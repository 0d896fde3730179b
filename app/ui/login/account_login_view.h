#pragma once

#include <functional>

#include <QWidget>

class AccountLoginBloc;
class QLineEdit;

namespace widgets {
class AssetImage;
class ToolBarView;
}  // namespace widgets

// The login screen over the poster: the main title bar without the fold control, the logo, the
// e-mail and password fields, the login button, the account service's web pages and, in
// test-service builds, the test login. It writes what is typed into the bloc's current state and
// redraws on every state.
class AccountLoginView : public QWidget {
  Q_OBJECT
 public:
  explicit AccountLoginView(AccountLoginBloc* bloc, QWidget* parent = nullptr);

  // The e-mail text as last typed did not look like an address.
  bool isEmailInvalid() const { return isEmailInvalid_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildField(QLineEdit* edit, QWidget* trailing);
  QWidget* buildNote(const QString& text, const QString& objectName);
  QWidget* buildLink(const QString& text, const QString& objectName, double size, std::function<void()> open);
  void onEmailEdited(const QString& text);
  void onPasswordEdited(const QString& text);
  void togglePassword();
  void render();

  AccountLoginBloc* bloc_;
  widgets::AssetImage* poster_;
  QWidget* content_;
  widgets::ToolBarView* toolbar_;
  QLineEdit* email_;
  QLineEdit* password_;
  widgets::AssetImage* eyeHidden_;
  widgets::AssetImage* eyeShown_;
  QWidget* emailWarning_;
  QWidget* passwordError_;
  bool isEmailInvalid_ = false;
};
