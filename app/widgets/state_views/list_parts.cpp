#include "app/widgets/state_views/list_parts.h"

#include <cmath>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/l10n/i18n.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/theme/theme.h"
#include "app/widgets/common/units.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/state_views/state_view_plan.h"
#include "app/widgets/ui_services/loading_view.h"
#include "foundation/widget_collections/scale_tap.h"

namespace widgets {
namespace {

namespace lpm = theme::metrics;

TextStyle footerText() {
  TextStyle style;
  style.color = themeColor(theme::colors::white);
  style.fontSize = sd(lpm::footerTextSize);
  return style;
}

}  // namespace

QWidget* buildPullRefreshHeader() {
  auto* box = new QWidget();
  box->setAttribute(Qt::WA_TranslucentBackground);
  box->setFixedHeight(lpm::pullHeaderHeight);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  TextStyle style;
  style.color = QColor::fromRgba(theme::colors::pullRefreshText);
  layout->addWidget(new TextView(I18N::text(l10n::LangKey::pull_refresh), style), 0, Qt::AlignCenter);
  return box;
}

QWidget* buildLoadMoreFooter(std::optional<widget_collections::LoadStatus> status, std::function<void()> onRetry) {
  auto* box = new QWidget();
  box->setAttribute(Qt::WA_TranslucentBackground);
  box->setFixedHeight(sdPx(lpm::footerHeight));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, sdPx(lpm::footerBottomInset));
  const FooterPlan plan = loadMoreFooterPlan(status);
  QWidget* content = nullptr;
  switch (plan.kind) {
    case FooterPlan::Kind::empty:
      return box;
    case FooterPlan::Kind::text:
      content = new TextView(I18N::text(*plan.textKey), footerText());
      break;
    case FooterPlan::Kind::loading: {
      content = new QWidget();
      auto* row = new QHBoxLayout(content);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(sdPx(lpm::footerLoadingGap));
      auto* dots = new LoadingView(theme::colors::white, lpm::footerLoadingSize);
      dots->setFixedSize(sdPx(lpm::footerLoadingSize), sdPx(lpm::footerLoadingSize));
      row->addWidget(dots);
      row->addWidget(new TextView(I18N::text(*plan.textKey), footerText()));
      break;
    }
    case FooterPlan::Kind::retry:
      content =
          new widget_collections::IconTap(std::move(onRetry), new TextView(I18N::text(*plan.textKey), footerText()));
      break;
  }
  layout->addWidget(content, 0, Qt::AlignCenter);
  return box;
}

}  // namespace widgets
