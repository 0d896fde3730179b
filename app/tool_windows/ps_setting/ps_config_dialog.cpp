/*
 * Builds and runs the installation form: a toolbar, a path field with a file-picker icon and a
 * help link, a name field, and the delete and save picture buttons. Typing in either field updates
 * both the edited copy item_ and the matching text controller in the shared state. Save and delete
 * only send events to the bloc, which checks, stores and closes the form; the form itself never
 * writes to the manager. paintEvent and resizeEvent together give a rounded panel whose toolbar
 * follows its top corners.
 */
#include "app/tool_windows/ps_setting/ps_config_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/l10n/i18n.h"
#include "app/photoshop/photoshop_setting_manager.h"
#include "app/tool_windows/ps_setting/photo_shop_setting_bloc.h"
#include "app/tool_windows/ps_setting/ps_setting_theme.h"
#include "app/utils/file_picker_utils.h"
#include "app/widgets/common/units.h"
#include "app/widgets/dialogs/dialog_kit.h"
#include "app/widgets/dialogs/help_doc.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/title_bar/tool_bar.h"
#include "foundation/base/async.h"
#include "foundation/widget_collections/scale_tap.h"

namespace ps_setting {
namespace {

namespace c = theme::ps_setting::colors;
namespace m = theme::ps_setting::metrics;
using l10n::LangKey;
using widgets::sdPx;
using widgets::themeColor;

// A button of the form: its text centred on a background picture.
QWidget* pictureButton(l10n::LangImgKey picture, const QString& text, std::function<void()> onTap) {
  // The picture is sized in design units, and the face is then fixed to the scaled pixel size. The
  // centred label lets clicks through to the tap.
  auto* face = dialogs::keyImage(picture, QSizeF(m::buttonWidth, m::buttonHeight));
  face->setFixedSize(sdPx(m::buttonWidth), sdPx(m::buttonHeight));
  auto* layout = new QHBoxLayout(face);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* label = new widgets::TextView(
      text, widgets::Font_Semibold_600({.color = themeColor(c::text), .fontSize = sd(m::buttonTextSize)}));
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(label, 0, Qt::AlignCenter);
  // The tap wraps the face and is the widget returned to the caller's layout.
  auto* tap = new widget_collections::ImageTap(std::move(onTap), face);
  tap->setCursor(Qt::PointingHandCursor);
  return tap;
}

}  // namespace

PSConfigDialog::PSConfigDialog(PhotoShopSettingBloc* bloc, std::shared_ptr<PhotoShopSettingState> state,
                               photoshop::PhotoshopItem item, bool isDefault, bool isNew, QWidget* parent)
    : QWidget(parent),
      bloc_(bloc),
      state_(std::move(state)),
      item_(item),
      original_(item),
      isDefault_(isDefault),
      isNew_(isNew) {
  setObjectName(QStringLiteral("psConfigDialog"));
  // The translucent background lets the area outside the rounded panel drawn in paintEvent show
  // through.
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(sdPx(m::dialogWidth), sdPx(m::dialogHeight));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // paintEvent repeats this bar's colour under it, and resizeEvent masks its corners.
  bar_ = widgets::ToolBar::subDialogToolbar();
  column->addWidget(bar_);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(sdPx(m::dialogPaddingH), 0, sdPx(m::dialogPaddingH), 0);
  body->setSpacing(0);
  column->addLayout(body, 1);

  helpLink_ = new widget_collections::CommonTap(
      [] { dialogs::help_doc::open(dialogs::help_doc::kInstallPathAnchor); },
      new widgets::TextView(I18N::text(LangKey::how_to_view),
                            widgets::Font_Regular_400(themeColor(c::link), sd(m::sectionTextSize))));
  helpLink_->setObjectName(QStringLiteral("helpLink"));
  helpLink_->setCursor(Qt::PointingHandCursor);
  body->addSpacing(sdPx(m::sectionTopGap));
  body->addWidget(sectionRow(I18N::text(LangKey::ps_install_config), helpLink_));
  body->addSpacing(sdPx(m::sectionFieldGap));

  // Seeded with the stored path so that the controller matches the field before any typing.
  state_->pathController->setText(item_.path);
  pathField_ = field(item_.path, I18N::text(LangKey::select_ps_install_path), QStringLiteral("pathField"));
  // textEdited fires only for user edits and not for setText, which is why pickFile updates item_
  // and the controller itself.
  connect(pathField_, &QLineEdit::textEdited, this, [this](const QString& text) {
    item_.path = text;
    state_->pathController->setText(text);
  });
  // field() placed the QLineEdit inside its FieldBox, so the box is its parent. The file icon
  // joins the box's row and sits inside the field.
  auto* pathBox = qobject_cast<QWidget*>(pathField_->parent());
  fileIcon_ = new widget_collections::IconTap(
      [this] { base::launch(pickFile(), QStringLiteral("picking a Photoshop program")); },
      dialogs::keyImage(l10n::LangImgKey::ic_file, QSizeF(m::fileIconWidth, m::fileIconHeight)));
  fileIcon_->setObjectName(QStringLiteral("fileIcon"));
  fileIcon_->setCursor(Qt::PointingHandCursor);
  pathBox->layout()->addWidget(fileIcon_);
  body->addWidget(pathBox);

  body->addSpacing(sdPx(m::sectionTopGap));
  body->addWidget(sectionRow(I18N::text(LangKey::ps_version_notes), nullptr));
  body->addSpacing(sdPx(m::sectionFieldGap));
  // Each opening starts with an empty box, so the present name shows as the hint.
  const QString notesHint = item_.name.isEmpty() ? I18N::text(LangKey::ps_version_notes_hint) : item_.name;
  notesField_ = field(state_->notesController->text(), notesHint, QStringLiteral("notesField"));
  // Typing sets item_.name directly. An add save also sends the controller's text separately as
  // the notes.
  connect(notesField_, &QLineEdit::textEdited, this, [this](const QString& text) {
    item_.name = text;
    state_->notesController->setText(text);
  });
  body->addWidget(qobject_cast<QWidget*>(notesField_->parent()));

  body->addSpacing(sdPx(m::buttonRowGap));
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(sdPx(m::buttonSpacing));
  buttons->addStretch(1);
  // Read once at construction, so a later change in the number of stored installations does not
  // add or remove the button.
  const auto& config = photoshop::PhotoshopSettingManager::instance().config;
  // The last installation cannot go: the window always has one to start.
  if (isStored() && config.photoshops && config.photoshops->size() >= 2) {
    // With one stored installation the size is 1, no delete button is made, and deleteButton()
    // returns null.
    deleteButton_ = pictureButton(l10n::LangImgKey::bg_conn_del, I18N::text(LangKey::delete_), [this] { askDelete(); });
    deleteButton_->setObjectName(QStringLiteral("deleteButton"));
    buttons->addWidget(deleteButton_);
  }
  saveButton_ = pictureButton(l10n::LangImgKey::bg_conn_active, I18N::text(LangKey::save), [this] { save(); });
  saveButton_->setObjectName(QStringLiteral("saveButton"));
  buttons->addWidget(saveButton_);
  buttons->addStretch(1);
  body->addLayout(buttons);
  body->addStretch(1);
}

// Title on the left, the optional trailing widget on the right, and a stretch between them.
QWidget* PSConfigDialog::sectionRow(const QString& title, QWidget* trailing) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(
      new widgets::TextView(title, widgets::Font_Regular_400(themeColor(c::text), sd(m::sectionTextSize))), 0,
      Qt::AlignLeft | Qt::AlignVCenter);
  layout->addStretch(1);
  if (trailing) layout->addWidget(trailing, 0, Qt::AlignRight | Qt::AlignVCenter);
  return row;
}

// Returns the frameless edit, whose parent is the rounded box. Callers add that parent to their
// layout, and the transparent base lets the box's fill show.
QLineEdit* PSConfigDialog::field(const QString& text, const QString& hint, const QString& name) {
  auto* box = new dialogs::FieldBox(c::field, m::fieldRadius);
  box->setFixedHeight(sdPx(m::fieldHeight));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(sdPx(m::fieldPaddingH), 0, sdPx(m::fieldPaddingH), 0);
  row->setSpacing(sdPx(8));
  auto* edit = new QLineEdit(text, box);
  edit->setObjectName(name);
  edit->setFrame(false);
  edit->setPlaceholderText(hint);
  edit->setFont(widgets::Font_Regular_400(themeColor(c::text), sd(m::fieldTextSize)).font());
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, QColor(Qt::transparent));
  palette.setColor(QPalette::Text, themeColor(c::text));
  palette.setColor(QPalette::PlaceholderText, themeColor(c::hint));
  edit->setPalette(palette);
  // Puts the cursor at 0 so a long path shows its start.
  edit->setCursorPosition(0);
  row->addWidget(edit, 1);
  return edit;
}

QCoro::Task<void> PSConfigDialog::pickFile() {
  // The form can close while the system picker is open; the QPointer turns that into an early
  // return.
  QPointer<PSConfigDialog> self(this);
  auto picking = FilePickerUtils::open();
  const std::optional<QString> picked = co_await std::move(picking);
  if (!self) co_return;
  auto& manager = photoshop::PhotoshopSettingManager::instance();
  const auto held = [&manager](const QString& path) { return manager.checkPsExist(path); };
  // Only a passing check reaches the dereference of picked below.
  if (!FilePickerUtils::checkPSExecutable(picked, true, manager.os(), held)) co_return;
  item_.path = *picked;
  state_->pathController->setText(*picked);
  // setText does not emit textEdited, so item_ and the controller were updated by hand above.
  pathField_->setText(*picked);
  pathField_->setCursorPosition(0);
}

void PSConfigDialog::save() {
  // The bloc may have closed first, so the pointer and isClosed gate every event this form sends.
  if (!bloc_ || bloc_->isClosed()) return;
  if (!isStored()) {
    bloc_->add(SaveAddConfigEvent(isDefault_, item_, state_->notesController->text()));
  } else {
    // original_ goes along unchanged, so the bloc can tell whether the path changed and which
    // stored entry to modify.
    bloc_->add(SaveModifyConfigEvent(isDefault_, item_, original_));
  }
}

void PSConfigDialog::askDelete() {
  if (!bloc_ || bloc_->isClosed()) return;
  // Uses the state's editIndex, which the bloc set when it opened the edit form.
  bloc_->add(DeleteEvent(state_->editIndex, original_));
}

void PSConfigDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(rect()), sd(m::dialogRadius), sd(m::dialogRadius));
  painter.fillPath(outline, themeColor(c::dialogPanel));
  // The bar's colour under its own square corners, which are masked off: the panel stays rounded.
  painter.setClipPath(outline);
  // Clipped to the outline, so this rectangle of bar colour takes the panel's rounded top corners.
  painter.fillRect(QRectF(0, 0, width(), bar_->height()), bar_->color());
}

void PSConfigDialog::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int inset = sdPx(m::dialogRadius);
  // The mask has two rectangles. The first is the full bar height without the corner insets at the
  // sides; the second is the full width below the inset. With width 400, radius 12 and bar height
  // 40, that gives (12,0,376,40) plus (0,12,400,28), which cuts out the two 12×12 corner squares
  // where the clipped fill shows instead.
  QRegion visible(inset, 0, width() - 2 * inset, bar_->height());
  // max keeps the second rectangle empty rather than negative when the bar is shorter than the
  // radius.
  visible += QRegion(0, inset, width(), std::max(0, bar_->height() - inset));
  bar_->setMask(visible);
}

}  // namespace ps_setting
