/*
 * Builds and renders the advanced settings window as Qt widgets over the bloc's state: a
 * two-column grid of titled panels above a clickable help strip. build creates the widgets once
 * per language, and render pushes the current record into them for each state, binding every field
 * to the state's shared text controllers. User actions become bloc events: dropdown picks, slider
 * moves, step taps and typed numbers. The seed field is the exception, writing the record directly
 * from the view.
 */
#include "app/tool_windows/sd_advance/sd_advance_view.h"

#include <algorithm>
#include <cmath>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "app/l10n/i18n.h"
#include "app/tool_windows/sd_advance/sd_advance_look.h"
#include "app/widgets/common/units.h"
#include "app/widgets/dialogs/help_doc.h"
#include "app/widgets/dropdown_btn/dropdown_btn.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/image_loader/tip_title.h"
#include "app/widgets/text_field/text_edit_controller.h"
#include "app/widgets/title_bar/tool_bar.h"
#include "foundation/base/json.h"
#include "foundation/widget_collections/scale_tap.h"

namespace sd_advance {
namespace {

using l10n::I18N;
using l10n::LangImgKey;
using l10n::LangKey;
using widgets::sdPx;
using widgets::themeColor;

// The help document's section on these settings.
constexpr char kAdvancedHelpAnchor[] = "advanced-settings";
constexpr double kDesignWidth = 726;

// Only ASCII digits pass; QChar::isDigit would also accept digits of other scripts.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Every place of the grid is this wide, so an empty place keeps the layout.
int placeWidth() { return sdPx((kDesignWidth - 2 * look::sidePadding - look::columnGap) / 2); }

// A place of the grid that keeps its room while its panel is not offered.
QWidget* place(QWidget* panel) {
  QSizePolicy policy = panel->sizePolicy();
  // The panel keeps its room while render hides it, so hiding the seed or picture difference
  // leaves the other panels where they are.
  policy.setRetainSizeWhenHidden(true);
  panel->setSizePolicy(policy);
  return panel;
}

// A panel: its title row above its control box.
QWidget* titled(LangKey title, LangKey tip, QWidget* box) {
  auto* panel = new QWidget;
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(sdPx(look::titleGap));
  column->addWidget(widgets::tipTitle(I18N::text(title), I18N::text(tip)));
  column->addWidget(box);
  // Every panel gets the same fixed width, so both grid columns stay equal whatever their content.
  panel->setFixedWidth(placeWidth());
  return panel;
}

QWidget* icon(LangImgKey key, double size) {
  return new widgets::AssetImage(I18N::img(key), QSizeF(sd(size), sd(size)));
}

// The filled strip of the help row, a pill across the full width.
class HelpStrip : public QWidget {
 public:
  HelpStrip() { setAttribute(Qt::WA_TranslucentBackground); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColor(look::helpFill));
    // A radius of half the height gives the strip fully round ends.
    const double radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
  }
};

// The rounded box a dropdown sits in, like the fields' boxes.
class FilledBox : public QWidget {
 public:
  explicit FilledBox(QWidget* child) {
    // Translucent, so only the rounded rectangle is painted and the corners show the page behind.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColor(look::boxFill));
    painter.drawRoundedRect(QRectF(rect()), sd(look::boxRadius), sd(look::boxRadius));
  }
};

// The page's ground below the title bar.
class PageGround : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(look::pageFill));
  }
};

}  // namespace

ControllerField::ControllerField(std::shared_ptr<widgets::TextEditController> controller,
                                 std::function<bool(QChar)> allowed, int maxLength, QString hint, OnEdited onEdited,
                                 QWidget* parent)
    : QLineEdit(parent), allowed_(std::move(allowed)), maxLength_(maxLength), onEdited_(std::move(onEdited)) {
  setFrame(false);
  setPlaceholderText(hint);
  setFont(widgets::Font_Regular_400(themeColor(look::text), sd(look::fieldFontSize)).font());
  QPalette colours = palette();
  colours.setColor(QPalette::Base, Qt::transparent);
  colours.setColor(QPalette::Text, themeColor(look::text));
  colours.setColor(QPalette::PlaceholderText, themeColor(look::hint));
  setPalette(colours);
  setTextMargins(sdPx(8), 0, sdPx(4), 0);
  setFixedHeight(sdPx(look::boxHeight));
  connect(this, &QLineEdit::textEdited, this, &ControllerField::onTextEdited);
  bind(std::move(controller));
}

void ControllerField::bind(std::shared_ptr<widgets::TextEditController> controller) {
  // Rebinding the same controller does nothing, which matters because render binds on every state.
  if (controller == controller_) return;
  // Cuts the link to the old controller, so its later texts no longer reach this field.
  disconnect(follow_);
  controller_ = std::move(controller);
  if (!controller_) return;
  setText(controller_->text());
  // Texts the bloc writes (a slider move, a step) show at once; setText does not count as an edit.
  follow_ = connect(controller_.get(), &widgets::TextEditController::textChanged, this, [this](const QString& text) {
    // Comparing first avoids resetting the text and cursor when the field already shows it, e.g.
    // right after the field itself wrote it to the controller.
    if (this->text() != text) setText(text);
  });
}

void ControllerField::onTextEdited(const QString& typed) {
  QString kept;
  // Keeps only allowed characters, then cuts to maxLength; e.g. digits only with length 3 turns
  // 1a234 into 123.
  for (QChar c : typed) {
    if (allowed_(c)) kept += c;
  }
  kept.truncate(maxLength_);
  if (kept != typed) {
    // The cursor stays where it was, but never past the end of the shorter text.
    const int cursor = std::min(cursorPosition(), static_cast<int>(kept.size()));
    setText(kept);
    setCursorPosition(cursor);
  }
  if (controller_) {
    // An unchanged text sends no event, e.g. after typing a letter that gets filtered out.
    if (kept == controller_->text()) return;
    controller_->setText(kept);
  }
  if (onEdited_) onEdited_(kept);
}

void ControllerField::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColor(look::boxFill));
    painter.drawRoundedRect(QRectF(rect()), sd(look::boxRadius), sd(look::boxRadius));
  }
  QLineEdit::paintEvent(event);
}

AdvanceSlider::AdvanceSlider(double min, double max, int divisions, std::function<void(double)> onMoved,
                             QWidget* parent)
    : QSlider(Qt::Horizontal, parent), min_(min), max_(max), onMoved_(std::move(onMoved)) {
  // The slider works in integer divisions from 0 to divisions, mapped linearly onto min..max.
  setRange(0, divisions);
  setSingleStep(1);
  setPageStep(1);
  setFixedHeight(sdPx(look::boxHeight));
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QSlider::valueChanged, this, [this](int) {
    // Moves made by showValue are not reported, so rendering a state never sends a SliderEvent
    // back to the bloc.
    if (!showing_ && onMoved_) onMoved_(currentValue());
  });
}

void AdvanceSlider::showValue(double value) {
  const double span = max_ - min_;
  // Example: steps 1..150 with 75 divisions and value 30 give round(29 / 149 * 75) = 15; a zero
  // span maps to division 0.
  const int division = span > 0 ? static_cast<int>(std::lround((value - min_) / span * maximum())) : 0;
  showing_ = true;
  setValue(std::clamp(division, 0, maximum()));
  showing_ = false;
}

// The inverse of showValue: division 15 of 75 on 1..150 gives 1 + 149 * 15 / 75 = 30.8, which the
// bloc cuts to 30.
double AdvanceSlider::currentValue() const { return maximum() > 0 ? min_ + (max_ - min_) * value() / maximum() : min_; }

void AdvanceSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double thumb = sd(look::sliderThumbSize);
  const double track = sd(look::sliderTrackHeight);
  const double left = thumb / 2;
  // The thumb centre runs from half a thumb in from the left edge to half a thumb in from the
  // right, so the thumb stays inside the widget.
  const double usable = std::max(0.0, width() - thumb);
  const double fraction = maximum() > 0 ? static_cast<double>(value()) / maximum() : 0;
  const double x = left + usable * fraction;
  const double y = height() / 2.0;
  painter.setPen(Qt::NoPen);
  painter.setBrush(themeColor(look::sliderTrack));
  painter.drawRoundedRect(QRectF(left, y - track / 2, usable, track), track / 2, track / 2);
  painter.setBrush(themeColor(look::sliderActive));
  painter.drawRoundedRect(QRectF(left, y - track / 2, x - left, track), track / 2, track / 2);
  painter.setBrush(themeColor(look::sliderThumb));
  painter.drawEllipse(QPointF(x, y), thumb / 2, thumb / 2);
}

SdAdvanceView::SdAdvanceView(std::shared_ptr<multi_window::WindowController> controller, SdAdvanceBloc* bloc)
    : ToolWindowViewOf(std::move(controller), bloc,
                       {.title = [] { return I18N::text(LangKey::advanced); },
                        .beforeClose = [bloc] { return bloc->saveAndWait(); }}) {
  auto* body = new PageGround;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  setBody(body);
  // Drivers and tests find the close icon by name; the frame may name it itself.
  if (titleBar() && titleBar()->closeIcon && titleBar()->closeIcon->objectName().isEmpty()) {
    titleBar()->closeIcon->setObjectName(QStringLiteral("toolWindowClose"));
  }
}

void SdAdvanceView::build() {
  // The language is remembered so render can rebuild everything after a change.
  builtLang_ = I18N::currentLang();
  // Deleting the old content also deletes its child panels and dropdowns, whose pointers are
  // replaced below.
  delete content_;
  content_ = new QWidget;
  content_->setAttribute(Qt::WA_TranslucentBackground);
  body()->layout()->addWidget(content_);

  const SdAdvanceState& s = *state();
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(sdPx(look::sidePadding), sdPx(look::topPadding), sdPx(look::sidePadding),
                             sdPx(look::helpBottom));
  column->setSpacing(0);
  auto* grid = new QGridLayout;
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(sdPx(look::columnGap));
  grid->setVerticalSpacing(sdPx(look::rowGap));

  const double boxWidth = placeWidth();
  // The model list starts empty; render fills it from the engine's list once a config is loaded.
  modelDropdown_ = new widgets::DropdownBtn(
      {}, boxWidth, sd(look::boxHeight), sd(look::menuMaxHeight),
      [bloc = bloc()](const QString& name) { bloc->add(ModelOptionEvent(name)); }, QString());
  modelDropdown_->setObjectName(QStringLiteral("modelDropdown"));
  modelPlace_ = place(titled(LangKey::model, LangKey::ill_model, new FilledBox(modelDropdown_)));

  QStringList samplers;
  for (const QString& name : ai_engine::StableDiffusionConst::samplingList()) samplers << name;
  samplerDropdown_ = new widgets::DropdownBtn(
      samplers, boxWidth, sd(look::boxHeight), sd(look::menuMaxHeight),
      [bloc = bloc()](const QString& name) { bloc->add(SamplingEvent(name)); }, samplers.value(0));
  samplerDropdown_->setObjectName(QStringLiteral("samplerDropdown"));
  samplerPlace_ = place(titled(LangKey::sampling_method, LangKey::ill_sampling, new FilledBox(samplerDropdown_)));

  grid->addWidget(modelPlace_, 0, 0);
  grid->addWidget(samplerPlace_, 0, 1);
  // 75 and 50 are the slider divisions, and 3 and 2 are the maximum field lengths, enough for 150
  // and 30.
  grid->addWidget(numberPanel(steps_, AdvancedInputType::sampling_step, LangKey::sampling_steps, LangKey::ill_step, 75,
                              3, QStringLiteral("samplingStep")),
                  1, 0);
  grid->addWidget(numberPanel(strength_, AdvancedInputType::text_strength, LangKey::text_strength,
                              LangKey::ill_text_strength, 50, 2, QStringLiteral("textStrength")),
                  1, 1);
  grid->addWidget(seedPanel(), 2, 0);
  // Picture difference uses 50 divisions over 0.01..1.0, and 4 characters for values such as 0.35.
  grid->addWidget(numberPanel(picDiff_, AdvancedInputType::pic_diff, LangKey::pic_diff, LangKey::ill_pic_diff, 50, 4,
                              QStringLiteral("picDiff")),
                  2, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  column->addLayout(grid);
  column->addStretch(1);
  column->addWidget(helpStrip());
  (void)s;
}

QWidget* SdAdvanceView::numberPanel(NumberPanel& panel, AdvancedInputType type, LangKey title, LangKey tip,
                                    int divisions, int maxLength, const QString& objectPrefix) {
  const InputBounds bounds = boundsOf(type);
  SdAdvanceBloc* owner = bloc();
  // pic_diff is the only decimal input: its field accepts a point, and its slider values are
  // rounded to two decimals.
  const bool decimal = type == AdvancedInputType::pic_diff;

  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(sdPx(look::sliderGap));
  panel.slider = new AdvanceSlider(bounds.min, bounds.max, divisions, [owner, type, decimal](double value) {
    // E.g. division 17 of 50 gives 0.01 + 0.99 * 17 / 50 = 0.3466, which is sent as 0.35.
    owner->add(SliderEvent(type, decimal ? QString::number(value, 'f', 2).toDouble() : value));
  });
  panel.slider->setObjectName(objectPrefix + QStringLiteral("Slider"));
  row->addWidget(panel.slider, 1);

  const auto allowed = decimal ? std::function<bool(QChar)>([](QChar c) { return isDigit(c) || c == u'.'; })
                               : std::function<bool(QChar)>(&isDigit);
  // The hint is the default written the way a stored value would be, e.g. 30 for steps.
  const QString hint = SdAdvanceBloc::numberText(type, defaultOf(type));
  // The field binds to the state's controller for this input, the same controller the bloc writes
  // after a slider or step move.
  panel.field = new ControllerField(state()->controllerOf(type), allowed, maxLength, hint,
                                    [owner, type, bounds](const QString& text) {
                                      owner->add(InputChangedEvent(type, text, bounds.min, bounds.max, bounds.step));
                                    });
  panel.field->setObjectName(objectPrefix + QStringLiteral("Field"));
  panel.field->setFixedWidth(sdPx(look::fieldWidth));

  auto* steps = new QWidget;
  steps->setFixedSize(sdPx(look::stepButtonWidth), sdPx(look::boxHeight));
  auto* stepColumn = new QVBoxLayout(steps);
  stepColumn->setContentsMargins(0, 0, 0, 0);
  stepColumn->setSpacing(0);
  // The step buttons carry the same bounds and step as the field, so the bloc stops at the same
  // limits for both.
  auto* up = new widget_collections::IconTap(
      [owner, type, bounds] { owner->add(UpDownButtonEvent(type, true, bounds.min, bounds.max, bounds.step)); },
      icon(LangImgKey::ic_up, look::stepIconSize));
  up->setObjectName(objectPrefix + QStringLiteral("Up"));
  auto* down = new widget_collections::IconTap(
      [owner, type, bounds] { owner->add(UpDownButtonEvent(type, false, bounds.min, bounds.max, bounds.step)); },
      icon(LangImgKey::ic_down, look::stepIconSize));
  down->setObjectName(objectPrefix + QStringLiteral("Down"));
  stepColumn->addWidget(up, 1, Qt::AlignCenter);
  stepColumn->addWidget(down, 1, Qt::AlignCenter);

  auto* input = new QWidget;
  auto* inputRow = new QHBoxLayout(input);
  inputRow->setContentsMargins(0, 0, 0, 0);
  inputRow->setSpacing(sdPx(2));
  inputRow->addWidget(panel.field);
  inputRow->addWidget(steps);
  row->addWidget(input);

  panel.place = place(titled(title, tip, box));
  return panel.place;
}

QWidget* SdAdvanceView::seedPanel() {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(sdPx(look::sliderGap));
  // The seed field takes digits and a minus sign, up to 10 characters.
  const auto allowed = [](QChar c) { return isDigit(c) || c == u'-'; };
  seedField_ = new ControllerField(state()->randomSeedCtrl, allowed, 10, I18N::text(LangKey::enter_random_seed),
                                   [this](const QString& text) { onSeedEdited(text); });
  seedField_->setObjectName(QStringLiteral("randomSeedField"));
  connect(seedField_, &QLineEdit::returnPressed, this, &SdAdvanceView::onSeedSubmitted);
  row->addWidget(seedField_, 1);
  auto* reset =
      new widget_collections::CommonTap([this] { onSeedReset(); }, icon(LangImgKey::reset, look::resetIconSize));
  reset->setObjectName(QStringLiteral("randomSeedReset"));
  reset->setToolTip(I18N::text(LangKey::random_seed_reset));
  row->addWidget(reset);
  seedPlace_ = place(titled(LangKey::random_seed, LangKey::ill_random_seed, box));
  return seedPlace_;
}

QWidget* SdAdvanceView::helpStrip() {
  auto* strip = new HelpStrip;
  strip->setFixedHeight(sdPx(look::helpHeight));
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(sdPx(look::helpPaddingH), 0, sdPx(look::helpPaddingH), 0);
  row->setSpacing(sdPx(8));
  row->addWidget(new widgets::TextView(I18N::text(LangKey::advance_introduction),
                                       widgets::Font_Regular_400(themeColor(look::text), sd(look::helpFontSize)),
                                       Qt::AlignLeft | Qt::AlignVCenter),
                 0);
  auto* picture = new widgets::AssetImage(I18N::img(LangImgKey::ic_advance_config_tip),
                                          QSizeF(sd(look::helpImageHeight), sd(look::helpImageHeight)));
  row->addWidget(picture, 0);
  row->addStretch(1);
  // The strip becomes the tap's content, and the tap is what goes into the column, so a click
  // anywhere on the strip opens the help.
  auto* tap = new widget_collections::CommonTap([] { dialogs::help_doc::open(kAdvancedHelpAnchor); }, strip);
  tap->setObjectName(QStringLiteral("advanceHelpStrip"));
  return tap;
}

void SdAdvanceView::render() {
  // Rebuilds on the first render, while builtLang_ is empty, and after any language change.
  if (!builtLang_ || *builtLang_ != I18N::currentLang()) build();
  const SdAdvanceState& s = *state();
  const bool loaded = s.isLoaded();
  const ai_engine::StableDiffusionAdvanceCfg* record = s.record();

  // Model and sampler stay hidden until a config is loaded; their places keep their room.
  modelPlace_->setVisible(loaded);
  samplerPlace_->setVisible(loaded);
  if (loaded) {
    QStringList models;
    for (const auto& model : s.globalCfg->stable_diffusion.modelList) models << model.model_name;
    // The items are replaced only when the names differ.
    if (modelDropdown_->items() != models) modelDropdown_->setItems(models);
    modelDropdown_->setValue(record ? record->model : ai_engine::StableDiffusionConst::modelList().at(0));
    samplerDropdown_->setValue(record ? record->sampling : samplerDropdown_->items().value(0));
  }

  // Without a record, the sliders show 1 for steps and strength and the default picture
  // difference.
  steps_.slider->showValue(record ? static_cast<double>(record->sampling_step) : 1);
  strength_.slider->showValue(record ? static_cast<double>(record->text_strength) : 1);
  picDiff_.slider->showValue(record ? record->pic_diff : defaultOf(AdvancedInputType::pic_diff));
  // bind ignores an unchanged controller, so for clones, which share their controllers, this does
  // nothing.
  steps_.field->bind(s.samplingStepEditCtrl);
  strength_.field->bind(s.textStrengthEditCtrl);
  picDiff_.field->bind(s.picDiffEditCtrl);
  seedField_->bind(s.randomSeedCtrl);

  seedPlace_->setVisible(offersSeed(s.curOperate));
  // The seed depends only on the operation; the picture difference also waits for a loaded config.
  picDiff_.place->setVisible(loaded && offersPicDiff(s.curOperate));
}

void SdAdvanceView::onSeedEdited(const QString& text) {
  if (ai_engine::StableDiffusionAdvanceCfg* record = state()->record()) {
    bool ok = false;
    // A text that does not parse as a whole number, such as a lone minus sign or an empty field,
    // leaves the seed unchanged.
    const qlonglong seed = text.trimmed().toLongLong(&ok);
    if (ok) record->random_seed = seed;
  }
  refresh();
}

// Return only sends the change notice, because the record already holds the typed seed.
void SdAdvanceView::onSeedSubmitted() { SdAdvanceBloc::sendAdvancedChanged(); }

void SdAdvanceView::onSeedReset() {
  if (ai_engine::StableDiffusionAdvanceCfg* record = state()->record()) {
    // The field is set to the constant seed even when no record exists.
    record->random_seed = ai_engine::StableDiffusionConst::randomSeed;
  }
  state()->randomSeedCtrl->setText(base::dartNumText(ai_engine::StableDiffusionConst::randomSeed));
  refresh();
}

}  // namespace sd_advance
