#include "app/widgets/dialogs/share_lang_dialogs.h"

#include <cmath>

#include <QClipboard>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "app/l10n/i18n.h"
#include "app/manager/account_manager.h"
#include "app/manager/ali_log.h"
#include "app/multi_window/multi_window_service.h"
#include "app/widgets/dialogs/dialog_kit.h"
#include "app/widgets/dialogs/dialog_style.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/widget_collections/scale_tap.h"

namespace dialogs {
namespace {

namespace m = theme::dialog::metrics;
namespace sh = theme::dialog::share;
namespace lg = theme::dialog::lang;
using l10n::LangKey;

// Tool windows follow the main window's choice; none of them is waited for.
void notifySubWindows() {
  auto& service = multi_window::multiWindowService();
  const std::string code = l10n::LangExtension::code(I18N::currentLang()).toStdString();
  for (const int id : service.subWindowIds()) {
    Json arguments = Json::object();
    arguments["windowId"] = id;
    arguments["lang"] = code;
    service.invokeMethod(id, SwitchLangDialog::kChangeLangMethod, arguments);
  }
}

}  // namespace

ShareDialog::ShareDialog(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ShareDialog"));
  QVBoxLayout* column = panelColumn(this, sh::radius, sh::width);
  column->addSpacing(px(8));
  column->addWidget(keyImage(l10n::LangImgKey::logo_name, QSizeF(sh::logoWidth, sh::logoHeight)), 0, Qt::AlignHCenter);
  column->addSpacing(px(10));
  column->addWidget(new DialogText(I18N::text(LangKey::invite_to_experience), regularText(sh::titleSize),
                                   Qt::AlignHCenter, std::nullopt, sh::width - 2 * m::paddingSide),
                    0, Qt::AlignHCenter);
  column->addSpacing(px(8));
  column->addWidget(new DialogText(I18N::text(LangKey::invite_to_experience_context), regularText(sh::contextSize),
                                   Qt::AlignHCenter, sh::contextWidth),
                    0, Qt::AlignHCenter);
  column->addSpacing(px(16));

  auto* box = new FieldBox(theme::dialog::colors::field, sh::fieldRadius);
  box->setFixedSize(px(sh::fieldWidth), px(sh::fieldHeight));
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(px(sh::fieldPadding), px(sh::fieldPadding / 2), px(sh::fieldPadding),
                                px(sh::fieldPadding / 2));
  linkController_ = new QPlainTextEdit;
  linkController_->setObjectName(QStringLiteral("shareText"));
  linkController_->setFrameShape(QFrame::NoFrame);
  linkController_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  linkController_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  linkController_->document()->setDocumentMargin(0);
  // Selectable, never editable: typing, pasting and deleting all leave the text as it is.
  linkController_->setReadOnly(true);
  linkController_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  linkController_->setFont(regularText(sh::fieldTextSize).font());
  // Exactly two lines show; the rest scrolls rather than peeking in cut off.
  linkController_->setFixedHeight(int(std::ceil(2 * QFontMetricsF(linkController_->font()).lineSpacing())));
  QPalette palette = linkController_->palette();
  palette.setColor(QPalette::Base, QColor::fromRgba(theme::colors::transparent));
  palette.setColor(QPalette::Text, QColor::fromRgba(theme::dialog::colors::shareText));
  linkController_->setPalette(palette);
  linkController_->viewport()->setCursor(Qt::OpenHandCursor);
  linkController_->viewport()->installEventFilter(this);
  linkController_->setPlainText(shareText());
  boxLayout->addWidget(linkController_, 0, Qt::AlignVCenter);
  column->addWidget(box, 0, Qt::AlignHCenter);
  column->addSpacing(px(m::gapAfterText));

  copyButton_ = imageTextButton(I18N::text(LangKey::copy_invitation), regularText(sh::buttonTextSize),
                                QSizeF(m::primaryButtonWidth, m::primaryButtonHeight), [this] { copy(); });
  copyButton_->setObjectName(QStringLiteral("copyButton"));
  column->addWidget(copyButton_, 0, Qt::AlignHCenter);
  placeCloseIcon(this, sh::width, sh::closeIconSize);
}

QString ShareDialog::userCode() {
  const auto& login = services_factory::of<AccountManager>().loginEntity();
  return login ? login->userInfo.code : QString();
}

QString ShareDialog::shareText() {
  const QString code = userCode();
  return I18N::textFormat(LangKey::invitation_desc, code) + services_factory::of<AccountManager>().getWebHost() +
         kInvitationPath + code;
}

void ShareDialog::copy() {
  const QString text = shareText();
  linkController_->setPlainText(text);
  QGuiApplication::clipboard()->setText(text);
  services_factory::of<AliLog>().Send(kShareEvent, userCode());
  UIX::of().showToast(I18N::text(LangKey::copy_succ));
}

void ShareDialog::showEvent(QShowEvent* event) {
  // The text follows the login and the language each time the dialog shows.
  linkController_->setPlainText(shareText());
  QWidget::showEvent(event);
}

bool ShareDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == linkController_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    copy();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

SwitchLangDialog::SwitchLangDialog(Lang lang, QWidget* parent) : QWidget(parent), lang_(lang) {
  setObjectName(QStringLiteral("SwitchLangDialog"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* panel = new DialogPanel(theme::dialog::colors::panel, lg::radius, this);
  panel->setObjectName(QStringLiteral("panel"));
  // The dialogs' bar, painted by the panel so that the rounded corners clip it.
  panel->setTopBar(theme::colors::barFill, theme::metrics::dialogBarHeight);
  panel->setFixedSize(px(lg::width), px(lg::height));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel);

  const int side = (px(lg::width) - px(lg::rowWidth)) / 2;
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(side, px(theme::metrics::dialogBarHeight + 12), side, px(m::paddingBottom));
  column->setSpacing(0);
  auto* title = new DialogText(I18N::text(LangKey::switch_lang), regularText(lg::titleSize), Qt::AlignLeft,
                               std::nullopt, lg::rowWidth);
  column->addWidget(title, 0, Qt::AlignLeft);
  column->addStretch(1);
  rows_.push_back(makeRow(Lang::zh_CN, I18N::text(LangKey::lang_zh_cn)));
  rows_.push_back(makeRow(Lang::en_US, I18N::text(LangKey::lang_en_us)));
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (i > 0) column->addSpacing(px(lg::rowGap));
    column->addWidget(rows_[i].tap, 0, Qt::AlignHCenter);
  }
  column->addStretch(1);
  confirmButton_ =
      commonButton(I18N::text(LangKey::confirm), primaryFill(), QSizeF(lg::buttonWidth, lg::buttonHeight),
                   lg::buttonTextSize, [this] { base::launch(confirm(), QStringLiteral("switch language")); });
  confirmButton_->setObjectName(QStringLiteral("confirmButton"));
  column->addWidget(confirmButton_, 0, Qt::AlignHCenter);

  // The close icon sits in the middle of the bar at its right end.
  const double iconSize = theme::metrics::dialogBarCloseIcon;
  QWidget* close = closeIcon(iconSize, this);
  close->setParent(panel);
  close->resize(px(iconSize), px(iconSize));
  close->move(px(lg::width) - px(theme::metrics::dialogBarCloseMargin) - px(iconSize),
              (px(theme::metrics::dialogBarHeight) - px(iconSize)) / 2);
  refresh();
}

SwitchLangDialog::Row SwitchLangDialog::makeRow(Lang lang, const QString& text) {
  auto* box = new FieldBox(theme::dialog::colors::field, lg::rowRadius);
  box->setFixedSize(px(lg::rowWidth), px(lg::rowHeight));
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(px(lg::rowPaddingLeft), 0, px(lg::rowPaddingLeft), 0);
  layout->setSpacing(px(lg::rowIconGap));
  auto* agree = keyImage(l10n::LangImgKey::ic_agree_1, QSizeF(lg::rowIconSize, lg::rowIconSize));
  auto* noAgree = keyImage(l10n::LangImgKey::ic_noagree_1, QSizeF(lg::rowIconSize, lg::rowIconSize));
  layout->addWidget(agree);
  layout->addWidget(noAgree);
  layout->addWidget(new DialogText(text, regularText(lg::rowTextSize), Qt::AlignLeft, std::nullopt,
                                   lg::rowWidth - 2 * lg::rowPaddingLeft - lg::rowIconSize - lg::rowIconGap));
  layout->addStretch(1);
  auto* tap = new widget_collections::CommonTap([this, lang] { select(lang); }, box);
  tap->setObjectName(QStringLiteral("langRow_") + l10n::LangExtension::code(lang));
  tap->setCursor(Qt::PointingHandCursor);
  return {lang, tap, agree, noAgree};
}

QWidget* SwitchLangDialog::row(Lang lang) const {
  for (const Row& r : rows_)
    if (r.lang == lang) return r.tap;
  return nullptr;
}

bool SwitchLangDialog::isMarked(Lang lang) const {
  for (const Row& r : rows_)
    if (r.lang == lang) return !r.agree->isHidden();
  return false;
}

void SwitchLangDialog::select(Lang lang) {
  lang_ = lang;
  refresh();
}

void SwitchLangDialog::refresh() {
  for (const Row& r : rows_) {
    r.agree->setVisible(r.lang == lang_);
    r.noAgree->setVisible(r.lang != lang_);
  }
}

QCoro::Task<void> SwitchLangDialog::confirm() {
  if (isConfirming_) co_return;
  isConfirming_ = true;
  QPointer<SwitchLangDialog> self(this);
  const Lang chosen = lang_;
  try {
    auto applying = I18N::setLang(chosen);
    co_await std::move(applying);
  } catch (...) {
    if (self) self->isConfirming_ = false;
    throw;
  }
  if (self) UIX::of().closeDialogOf(self);
  notifySubWindows();
}

}  // namespace dialogs
