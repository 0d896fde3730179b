/*
 * Builds the art-fusion "advanced" dialog: a title bar with a close button, three model tiles, a
 * style-strength and a detail-strength block, and a help pill. Taps, slider moves, typed text and
 * arrow presses become bloc events (SelectModelTypeEvent, SliderEvent, InputChangedEvent,
 * UpDownButtonEvent). On each stateChanged, sync re-reads the bloc's state and the ArtStyleManager
 * singleton, then marks the chosen model, shows the detail block only for Canny, and sets the
 * style field and both sliders. Closing starts the engine's config flush before asking UIX to
 * close the dialog, and a press on the dialog's ground takes focus from the style field and puts
 * back the stored strength text.
 */
#include "app/tool_windows/art_merge/style_panel/advance_dialog.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/l10n/i18n.h"
#include "app/manager/art_style_manager.h"
#include "app/tool_windows/art_merge/style_panel/panel_look.h"
#include "app/tool_windows/sd_advance/sd_advance_view.h"
#include "app/widgets/common/units.h"
#include "app/widgets/dialogs/help_doc.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/image_loader/tip_title.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/base/json.h"
#include "foundation/widget_collections/scale_tap.h"

namespace art_merge {
namespace {

using l10n::I18N;
using l10n::LangImgKey;
using l10n::LangKey;
using widget_collections::CommonTap;
using widgets::sdPx;
using widgets::themeColor;

// The help document's section on the fusion parameters.
constexpr char kFusionHelpAnchor[] = "style-fusion-advanced";
// Sizes in design units; every use passes them through sdPx or sd so they follow the screen scale.
constexpr double kDialogWidth = 620;
constexpr double kModelTile = 150;
constexpr double kPadding = 26;
constexpr double kModelGap = 20;
constexpr double kFieldWidth = 56;

// Regular-weight text at a scaled size, with the colour resolved through themeColor and defaulting
// to look::text.
widgets::TextStyle plain(double size, QRgb colour = look::text) {
  return widgets::Font_Regular_400(themeColor(colour), sd(size));
}

// A model's square picture, framed in the selection gradient while that model is the chosen one.
class ModelPicture : public QWidget {
 public:
  // A fixed square tile whose margins equal look::frameWidth, leaving a ring around the picture
  // where the selection gradient from paintEvent shows.
  explicit ModelPicture(LangImgKey image) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sdPx(kModelTile), sdPx(kModelTile));
    auto* layout = new QVBoxLayout(this);
    const int inset = sdPx(look::frameWidth);
    layout->setContentsMargins(inset, inset, inset, inset);
    // The picture fills the frame at every scale, not at its own size.
    const double side = sdPx(kModelTile) - 2 * inset;
    layout->addWidget(new widgets::AssetImage(I18N::img(image), QSizeF(side, side), widgets::ImageFit::cover));
  }
  // Besides repainting, the state is exposed as the dynamic property "selected" on the widget.
  void setSelected(bool selected) {
    selected_ = selected;
    setProperty("selected", selected);
    update();
  }

 protected:
  // Draws nothing while unselected; when selected it fills the whole tile with a top-to-bottom
  // gradient, and the picture laid over it inside the inset leaves only the ring visible.
  void paintEvent(QPaintEvent*) override {
    if (!selected_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, themeColor(look::selectStart));
    gradient.setColorAt(1, themeColor(look::selectEnd));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(rect()), sd(4), sd(4));
  }

 private:
  bool selected_ = false;
};

// The help pill's ground.
class HelpPill : public QWidget {
 public:
  HelpPill() { setAttribute(Qt::WA_TranslucentBackground); }

 protected:
  // A corner radius of half the height gives fully round ends at whatever height the layout gives
  // the pill.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColor(look::helpFill));
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  }
};

// Character filter for the style field: digits and '.' only, so no sign or letters can be typed.
bool isStyleChar(QChar c) { return (c >= u'0' && c <= u'9') || c == u'.'; }

// A 12-unit icon wrapped in a CommonTap; the object name lets each arrow be found by name.
QWidget* arrowButton(LangImgKey image, std::function<void()> onTap, const QString& name) {
  auto* tap = new widget_collections::CommonTap(std::move(onTap),
                                                new widgets::AssetImage(I18N::img(image), QSizeF(sd(12), sd(12))));
  tap->setObjectName(name);
  return tap;
}

}  // namespace

// Maps a division index linearly onto [styleStrengthMin, styleStrengthMax]; the multiplication
// comes before the division, so the arithmetic is in double and division / styleDivisions is not
// truncated. Formatting to one decimal and parsing back removes binary noise, e.g. a raw
// 0.30000000000000004 becomes 0.3.
double AdvanceDialog::styleSliderValue(int division) {
  const double raw = styleStrengthMin + (styleStrengthMax - styleStrengthMin) * division / styleDivisions;
  return QString::number(raw, 'f', 1).toDouble();
}

// Children are built top to bottom, and sync runs last because it needs modelTiles_, detailBlock_
// and both sliders to exist. With a null bloc no events are sent and sync works only on the state
// passed in.
AdvanceDialog::AdvanceDialog(MoreStyleBloc* bloc, std::shared_ptr<MoreStyleState> state, QWidget* parent)
    : QWidget(parent), bloc_(bloc), state_(std::move(state)) {
  setObjectName(QStringLiteral("fusionAdvanceDialog"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedWidth(sdPx(kDialogWidth));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(sdPx(kPadding), sdPx(14), sdPx(kPadding), sdPx(18));
  column->setSpacing(sdPx(16));
  column->addWidget(titleBar());
  column->addWidget(widgets::tipTitle(I18N::text(LangKey::model_select), I18N::text(LangKey::ill_detail_strength)));
  column->addWidget(modelPanel());
  auto* params = new QHBoxLayout();
  params->setSpacing(sdPx(30));
  params->addWidget(styleStrength(), 1);
  detailBlock_ = detailStrength();
  params->addWidget(detailBlock_, 1);
  column->addLayout(params);
  column->addWidget(helpPill(), 0, Qt::AlignHCenter);
  // Tied to this as context, so the connection ends when the dialog is destroyed.
  if (bloc_) connect(bloc_, &bramble::BlocBase::stateChanged, this, [this] { sync(); });
  sync();
}

QWidget* AdvanceDialog::titleBar() {
  auto* bar = new QWidget();
  bar->setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(sdPx(24), 0, 0, 0);
  row->addStretch(1);
  row->addWidget(new widgets::TextView(I18N::text(LangKey::advanced), plain(18)));
  row->addStretch(1);
  // Closing goes through closeDialog so the engine's config is flushed first.
  auto* close = new CommonTap([this] { closeDialog(); },
                              new widgets::AssetImage(I18N::img(LangImgKey::ic_close), QSizeF(sd(24), sd(24))));
  close->setObjectName(QStringLiteral("advanceClose"));
  row->addWidget(close);
  return bar;
}

QWidget* AdvanceDialog::modelPanel() {
  struct Model {
    ArtFusionModel model;
    LangImgKey image;
    LangKey name;
    LangKey description;
  };
  // modelTiles_ is indexed by each model's integer value, and sync walks indices 0 to 2, so each
  // of these three models must map into that range to find its tile.
  const Model models[] = {
      {ArtFusionModel::Canny, LangImgKey::canny, LangKey::model_canny, LangKey::model_canny_instructions},
      {ArtFusionModel::SoftEdge, LangImgKey::softEdge, LangKey::model_softEdge, LangKey::model_softEdge_instructions},
      {ArtFusionModel::Depth, LangImgKey::depth, LangKey::model_depth, LangKey::model_depth_instructions},
  };
  auto* panel = new QWidget();
  panel->setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(sdPx(kModelGap));
  for (const Model& m : models) {
    auto* cell = new QWidget();
    cell->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(sdPx(6));
    auto* picture = new ModelPicture(m.image);
    auto* tap = new CommonTap(
        [this, model = m.model] {
          if (bloc_) bloc_->add(SelectModelTypeEvent(model));
        },
        picture);
    tap->setObjectName(QStringLiteral("modelTile%1").arg(static_cast<int>(m.model)));
    // The picture, not the tap, is stored so sync can cast it back to ModelPicture.
    modelTiles_[static_cast<int>(m.model)] = picture;
    column->addWidget(tap, 0, Qt::AlignHCenter);
    column->addWidget(new widgets::TextView(I18N::text(m.name), plain(14)), 0, Qt::AlignHCenter);
    auto* description = new widgets::TextView(I18N::text(m.description), plain(11, look::dimText));
    description->setWordWrap(true);
    // As wide as its column (a third of the dialog's inside after the gaps): a wider text was cut at
    // the column's edge.
    description->setFixedWidth((sdPx(kDialogWidth) - 2 * sdPx(kPadding) - 2 * sdPx(kModelGap)) / 3);
    // Room for two lines, so a longer description wraps instead of being cut.
    description->setMinimumHeight(sdPx(34));
    column->addWidget(description, 0, Qt::AlignHCenter);
    column->addStretch(1);
    row->addWidget(cell, 1, Qt::AlignTop);
  }
  return panel;
}

// What sets the two strength blocks apart; the object names all start with `name`.
struct AdvanceDialog::StrengthSettings {
  QString name;
  LangKey title;
  LangKey tip;
  AdvancedInputType type;
  double min;
  double max;
  int divisions;
  // The slider's value is sent rounded to this many decimals, or as it is when unset.
  std::optional<int> sliderDecimals;
  std::shared_ptr<widgets::TextEditController> editCtrl;
  std::function<bool(QChar)> allowed;
  int maxLength;
  QString hint;
  double step;
};

// Builds a titled row of slider, text field and up/down arrows, and hands the slider and field
// back through the reference parameters so the caller's members are set. The settings arrive as a
// temporary, so every lambda copies the values it needs instead of holding `strength`.
QWidget* AdvanceDialog::strengthBlock(const StrengthSettings& strength, sd_advance::AdvanceSlider*& slider,
                                      sd_advance::ControllerField*& field) {
  auto* block = new QWidget();
  block->setObjectName(strength.name + QStringLiteral("Block"));
  block->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(sdPx(8));
  column->addWidget(widgets::tipTitle(I18N::text(strength.title), I18N::text(strength.tip)));
  auto* row = new QHBoxLayout();
  row->setSpacing(sdPx(8));
  const AdvancedInputType type = strength.type;
  const double min = strength.min;
  const double max = strength.max;
  const double step = strength.step;
  const std::optional<int> decimals = strength.sliderDecimals;
  slider = new sd_advance::AdvanceSlider(min, max, strength.divisions, [this, type, decimals](double value) {
    if (!bloc_) return;
    // When sliderDecimals is set the value is rounded through text before sending; otherwise it
    // goes out as the slider gives it.
    if (decimals) value = QString::number(value, 'f', *decimals).toDouble();
    bloc_->add(SliderEvent(type, value));
  });
  slider->setObjectName(strength.name + QStringLiteral("Slider"));
  row->addWidget(slider, 1);
  field = new sd_advance::ControllerField(strength.editCtrl, strength.allowed, strength.maxLength, strength.hint,
                                          [this, type, min, max, step](const QString& text) {
                                            // The raw text goes out together with the range and
                                            // step.
                                            if (bloc_) bloc_->add(InputChangedEvent(type, text, max, min, step));
                                          });
  field->setObjectName(strength.name + QStringLiteral("Field"));
  field->setFixedWidth(sdPx(kFieldWidth));
  row->addWidget(field);
  auto* arrows = new QVBoxLayout();
  arrows->setSpacing(sdPx(4));
  // Two arrows stacked, up first; each sends its direction with the same range and step as the
  // field.
  for (const bool isUp : {true, false}) {
    arrows->addWidget(arrowButton(
        isUp ? LangImgKey::ic_up : LangImgKey::ic_down,
        [this, type, isUp, min, max, step] {
          if (bloc_) bloc_->add(UpDownButtonEvent(type, isUp, max, min, step));
        },
        strength.name + (isUp ? QStringLiteral("Up") : QStringLiteral("Down"))));
  }
  row->addLayout(arrows);
  column->addLayout(row);
  return block;
}

// Style strength: digits and '.' only, at most 3 characters, and slider values rounded to one
// decimal.
QWidget* AdvanceDialog::styleStrength() {
  return strengthBlock({.name = QStringLiteral("styleStrength"),
                        .title = LangKey::style_strength,
                        .tip = LangKey::ill_style_strength,
                        .type = AdvancedInputType::style_strength,
                        .min = styleStrengthMin,
                        .max = styleStrengthMax,
                        .divisions = styleDivisions,
                        .sliderDecimals = 1,
                        .editCtrl = state_->styleStrengthEditCtrl,
                        .allowed = isStyleChar,
                        .maxLength = 3,
                        .hint = QStringLiteral("1.0"),
                        .step = 0.1},
                       styleSlider_, styleField_);
}

// Detail strength: every character passes the filter, at most 4 characters, step 1, and slider
// values are sent unrounded.
QWidget* AdvanceDialog::detailStrength() {
  return strengthBlock({.name = QStringLiteral("detailStrength"),
                        .title = LangKey::detail_strength,
                        .tip = LangKey::ill_detail_strength,
                        .type = AdvancedInputType::detail_strength,
                        .min = detailStrengthMin,
                        .max = detailStrengthMax,
                        .divisions = detailDivisions,
                        .sliderDecimals = std::nullopt,
                        .editCtrl = state_->detailStrengthEditCtrl,
                        .allowed = [](QChar) { return true; },
                        .maxLength = 4,
                        .hint = QStringLiteral("200"),
                        .step = 1},
                       detailSlider_, detailField_);
}

// The whole pill, text and icon, is the tap target; it opens the help document at the fusion
// section.
QWidget* AdvanceDialog::helpPill() {
  auto* pill = new HelpPill();
  auto* row = new QHBoxLayout(pill);
  row->setContentsMargins(sdPx(16), sdPx(6), sdPx(16), sdPx(6));
  row->setSpacing(sdPx(6));
  row->addWidget(new widgets::TextView(I18N::text(LangKey::advance_introduction), plain(13)));
  row->addWidget(new widgets::AssetImage(I18N::img(LangImgKey::ic_advance_config_tip), QSizeF(sd(20), sd(20))));
  auto* tap = new CommonTap([] { dialogs::help_doc::open(kFusionHelpAnchor); }, pill);
  tap->setObjectName(QStringLiteral("advanceHelp"));
  return tap;
}

// The chosen model and the style weight come from ArtStyleManager rather than from the bloc's
// state, while the detail slider shows the state's stored detail strength. The detail block is
// visible only while Canny is the model.
void AdvanceDialog::sync() {
  if (bloc_) state_ = bloc_->state();
  const ArtStyleManager& manager = ArtStyleManager::instance();
  for (int i = 0; i < 3; ++i) {
    static_cast<ModelPicture*>(modelTiles_[i])->setSelected(static_cast<int>(manager.model) == i);
  }
  detailBlock_->setVisible(manager.model == ArtFusionModel::Canny);
  // The style field always shows the strength a generation would use now.
  state_->styleStrengthEditCtrl->setText(base::dartNumText(manager.weight));
  styleSlider_->showValue(manager.weight);
  detailSlider_->showValue(state_->storedDetailStrength());
}

// Without an engine the dialog just closes; otherwise the flush is started through base::launch
// and the close follows.
void AdvanceDialog::closeDialog() {
  if (const std::shared_ptr<ai_engine::AbsAIEngine> engine = state_->aiEngine) {
    base::launch(engine->flushConfig(), QStringLiteral("writing the art-fusion settings"));
  }
  UIX::of().closeDialogOf(this);
}

// The widget's background is translucent, so it paints its own rounded fill.
void AdvanceDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(themeColor(look::dialogFill));
  painter.drawRoundedRect(QRectF(rect()), sd(12), sd(12));
}

// Every press is accepted so it does not reach the parent. Only when the style field holds focus
// is the focus cleared and the text reset; if entry() is null the typed text stays.
void AdvanceDialog::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (!styleField_->hasFocus()) return;
  styleField_->clearFocus();
  // Leaving the field shows the strength the bloc stored last.
  if (const ai_engine::StableDiffusionAdvanceCfg* stored = state_->entry()) {
    state_->styleStrengthEditCtrl->setText(base::dartNumText(stored->style_strength));
  }
}

}  // namespace art_merge
