/*
 * Maps an AI panel state to the generate button's form and label, and draws the pill that shows a
 * running generation. GenerateButtonLook::of picks one of three forms and a text, reading progress
 * and sortingTime only in the sorting state. GenerateProgressBar holds a progress fraction and a
 * label. It centres loading dots and the label in a row, and repaints its fill whenever
 * setProgress changes them.
 */
#include "app/ui/index/generate_button.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>

#include "app/l10n/i18n.h"
#include "app/theme/theme.h"
#include "app/widgets/common/units.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/ui_services/loading_view.h"

namespace {

namespace tm = theme::index::metrics;
namespace tc = theme::index::colors;
using l10n::LangKey;

// The idle label: the expand and fusion operations have their own fixed texts, and every other
// operation uses the generic generate text.
QString normalText(AIOperateKey operation) {
  switch (operation) {
    case AIOperateKey::expand_pic:
      return QStringLiteral("开始扩图");
    case AIOperateKey::art_fusion:
      return QStringLiteral("开始创作");
    default:
      return I18N::text(LangKey::generate);
  }
}

// In the sorting state the progress number works as a code: -1 shows the queue wait built from
// sortingTime, 0 shows the sorting text, and any other value falls back to the generate text.
QString sortingText(double progress, const QString& sortingTime) {
  if (progress == -1) return I18N::textFormat(LangKey::ai_sorting_time, sortingTime);
  if (progress == 0) return I18N::text(LangKey::ai_sorting);
  return I18N::text(LangKey::generate);
}

}  // namespace

GenerateButtonLook GenerateButtonLook::of(EnumAIState state, AIOperateKey operation, double progress,
                                          const QString& sortingTime) {
  switch (state) {
    case EnumAIState::Normal:
      return {Form::active, normalText(operation)};
    case EnumAIState::GetImage:
      return {Form::grey, I18N::text(LangKey::state_ai_get_image)};
    case EnumAIState::PushImage:
      return {Form::grey, I18N::text(LangKey::state_ai_push_image)};
    case EnumAIState::Uploading:
      return {Form::grey, I18N::text(LangKey::ai_processing)};
    case EnumAIState::Generating:
      return {Form::progress, I18N::text(LangKey::generating)};
    case EnumAIState::Sorting:
      return {Form::progress, sortingText(progress, sortingTime)};
  }
  // Reached only for a state value outside the listed cases, which is drawn as the idle active
  // button.
  return {Form::active, normalText(operation)};
}

GenerateProgressBar::GenerateProgressBar(double progress, const QString& text, QWidget* parent)
    : QWidget(parent), progress_(progress) {
  setObjectName(QStringLiteral("generateProgress"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(widgets::sdPx(tm::buttonLoadingGap));
  // Stretches on both ends keep the dots and the label centred together as one group.
  row->addStretch(1);
  loading_ = new LoadingView(tc::text, tm::buttonLoading, this);
  loading_->setFixedSize(widgets::sdPx(tm::buttonLoading), widgets::sdPx(tm::buttonLoading));
  row->addWidget(loading_, 0, Qt::AlignVCenter);
  widgets::SemiboldArgs look;
  look.color = widgets::themeColor(tc::text);
  look.fontSize = sd(tm::buttonTextSize);
  label_ = new widgets::TextView(text, widgets::Font_Semibold_600(look), Qt::AlignCenter, this);
  row->addWidget(label_, 0, Qt::AlignVCenter);
  row->addStretch(1);
  // Fixed to the design width and height, so a longer label does not widen the pill.
  setFixedSize(sizeHint());
}

QString GenerateProgressBar::text() const { return label_->text(); }

void GenerateProgressBar::setProgress(double progress, const QString& text) {
  progress_ = progress;
  label_->setText(text);
  update();
}

QSize GenerateProgressBar::sizeHint() const {
  return {widgets::sdPx(tm::progressWidth), widgets::sdPx(tm::buttonHeight)};
}

void GenerateProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF box = rect();
  // A radius of half the height makes both ends fully round.
  const double radius = box.height() / 2;
  // Progress out of range is clamped; zero or less paints the plain field colour with no gradient.
  const double p = std::clamp(progress_, 0.0, 1.0);
  if (p <= 0) {
    painter.setBrush(widgets::themeColor(tc::field));
  } else {
    // Cyan up to half the progress, blending to blue at the progress, grey after it.
    QLinearGradient fill(box.topLeft(), box.topRight());
    fill.setColorAt(p / 2, widgets::themeColor(tc::progressStart));
    fill.setColorAt(p, widgets::themeColor(tc::progressEnd));
    // A stop just past the progress makes a hard edge between filled and grey. For example, p =
    // 0.4 gives the start colour up to 0.2, a blend to the end colour at 0.4, and the field colour
    // from 0.400001 on. At p = 1 no grey stop is added and the whole pill is filled.
    if (p < 1) fill.setColorAt(std::min(1.0, p + 1e-6), widgets::themeColor(tc::field));
    painter.setBrush(fill);
  }
  painter.drawRoundedRect(box, radius, radius);
}
