/*
 * Builds the settings screen. A scroll area holds the user block, the share row, one row per kind
 * in SettingsBloc::kShownRows and, when the build config enables it, a switch row; the sign-out
 * button and the footer sit below it, outside the scroll. Rows are image taps whose faces come
 * from rowFace, and menu rows reach tapMenuItem through a QPointer. All changing text is written
 * only in render. render runs once at construction and again on each stateChanged from the bloc,
 * and each run reads the user id, the code and the translated titles afresh. SettingsSwitch is a
 * painted toggle; no code in this file reads its state.
 */
#include "app/ui/settings/settings_view.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/global/build_config.h"
#include "app/l10n/i18n.h"
#include "app/manager/account_manager.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons/button_widgets.h"
#include "app/widgets/common/units.h"
#include "app/widgets/dialogs/share_lang_dialogs.h"
#include "app/widgets/dialogs/tip_dialog_widgets.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/widget_collections/scale_tap.h"

namespace {
widgets::TextStyle settingsSemibold(const QColor& color, double fontSize) {
  widgets::SemiboldArgs args;
  args.color = color;
  args.fontSize = fontSize;
  return widgets::Font_Semibold_600(args);
}

namespace sm = theme::settings::metrics;
namespace sc = theme::settings::colors;
using l10n::LangKey;
using widgets::sdPx;
using widgets::TextView;
using widgets::themeColor;

// The rounded face of a row: its children on the row's fill.
class RowFace : public QWidget {
 public:
  // A fixed height keeps every row the same height, whatever it contains.
  RowFace() { setFixedHeight(sdPx(sm::rowHeight)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColor(sc::rowFill));
    // Draws the rounded fill behind the row's children; the layout's side padding keeps the
    // children inside it.
    painter.drawRoundedRect(QRectF(rect()), sd(sm::rowRadius), sd(sm::rowRadius));
  }
};

// The style shared by row titles, values and the switch row's label, so they all match.
widgets::TextStyle rowTextStyle() { return widgets::Font_Regular_400(themeColor(sc::title), sd(sm::rowTextSize)); }

// A row with its title on the left and, on the right, an optional value and the arrow.
QWidget* rowFace(TextView* title, TextView* value, bool withArrow, QWidget* trailing = nullptr) {
  auto* face = new RowFace();
  auto* row = new QHBoxLayout(face);
  row->setContentsMargins(sdPx(sm::rowPadding), 0, sdPx(sm::rowPadding), 0);
  row->setSpacing(sdPx(sm::arrowGap));
  row->addWidget(title, 0, Qt::AlignVCenter);
  // The stretch sits between the title and everything after it, so the value, the trailing widget
  // and the arrow stay right-aligned in that order. A null value or trailing widget is left out.
  row->addStretch(1);
  if (value) row->addWidget(value, 0, Qt::AlignVCenter);
  if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
  if (withArrow) {
    row->addWidget(
        new widgets::AssetImage(I18N::img(LangImgKey::ic_arrow_right), QSizeF(sd(sm::arrowSize), sd(sm::arrowSize))), 0,
        Qt::AlignVCenter);
  }
  return face;
}

// Kinds without a shown row fall back to the ps_setting title. The view only calls this for kinds
// stored in rows_, and those all come from kShownRows.
LangKey titleKeyOf(MenuItemType type) {
  switch (type) {
    case MenuItemType::ps_setting:
      return LangKey::ps_setting;
    case MenuItemType::help:
      return LangKey::help_link;
    case MenuItemType::about_us:
      return LangKey::about_us;
    default:
      return LangKey::ps_setting;
  }
}

// Kinds without a shown row get an empty object name.
QString objectNameOf(MenuItemType type) {
  switch (type) {
    case MenuItemType::ps_setting:
      return QStringLiteral("settingsRowPsSettings");
    case MenuItemType::help:
      return QStringLiteral("settingsRowHelp");
    case MenuItemType::about_us:
      return QStringLiteral("settingsRowAboutUs");
    default:
      return QString();
  }
}

QWidget* line(QRgb colour) {
  auto* widget = new QWidget();
  // Uses the same thickness rule as the frame's footer line: at least one pixel.
  widget->setFixedHeight(std::max(1, sdPx(theme::frame::metrics::footerLine)));
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, themeColor(colour));
  widget->setPalette(palette);
  return widget;
}
}  // namespace

SettingsSwitch::SettingsSwitch(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settingsFloatingSwitch"));
  setFixedSize(sdPx(sm::switchWidth), sdPx(sm::switchHeight));
}

void SettingsSwitch::mouseReleaseEvent(QMouseEvent* event) {
  // Toggles only on a left-button release inside the switch. A press that moves off the switch
  // before release leaves the state unchanged.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  on_ = !on_;
  update();
}

void SettingsSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(themeColor(on_ ? sc::switchOn : sc::switchOff));
  const QRectF track(rect());
  // A corner radius of half the height gives the track rounded ends.
  painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  // For example, a 24 px high switch gets a 20 px knob with a 2 px gap on each side. Turning it on
  // moves the knob from x = 2 to width − knob − 2.
  const double knob = track.height() - 4;
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(on_ ? track.width() - knob - 2 : 2, 2, knob, knob));
}

SettingsView::SettingsView(SettingsBloc* bloc, QWidget* parent) : QWidget(parent), bloc_(bloc) {
  setObjectName(QStringLiteral("settingsView"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  auto* scroll = new QScrollArea();
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The list scrolls on the screen's own background.
  auto* content = new QWidget();
  // The scroll area, its viewport and the content widget each paint their own background. All
  // three get the screen colour, in both Window and Base, so no default colour shows around or
  // behind the rows.
  for (QWidget* layer : {static_cast<QWidget*>(scroll), scroll->viewport(), content}) {
    QPalette palette = layer->palette();
    palette.setColor(QPalette::Window, themeColor(sc::background));
    palette.setColor(QPalette::Base, themeColor(sc::background));
    layer->setPalette(palette);
    layer->setAutoFillBackground(true);
  }
  auto* list = new QVBoxLayout(content);
  list->setContentsMargins(sdPx(sm::sidePadding), sdPx(sm::topPadding), sdPx(sm::sidePadding), 0);
  list->setSpacing(sdPx(sm::rowGap));

  // Who is signed in.
  auto* user = new QWidget();
  user->setObjectName(QStringLiteral("settingsUserBlock"));
  auto* userRow = new QHBoxLayout(user);
  userRow->setContentsMargins(0, 0, 0, 0);
  userRow->setSpacing(sdPx(sm::logoGap));
  userRow->addWidget(
      new widgets::AssetImage(I18N::img(LangImgKey::ic_logo_round), QSizeF(sd(sm::logoSize), sd(sm::logoSize))));
  auto* names = new QVBoxLayout();
  names->setSpacing(sdPx(sm::lineGap));
  names->addStretch(1);
  names->addWidget(new TextView(QStringLiteral("Lumetra"), settingsSemibold(themeColor(sc::title), sd(sm::nameSize)),
                                Qt::AlignLeft | Qt::AlignVCenter));
  uid_ = new TextView(QString(), widgets::Font_Regular_400(themeColor(sc::secondary), sd(sm::uidSize)),
                      Qt::AlignLeft | Qt::AlignVCenter);
  uid_->setObjectName(QStringLiteral("settingsUid"));
  names->addWidget(uid_);
  names->addStretch(1);
  userRow->addLayout(names, 1);
  list->addWidget(user);
  // The layout adds rowGap after every item, so the extra spacing is reduced by rowGap. For
  // example, a blockGap of 24 and a rowGap of 8 give 16 + 8 = 24 after the user block.
  list->addSpacing(sdPx(sm::blockGap) - sdPx(sm::rowGap));

  // The invitation code and its share dialog.
  shareText_ = new TextView(QString(), rowTextStyle(), Qt::AlignLeft | Qt::AlignVCenter);
  code_ = new TextView(QString(), rowTextStyle(), Qt::AlignRight | Qt::AlignVCenter);
  code_->setObjectName(QStringLiteral("settingsShareCode"));
  shareRow_ = new widget_collections::ImageTap(
      [] { UIX::of().showDialog(new dialogs::ShareDialog(), true, theme::dialog::colors::shareMask); },
      rowFace(shareText_, code_, true));
  shareRow_->setObjectName(QStringLiteral("settingsRowShare"));
  list->addWidget(shareRow_);

  for (const MenuItemType type : SettingsBloc::kShownRows) {
    auto* title = new TextView(QString(), rowTextStyle(), Qt::AlignLeft | Qt::AlignVCenter);
    // A QPointer becomes null when the bloc is destroyed, so a tap after that does nothing.
    const QPointer<SettingsBloc> target = bloc_;
    auto* tap = new widget_collections::ImageTap(
        [target, type] {
          if (target) target->tapMenuItem(type);
        },
        rowFace(title, nullptr, true));
    tap->setObjectName(objectNameOf(type));
    list->addWidget(tap);
    // The title starts empty; render fills it using titleKeyOf(type).
    rows_.push_back({type, tap, title});
  }

  // Only this build flag decides whether floatingSwitch_ is created; otherwise it stays null.
  if (BuildConfig::get().showSettingsSwitchRow) {
    floatingSwitch_ = new SettingsSwitch();
    auto* face = rowFace(new TextView(QStringLiteral("悬浮球"), rowTextStyle(), Qt::AlignLeft | Qt::AlignVCenter),
                         nullptr, false, floatingSwitch_);
    face->setObjectName(QStringLiteral("settingsRowFloatingBall"));
    list->addWidget(face);
  }
  // The stretch keeps the rows at the top when the content is shorter than the viewport.
  list->addStretch(1);
  scroll->setWidget(content);
  root->addWidget(scroll, 1);

  // The label starts empty and is set in render. A click goes through askSignOut's confirmation
  // and does not reach the bloc directly.
  signOutButton_ = widgets::ButtonWidgets::CommonButton(
      QString(), {themeColor(sc::signOutFill)}, {}, sd(sm::signOutHeight), [this] { askSignOut(); },
      settingsSemibold(themeColor(sc::title), sd(sm::signOutTextSize)), sd(sm::signOutWidth));
  signOutButton_->setObjectName(QStringLiteral("settingsSignOut"));
  root->addWidget(signOutButton_, 0, Qt::AlignHCenter);
  root->addSpacing(sdPx(sm::signOutGap));

  // The footer repeats the no-engine page's line and logo, with the frame's metrics and colours.
  root->addWidget(line(theme::frame::colors::footerLine));
  root->addSpacing(sdPx(theme::frame::metrics::footerPadding));
  root->addWidget(
      new widgets::AssetImage(I18N::img(LangImgKey::logo_name_1), QSizeF(sd(theme::frame::metrics::footerLogoWidth),
                                                                         sd(theme::frame::metrics::footerLogoHeight))),
      0, Qt::AlignHCenter);
  root->addSpacing(sdPx(theme::frame::metrics::footerPadding));

  connect(bloc, &bramble::BlocBase::stateChanged, this, &SettingsView::render);
  // This direct call fills the texts at once; later states redraw through the connection above.
  render();
}

// A linear scan of the shown rows. A kind outside kShownRows finds nothing and returns null.
QWidget* SettingsView::row(MenuItemType type) const {
  for (const MenuRow& r : rows_) {
    if (r.type == type) return r.tap;
  }
  return nullptr;
}

QString SettingsView::uidText() const { return uid_->text(); }

QString SettingsView::codeText() const { return code_->text(); }

void SettingsView::askSignOut() {
  const QPointer<SettingsBloc> target = bloc_;
  // The sign-out event is added only from the dialog's quit button, and only if the bloc still
  // exists by then.
  dialogs::TipDialogWidgets::showQuitDialog([target] {
    if (target) target->add(SignOutEvent{});
  });
}

void SettingsView::render() {
  uid_->setText(QStringLiteral("UID : ") + services_factory::of<AccountManager>().getUUID());
  shareText_->setText(I18N::text(LangKey::invite_qrcode_share));
  code_->setText(dialogs::ShareDialog::userCode());
  for (const MenuRow& r : rows_) r.text->setText(I18N::text(titleKeyOf(r.type)));
  // The label is set only when faceOf finds a face on the button.
  if (auto* face = widgets::ButtonWidgets::faceOf(signOutButton_)) face->setText(I18N::text(LangKey::signout));
}

void SettingsView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Fills the area behind the scroll area, the sign-out button and the footer with the screen
  // colour.
  painter.fillRect(rect(), themeColor(sc::background));
}
