/*
 * Builds the connection dialog's widgets from the bloc's state and restyles them as it changes.
 * AiConnSettingsView picks a form by the entry's engine word: the Stable Diffusion dialog, the
 * server dialog, or a zero-sized empty widget. It rebuilds only when that word or the language
 * changes; otherwise it calls the form's apply, which restyles the buttons. ConnForm gives both
 * forms their painted panel, connect button, help link and engine-kind box. Every button and field
 * reaches the bloc through a QPointer, so a widget that outlives its bloc does nothing when used.
 */
#include "app/widgets/ai_conn/ai_conn_settings_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/l10n/i18n.h"
#include "app/widgets/ai_conn/engine_list_look.h"
#include "app/widgets/ai_conn/engine_usage_log.h"
#include "app/widgets/ai_conn/engine_widgets.h"
#include "app/widgets/common/units.h"
#include "app/widgets/dialogs/help_doc.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/tip_title.h"
#include "app/widgets/title_bar/tool_bar.h"
#include "foundation/widget_collections/scale_tap.h"

namespace engine_list {

using widgets::sdPx;
namespace {

using l10n::LangImgKey;
using l10n::LangKey;

// fromRgba keeps the alpha held in the constant's top byte.
QColor rgba(QRgb value) { return QColor::fromRgba(value); }

// The engine-kind box: fixed text on a field-like box; it takes no input.
class EngineKindBox : public QWidget {
 public:
  explicit EngineKindBox(QString text) : text_(std::move(text)) {
    // The box uses the field height in design units, so it lines up with the text fields.
    setFixedHeight(sdPx(look::fieldHeight));
    setObjectName(QStringLiteral("aiEngineDropBox"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(rgba(look::fieldFill));
    painter.drawRoundedRect(QRectF(rect()), sd(look::fieldRadius), sd(look::fieldRadius));
    // The text is inset by the field padding on both sides and centred vertically.
    const QRectF box = QRectF(rect()).adjusted(sd(look::fieldPadding), 0, -sd(look::fieldPadding), 0);
    widgets::paintText(painter, box, text_, widgets::Font_Regular_400(rgba(look::white), sd(look::fieldFontSize)),
                       Qt::AlignLeft | Qt::AlignVCenter);
  }

 private:
  QString text_;
};

// Margins and spacing are zero, so the toolbar reaches the form's edges; the body sets its own
// padding.
QVBoxLayout* sectionColumn(QWidget* owner) {
  auto* column = new QVBoxLayout(owner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  return column;
}

}  // namespace

ConnForm::ConnForm(AiConnSettingsBloc* bloc, double designWidth, QWidget* parent) : QWidget(parent), bloc_(bloc) {
  // Only the width is fixed here; each form sets its own height.
  setFixedWidth(sdPx(designWidth));
  // The widget is translucent, so the corners outside the rounded panel show what lies behind.
  setAttribute(Qt::WA_TranslucentBackground);
}

void ConnForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath panel;
  panel.addRoundedRect(QRectF(rect()), sd(look::dialogRadius), sd(look::dialogRadius));
  painter.fillPath(panel, rgba(look::panelBackground));
}

QWidget* ConnForm::makeConnButton(double designWidth, double designHeight) {
  connFace_ = new ImageTextFace(designWidth, designHeight);
  // The tap checks isConnecting itself as well, and passes the state's isNew so the connect
  // handler knows whether to look for a duplicate host.
  const QPointer<AiConnSettingsBloc> bloc = bloc_;
  connButton_ = new widget_collections::ImageTap(
      [bloc] {
        if (bloc && !bloc->state()->isConnecting) bloc->add(AiConnectEvent(bloc->state()->isNew));
      },
      connFace_);
  connButton_->setObjectName(QStringLiteral("connButton"));
  return connButton_;
}

void ConnForm::applyConnButton(const AiConnSettingsState& state, bool activeLook) {
  // A form that never made the button has nothing to style.
  if (!connFace_) return;
  // While a test runs, the inactive look wins whatever activeLook says, and the busy face shows.
  if (state.isConnecting) {
    connFace_->setLook(LangImgKey::bg_conn_inactive, I18N::text(LangKey::connect), look::inactiveText);
  } else {
    connFace_->setLook(activeLook ? LangImgKey::bg_conn_active : LangImgKey::bg_conn_inactive,
                       I18N::text(LangKey::connect), activeLook ? look::white : look::inactiveText);
  }
  connFace_->setBusy(state.isConnecting);
  // The busy box takes no taps.
  connButton_->setAttribute(Qt::WA_TransparentForMouseEvents, state.isConnecting);
}

QWidget* ConnForm::makeHelpLink() {
  auto* text = new widgets::TextView(
      I18N::text(LangKey::resolve_conn_error),
      widgets::Font_Regular_400(rgba(look::link), sd(look::linkFontSize), widgets::TextDecoration::underline));
  // Opens the help document at the connection-error anchor.
  auto* link = new widget_collections::CommonTap([] { dialogs::help_doc::open(kConnErrorHelpAnchor); }, text);
  link->setObjectName(QStringLiteral("connLink"));
  link->setCursor(Qt::PointingHandCursor);
  return link;
}

QWidget* ConnForm::makeEngineKindBox(const QString& text) { return new EngineKindBox(text); }

StableDiffusionDialog::StableDiffusionDialog(AiConnSettingsBloc* bloc, const AiConnSettingsState& state,
                                             QWidget* parent)
    : ConnForm(bloc, look::sdDialogWidth, parent) {
  setObjectName(QStringLiteral("stableDiffusionDialog"));
  // The Stable Diffusion form has a fixed design height, unlike the server form, which measures
  // its content.
  setFixedHeight(sdPx(look::sdDialogHeight));
  QVBoxLayout* column = sectionColumn(this);
  column->addWidget(widgets::ToolBar::subDialogToolbar());

  auto* body = new QWidget;
  auto* inner = new QVBoxLayout(body);
  const int pad = sdPx(look::dialogPadding);
  inner->setContentsMargins(pad, sdPx(look::sectionGap), pad, sdPx(look::sectionGap));
  inner->setSpacing(sdPx(look::titleGap));

  const QPointer<AiConnSettingsBloc> target = bloc;
  inner->addWidget(widgets::tipTitle(I18N::text(LangKey::ai_engine), I18N::text(LangKey::ai_engine_context)));
  inner->addWidget(makeEngineKindBox(QStringLiteral("Stable Diffusion")));
  inner->addSpacing(sdPx(look::sectionGap - look::titleGap));
  inner->addWidget(widgets::tipTitle(I18N::text(LangKey::engine_host), I18N::text(LangKey::engine_host_context)));
  // The field is bound to the state's host controller, capped at 32767 characters, with filterHost
  // applied to what is typed; each edit goes to onHostEdited.
  hostInput_ = new EngineTextField(state.hostText.get(), I18N::text(LangKey::engine_host_hint), 32767,
                                   &AiConnSettingsBloc::filterHost, [target](const QString& text) {
                                     if (target) target->onHostEdited(text);
                                   });
  hostInput_->setObjectName(QStringLiteral("hostInput"));
  inner->addWidget(hostInput_);
  inner->addSpacing(sdPx(look::sectionGap - look::titleGap));
  inner->addWidget(
      widgets::tipTitle(I18N::text(LangKey::engine_nickname), I18N::text(LangKey::engine_nickname_context)));
  // Nicknames get no filter, and the cap is the Stable Diffusion nickname length.
  nameInput_ = new EngineTextField(state.nicknameText.get(), I18N::text(LangKey::engine_nickname_hint),
                                   AiConnSettingsBloc::kSdNicknameMaxLength, {}, [target](const QString& text) {
                                     if (target) target->onNicknameEdited(text);
                                   });
  nameInput_->setObjectName(QStringLiteral("nameInput"));
  inner->addWidget(nameInput_);
  inner->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(sdPx(look::buttonGap));
  buttons->addStretch(1);
  // A new entry has nothing to delete, so only an edited one gets the delete button. Otherwise
  // deleteFace_ stays null, which apply checks.
  if (!state.isNew) {
    deleteFace_ = new ImageTextFace(look::connButtonWidth, look::connButtonHeight);
    deleteButton_ = new widget_collections::ImageTap(
        [target] {
          if (target) target->add(ConnectDelEvent{});
        },
        deleteFace_);
    deleteButton_->setObjectName(QStringLiteral("deleteButton"));
    buttons->addWidget(deleteButton_);
  }
  buttons->addWidget(makeConnButton(look::connButtonWidth, look::connButtonHeight));
  buttons->addStretch(1);
  inner->addLayout(buttons);
  inner->addWidget(makeHelpLink(), 0, Qt::AlignHCenter);
  column->addWidget(body, 1);
  // Styles the buttons for the starting state; later states come through the view's render.
  apply(state);
}

void StableDiffusionDialog::apply(const AiConnSettingsState& state) {
  // Active means a non-empty trimmed host. Only the look changes: with an empty host the button
  // still takes taps.
  const bool active = !state.trimmedHost().isEmpty();
  applyConnButton(state, active);
  // The delete button keeps its background; only its text colour follows the host.
  if (deleteFace_) {
    deleteFace_->setLook(LangImgKey::bg_conn_del, I18N::text(LangKey::delete_),
                         active ? look::white : look::inactiveText);
  }
}

ServerDialog::ServerDialog(AiConnSettingsBloc* bloc, const AiConnSettingsState& state, QWidget* parent)
    : ConnForm(bloc, look::serverDialogWidth, parent) {
  setObjectName(QStringLiteral("serverDialog"));
  QVBoxLayout* column = sectionColumn(this);
  column->addWidget(widgets::ToolBar::subDialogToolbar());
  auto* body = new QWidget;
  auto* inner = new QVBoxLayout(body);
  const int pad = sdPx(look::dialogPadding);
  inner->setContentsMargins(pad, sdPx(look::sectionGap), pad, sdPx(look::sectionGap));
  inner->setSpacing(sdPx(look::titleGap));
  inner->addWidget(widgets::tipTitle(I18N::text(LangKey::ai_engine), I18N::text(LangKey::ai_engine_context)));
  inner->addWidget(makeEngineKindBox(I18N::text(LangKey::lumetra_engine_beta)));
  inner->addSpacing(sdPx(look::sectionGap - look::titleGap));
  inner->addWidget(
      widgets::tipTitle(I18N::text(LangKey::engine_nickname), I18N::text(LangKey::engine_nickname_context)));
  const QPointer<AiConnSettingsBloc> target = bloc;
  nameInput_ = new EngineTextField(state.nicknameText.get(), I18N::text(LangKey::engine_nickname_hint),
                                   AiConnSettingsBloc::kServerNicknameMaxLength, {}, [target](const QString& text) {
                                     if (target) target->onNicknameEdited(text);
                                   });
  nameInput_->setObjectName(QStringLiteral("nameInput"));
  inner->addWidget(nameInput_);
  inner->addSpacing(sdPx(look::sectionGap - look::titleGap));
  // The button spans the body's padded width.
  const double buttonWidth = look::serverDialogWidth - 2 * look::dialogPadding;
  inner->addWidget(makeConnButton(buttonWidth, look::serverConnButtonHeight), 0, Qt::AlignHCenter);
  inner->addWidget(makeHelpLink(), 0, Qt::AlignHCenter);
  // The body is added without stretch, so the column's size hint below is just its content.
  column->addWidget(body);
  // As high as its content at its fixed width.
  setFixedHeight(column->sizeHint().height());
  apply(state);
}

void ServerDialog::apply(const AiConnSettingsState& state) {
  // No host field: the button always looks inactive, and still connects.
  applyConnButton(state, false);
}

AiConnSettingsView::AiConnSettingsView(AiConnSettingsBloc* bloc, QWidget* parent) : QWidget(parent), bloc_(bloc) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The view takes the size of the form it holds.
  column->setSizeConstraint(QLayout::SetFixedSize);
  connect(bloc, &AiConnSettingsBloc::stateChanged, this, &AiConnSettingsView::render);
  // Renders now, so the view shows something before the bloc's next emit.
  render();
}

void AiConnSettingsView::render() {
  if (!bloc_) return;
  const AiConnSettingsState& state = *bloc_->state();
  const QString word = state.engineWord();
  const Lang lang = I18N::currentLang();
  // With the same engine word and language as the built form, the form is only restyled. A dialog
  // without an entry keeps its empty widget through every refresh.
  if ((form_ || empty_) && word == builtFor_ && lang == builtLang_) {
    if (form_) form_->apply(state);
    return;
  }
  // Deleting a widget also removes it from the layout. The new form takes its text fields from the
  // state's controllers.
  delete form_;
  form_ = nullptr;
  delete empty_;
  empty_ = nullptr;
  builtFor_ = word;
  builtLang_ = lang;
  if (word == QLatin1String(ai_engine::AIEngineItemEntity::kEngineStableDiffusion)) {
    form_ = new StableDiffusionDialog(bloc_, state);
  } else if (word == QLatin1String(ai_engine::AIEngineItemEntity::kEngineServer)) {
    form_ = new ServerDialog(bloc_, state);
  } else {
    // Any word that is neither engine, including the empty word of a missing entry, gets a
    // zero-sized placeholder.
    empty_ = new QWidget;
    empty_->setFixedSize(0, 0);
  }
  // addWidget reparents the new widget to this view.
  layout()->addWidget(form_ ? static_cast<QWidget*>(form_) : empty_);
}

}  // namespace engine_list
