/*
 * Lays out the login form over a full-size poster and keeps the fields in step with the bloc's
 * state. Edits write straight into the bloc's current state and its controllers. render reads that
 * state back on each stateChanged and after local changes, setting a field's text only when it
 * differs. The e-mail warning comes from a check of each edit kept in the view, while the password
 * error comes from the state. The login button, Enter in either field and the test-login link all
 * send events to the bloc.
 */
#include "app/ui/login/account_login_view.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "app/global/build_config.h"
#include "app/l10n/i18n.h"
#include "app/theme/theme.h"
#include "app/ui/login/account_login_bloc.h"
#include "app/utils/launch_web.h"
#include "app/widgets/buttons/button_widgets.h"
#include "app/widgets/common/units.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/title_bar/tool_bar.h"
#include "foundation/base/async.h"
#include "foundation/widget_collections/scale_tap.h"

namespace {
namespace lm = theme::login;
using l10n::LangKey;
using widgets::sdPx;
using widgets::themeColor;

// The rounded box a login field sits in.
class LoginFieldBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // The box fills its whole rect with a rounded rectangle of the field colour and draws no
  // outline.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColor(lm::fieldFill));
    const double radius = sd(lm::fieldRadius);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
  }
};

// The layout is handed back through the out parameter so the caller can fill the row; the returned
// row owns it.
QWidget* transparentRow(QHBoxLayout** layout) {
  auto* row = new QWidget;
  row->setAttribute(Qt::WA_TranslucentBackground);
  *layout = new QHBoxLayout(row);
  (*layout)->setContentsMargins(0, 0, 0, 0);
  (*layout)->setSpacing(0);
  return row;
}

// Underline is passed only for links; otherwise no decoration is set.
widgets::TextView* loginText(const QString& text, QRgb color, double size, bool underline = false) {
  return new widgets::TextView(
      text,
      widgets::Font_Regular_400(themeColor(color), sd(size),
                                underline ? std::optional(widgets::TextDecoration::underline) : std::nullopt),
      Qt::AlignLeft | Qt::AlignVCenter);
}

bool isEmailLike(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^[\\w-]+(\\.[\\w-]+)*@[\\w-]+(\\.[\\w-]+)+$"));
  return pattern.match(text).hasMatch();
}

// The browser's failure is not shown; the launcher has logged it.
void openForgetPassword() {
  base::launch(launchWeb(AccountLoginBloc::forgetPasswordUrl()), QStringLiteral("forgotten-password page"));
}

void openRegister() { base::launch(launchWeb(AccountLoginBloc::registerUrl()), QStringLiteral("registration page")); }

}  // namespace

// The poster and the content are both children of the view outside any layout, and resizeEvent
// sizes them. The content is created after the poster, so it stacks above it.
AccountLoginView::AccountLoginView(AccountLoginBloc* bloc, QWidget* parent)
    : QWidget(parent),
      bloc_(bloc),
      poster_(new widgets::AssetImage(I18N::img(LangImgKey::bg_poster), std::nullopt, widgets::ImageFit::fill, this)),
      content_(new QWidget(this)) {
  setObjectName(QStringLiteral("loginView"));
  content_->setAttribute(Qt::WA_TranslucentBackground);
  auto* page = new QVBoxLayout(content_);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  toolbar_ = widgets::ToolBar::mainToolbar(this, false);
  toolbar_->setObjectName(QStringLiteral("loginTitleBar"));
  if (toolbar_->closeIcon) toolbar_->closeIcon->setObjectName(QStringLiteral("titleBarClose"));
  page->addWidget(toolbar_);

  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // A fixed-width column, centred, with the stretch below pushing it to the top.
  auto* columnBox = new QWidget;
  columnBox->setAttribute(Qt::WA_TranslucentBackground);
  columnBox->setFixedWidth(sdPx(lm::columnWidth));
  columnBox->setLayout(column);
  page->addWidget(columnBox, 0, Qt::AlignHCenter);
  page->addStretch(1);

  column->addSpacing(sdPx(lm::gapBeforeLogo));
  column->addWidget(
      new widgets::AssetImage(I18N::img(LangImgKey::logo_name_slogan), QSizeF(sd(lm::logoWidth), sd(lm::logoHeight))),
      0, Qt::AlignHCenter);
  column->addSpacing(sdPx(lm::gapAfterLogo));

  // The e-mail.
  column->addWidget(loginText(I18N::text(LangKey::email), lm::label, lm::labelSize));
  column->addSpacing(sdPx(lm::gapAfterLabel));
  email_ = new QLineEdit;
  email_->setObjectName(QStringLiteral("loginEmail"));
  email_->setPlaceholderText(I18N::text(LangKey::input_email));
  column->addWidget(buildField(email_, nullptr));
  emailWarning_ = buildNote(I18N::text(LangKey::enter_email_legal), QStringLiteral("loginEmailWarning"));
  auto* warningRow = new QWidget;
  warningRow->setAttribute(Qt::WA_TranslucentBackground);
  // The note row keeps a fixed height, so showing or hiding the warning does not shift the fields
  // below it.
  warningRow->setFixedHeight(sdPx(lm::noteRowHeight));
  auto* warningLayout = new QHBoxLayout(warningRow);
  warningLayout->setContentsMargins(0, 0, 0, 0);
  warningLayout->addWidget(emailWarning_);
  warningLayout->addStretch(1);
  column->addWidget(warningRow);
  column->addSpacing(sdPx(lm::gapBetweenFields));

  // The password, with its eye at the right end.
  column->addWidget(loginText(I18N::text(LangKey::password), lm::label, lm::labelSize));
  column->addSpacing(sdPx(lm::gapAfterLabel));
  password_ = new QLineEdit;
  password_->setObjectName(QStringLiteral("loginPassword"));
  password_->setPlaceholderText(I18N::text(LangKey::input_password));
  // Hidden characters show as bullets on every platform style.
  // A style sheet draws the whole field, so it also keeps the field see-through and its text colour.
  password_->setStyleSheet(
      QStringLiteral("QLineEdit { lineedit-password-character: 8226; background: transparent; border: none; "
                     "color: %1; }")
          .arg(themeColor(lm::fieldText).name()));
  // Both eye faces sit in the tap, and render shows only the one that matches the hidden flag.
  auto* eyeFaces = new QWidget;
  eyeFaces->setAttribute(Qt::WA_TranslucentBackground);
  auto* eyeLayout = new QHBoxLayout(eyeFaces);
  eyeLayout->setContentsMargins(0, 0, 0, 0);
  const QSizeF eyeSize(sd(lm::eyeIconSize), sd(lm::eyeIconSize));
  eyeHidden_ = new widgets::AssetImage(I18N::img(LangImgKey::passwordHide), eyeSize);
  eyeShown_ = new widgets::AssetImage(I18N::img(LangImgKey::passwordShow), eyeSize);
  eyeLayout->addWidget(eyeHidden_);
  eyeLayout->addWidget(eyeShown_);
  auto* eye = new widget_collections::IconTap([this] { togglePassword(); }, eyeFaces);
  eye->setObjectName(QStringLiteral("loginPasswordEye"));
  eye->setCursor(Qt::PointingHandCursor);
  column->addWidget(buildField(password_, eye));

  // The error row keeps a fixed height like the warning row, and the stretch pushes the
  // forgotten-password link to the right end.
  QHBoxLayout* errorLayout = nullptr;
  QWidget* errorRow = transparentRow(&errorLayout);
  errorRow->setFixedHeight(sdPx(lm::noteRowHeight));
  passwordError_ = buildNote(I18N::text(LangKey::password_error), QStringLiteral("loginPasswordError"));
  errorLayout->addWidget(passwordError_);
  errorLayout->addStretch(1);
  errorLayout->addWidget(buildLink(I18N::text(LangKey::forget_password), QStringLiteral("loginForgetPassword"),
                                   lm::noteSize, openForgetPassword));
  column->addWidget(errorRow);

  column->addSpacing(sdPx(lm::gapBeforeButton));
  // The button is as wide as the column.
  auto* button = widgets::ButtonWidgets::primaryActiveButton(
      I18N::text(LangKey::login), sd(lm::buttonHeight), QMarginsF(), [this] { bloc_->add(LoginAccountLoginEvent{}); },
      sd(lm::columnWidth));
  button->setObjectName(QStringLiteral("loginButton"));
  column->addWidget(button, 0, Qt::AlignHCenter);
  column->addSpacing(sdPx(lm::gapAfterButton));

  QHBoxLayout* registerLayout = nullptr;
  QWidget* registerRow = transparentRow(&registerLayout);
  registerLayout->addStretch(1);
  registerLayout->addWidget(loginText(I18N::text(LangKey::no_account), lm::note, lm::registerSize));
  registerLayout->addSpacing(sdPx(4));
  registerLayout->addWidget(
      buildLink(I18N::text(LangKey::to_register), QStringLiteral("loginRegister"), lm::registerSize, openRegister));
  registerLayout->addStretch(1);
  column->addWidget(registerRow);

  // The test-login link exists only in test-service builds, matching the bloc's own check.
  if (BuildConfig::get().testService) {
    auto* text = loginText(QStringLiteral("测试登录"), lm::testLogin, lm::testLoginSize);
    auto* testLogin = new widget_collections::CommonTap([this] { bloc_->add(TestLoginEvent{}); }, text);
    testLogin->setObjectName(QStringLiteral("loginTestLogin"));
    testLogin->setCursor(Qt::PointingHandCursor);
    column->addWidget(testLogin, 0, Qt::AlignHCenter);
  }

  // textEdited fires on user edits only, not on setText, so render writing the fields back does
  // not re-enter these handlers.
  connect(email_, &QLineEdit::textEdited, this, &AccountLoginView::onEmailEdited);
  connect(password_, &QLineEdit::textEdited, this, &AccountLoginView::onPasswordEdited);
  connect(email_, &QLineEdit::returnPressed, this, [this] { bloc_->add(LoginAccountLoginEvent{}); });
  connect(password_, &QLineEdit::returnPressed, this, [this] { bloc_->add(LoginAccountLoginEvent{}); });
  // Every state the bloc emits is rendered, including the refresh after a refused login.
  connect(bloc_, &AccountLoginBloc::stateChanged, this, &AccountLoginView::render);
  render();
}

// Puts the edit, and an optional trailing widget at its right, into a rounded box. Each edit is
// capped at 30 characters and drawn see-through over the box.
QWidget* AccountLoginView::buildField(QLineEdit* edit, QWidget* trailing) {
  auto* box = new LoginFieldBox;
  box->setFixedHeight(sdPx(lm::fieldHeight));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(sdPx(lm::fieldPaddingH), 0, sdPx(lm::fieldPaddingH), 0);
  row->setSpacing(sdPx(8));
  edit->setFrame(false);
  edit->setMaxLength(30);
  edit->setFont(widgets::Font_Regular_400(themeColor(lm::fieldText), sd(lm::fieldTextSize)).font());
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, themeColor(theme::colors::transparent));
  palette.setColor(QPalette::Text, themeColor(lm::fieldText));
  palette.setColor(QPalette::PlaceholderText, themeColor(lm::fieldHint));
  edit->setPalette(palette);
  edit->setAttribute(Qt::WA_TranslucentBackground);
  row->addWidget(edit, 1);
  if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
  return box;
}

// A note is a warning icon followed by the text in the error colour.
QWidget* AccountLoginView::buildNote(const QString& text, const QString& objectName) {
  auto* note = new QWidget;
  note->setObjectName(objectName);
  note->setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(note);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(sdPx(lm::warnGap));
  row->addWidget(
      new widgets::AssetImage(I18N::img(LangImgKey::ic_warn_1), QSizeF(sd(lm::warnIconSize), sd(lm::warnIconSize))));
  row->addWidget(loginText(text, lm::error, lm::noteSize));
  return note;
}

QWidget* AccountLoginView::buildLink(const QString& text, const QString& objectName, double size,
                                     std::function<void()> open) {
  auto* link = new widget_collections::CommonTap(std::move(open), loginText(text, lm::link, size, true));
  link->setObjectName(objectName);
  link->setCursor(Qt::PointingHandCursor);
  return link;
}

// The untrimmed text goes to both the state and its controller, and the warning is rechecked on
// every edit. Clearing the field fails the check, so the warning shows then too.
void AccountLoginView::onEmailEdited(const QString& text) {
  bloc_->state()->account = text;
  bloc_->state()->emailController->setText(text);
  isEmailInvalid_ = !isEmailLike(text);
  render();
}

// Nothing shown depends on the typed password, so this edit needs no render.
void AccountLoginView::onPasswordEdited(const QString& text) {
  bloc_->state()->password = text;
  bloc_->state()->passwordController->setText(text);
}

// The flag is flipped in the bloc's current state without an emission, so the view renders it
// itself.
void AccountLoginView::togglePassword() {
  bloc_->state()->isPasswordHidden = !bloc_->state()->isPasswordHidden;
  render();
}

void AccountLoginView::render() {
  const auto& state = *bloc_->state();
  // A field's text is set only when it differs, so a render during typing does not move the
  // cursor.
  if (email_->text() != state.emailController->text()) email_->setText(state.emailController->text());
  if (password_->text() != state.passwordController->text()) password_->setText(state.passwordController->text());
  password_->setEchoMode(state.isPasswordHidden ? QLineEdit::Password : QLineEdit::Normal);
  eyeHidden_->setVisible(state.isPasswordHidden);
  eyeShown_->setVisible(!state.isPasswordHidden);
  emailWarning_->setVisible(isEmailInvalid_);
  passwordError_->setVisible(state.isPasswordError);
}

// The poster and the content are not in a layout, so each resize stretches both over the whole
// view.
void AccountLoginView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  poster_->setGeometry(rect());
  content_->setGeometry(rect());
}
