/*
 * Draws the splash screen from its bloc's state. The constructor connects stateChanged to render
 * and renders once, so the text is right before any change arrives. resizeEvent lays out the
 * poster over the whole widget, the logo centred and the progress text in a fixed box.
 */
#include "app/ui/splash/splash_view.h"

#include "app/l10n/i18n.h"
#include "app/theme/theme.h"
#include "app/ui/splash/splash_bloc.h"
#include "app/widgets/common/units.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"

namespace {
namespace sm = theme::splash;
}  // namespace

SplashView::SplashView(SplashBloc* bloc, QWidget* parent)
    : QWidget(parent),
      bloc_(bloc),
      poster_(new widgets::AssetImage(I18N::img(LangImgKey::bg_poster), std::nullopt, widgets::ImageFit::fill, this)),
      logo_(new widgets::AssetImage(I18N::img(LangImgKey::logo_name), QSizeF(sd(sm::logoWidth), sd(sm::logoHeight)),
                                    widgets::ImageFit::contain, this)),
      progress_(new widgets::TextView(
          QString(), widgets::Font_Regular_400(widgets::themeColor(theme::colors::white), sd(sm::progressTextSize)),
          Qt::AlignCenter, this)) {
  setObjectName(QStringLiteral("splashView"));
  progress_->setObjectName(QStringLiteral("splashProgress"));
  connect(bloc_, &SplashBloc::stateChanged, this, &SplashView::render);
  render();
}

QString SplashView::progressText() const { return progress_->text(); }

// Progress 42 shows "42%"; the value is not clamped here.
void SplashView::render() { progress_->setText(QString::number(bloc_->state()->progress) + QLatin1Char('%')); }

void SplashView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  poster_->setGeometry(rect());
  const QSize logo(widgets::sdPx(sm::logoWidth), widgets::sdPx(sm::logoHeight));
  // Integer division rounds down: a 401-pixel-wide widget with a 100-pixel logo puts the logo at x
  // 150.
  logo_->setGeometry(QRect(QPoint((width() - logo.width()) / 2, (height() - logo.height()) / 2), logo));
  // The box is square and sits at a fixed offset from the top-left corner, so it does not follow
  // the widget's size as the logo does.
  progress_->setGeometry(widgets::sdPx(sm::progressLeft), widgets::sdPx(sm::progressTop),
                         widgets::sdPx(sm::progressBox), widgets::sdPx(sm::progressBox));
}
