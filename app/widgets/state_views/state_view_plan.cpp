#include "app/widgets/state_views/state_view_plan.h"

#include "app/l10n/asset_x.h"
#include "app/l10n/i18n.h"
#include "app/theme/theme.h"
#include "app/widgets/common/units.h"

namespace widgets {
namespace {

using l10n::LangKey;
using widget_collections::LoadStatus;
using widget_collections::SuperListState;
namespace planm = theme::metrics;

StateViewPlan makeLoadingPlan(QColor background, QRgb dots, double size) {
  StateViewPlan plan;
  plan.kind = StateViewPlan::Kind::loading;
  plan.background = background;
  plan.dots = themeColor(dots);
  plan.dotsSize = size;
  return plan;
}

StateViewPlan makeStatePlan(QString imageAsset, QSizeF imageSize, std::optional<LangKey> textKey,
                            std::optional<LangKey> buttonKey, StateViewPlan::Action action) {
  StateViewPlan plan;
  plan.kind = StateViewPlan::Kind::stateView;
  plan.imageAsset = std::move(imageAsset);
  plan.imageSize = imageSize;
  plan.textKey = textKey;
  plan.buttonKey = buttonKey;
  plan.action = action;
  return plan;
}

StateViewPlan loadingError(StateViewPlan::Action action) {
  return makeStatePlan(AssetX::imagePath(QStringLiteral("loading_error.png")),
                       QSizeF(planm::errorImageWidth, planm::errorImageHeight), LangKey::now_error, LangKey::retry_load,
                       action);
}

StateViewPlan loadTimeout(StateViewPlan::Action action) {
  return makeStatePlan(AssetX::imagePath(QStringLiteral("loading_timeout.png")),
                       QSizeF(planm::timeoutImageWidth, planm::timeoutImageHeight), LangKey::load_timeout,
                       LangKey::retry_load, action);
}

StateViewPlan emptyIcon(std::optional<LangKey> textKey) {
  return makeStatePlan(I18N::img(LangImgKey::ic_empty), QSizeF(planm::emptyIconSize, planm::emptyIconSize), textKey,
                       std::nullopt, StateViewPlan::Action::none);
}

StateViewPlan emptyByScene(ListViewScene scene) {
  switch (scene) {
    case ListViewScene::DEFAULT:
      return makeStatePlan(AssetX::imagePath(QStringLiteral("loading_empty.png")),
                           QSizeF(planm::emptyImageWidth, planm::emptyImageHeight), LangKey::content_empty,
                           LangKey::refresh, StateViewPlan::Action::refresh);
    case ListViewScene::CONN_LIST:
      return emptyIcon(LangKey::empty_engine_list);
    case ListViewScene::PHOTOSHOP_LIST:
      return emptyIcon(LangKey::empty_photoshop_list);
    case ListViewScene::MORE_STYLE:
      break;
  }
  // The style grid has always said this, in every language; it is no key of the tables.
  StateViewPlan plan = emptyIcon(std::nullopt);
  plan.fixedText = QStringLiteral("加载超时");
  return plan;
}

}  // namespace

QString listViewSceneText(ListViewScene scene) {
  switch (scene) {
    case ListViewScene::DEFAULT:
      return QStringLiteral("ListViewScene.DEFAULT");
    case ListViewScene::CONN_LIST:
      return QStringLiteral("ListViewScene.CONN_LIST");
    case ListViewScene::PHOTOSHOP_LIST:
      return QStringLiteral("ListViewScene.PHOTOSHOP_LIST");
    case ListViewScene::MORE_STYLE:
      return QStringLiteral("ListViewScene.MORE_STYLE");
  }
  return QStringLiteral("ListViewScene.unknown");
}

QString StateViewPlan::text() const { return textKey ? I18N::text(*textKey) : fixedText; }

std::optional<QString> StateViewPlan::buttonText() const {
  if (!buttonKey) return std::nullopt;
  return I18N::text(*buttonKey);
}

StateViewPlan pageStateView(bramble::ViewStat stat) {
  switch (stat) {
    case bramble::ViewStat::LOADING:
      return makeLoadingPlan(themeColor(theme::colors::stateBackground), theme::colors::loadingDots,
                             planm::pageLoadingSize);
    case bramble::ViewStat::INITED:
      return {};
    case bramble::ViewStat::ERROR:
      return loadingError(StateViewPlan::Action::none);
    case bramble::ViewStat::TIMEOUT:
      return loadTimeout(StateViewPlan::Action::none);
  }
  return {};
}

StateViewPlan listStateView(SuperListState state, const LoadingStyle& style) {
  switch (state) {
    case SuperListState::LOADING:
      return makeLoadingPlan(style.color.value_or(themeColor(theme::colors::stateBackground)),
                             theme::colors::listLoadingDots, planm::listLoadingSize);
    case SuperListState::COMPLETED:
      return {};
    case SuperListState::EMPTY_DATA:
      return emptyByScene(style.scene);
    case SuperListState::ERROR:
      return loadingError(StateViewPlan::Action::retry);
    case SuperListState::TIMEOUT:
      return loadTimeout(StateViewPlan::Action::retry);
  }
  return {};
}

FooterPlan loadMoreFooterPlan(std::optional<LoadStatus> status) {
  if (!status) return {};
  switch (*status) {
    case LoadStatus::idle:
      return {};
    case LoadStatus::canLoading:
      return {FooterPlan::Kind::text, LangKey::load_more};
    case LoadStatus::loading:
      return {FooterPlan::Kind::loading, LangKey::loading};
    case LoadStatus::noMore:
      return {FooterPlan::Kind::text, LangKey::load_bottom};
    case LoadStatus::failed:
      return {FooterPlan::Kind::retry, LangKey::load_fail_retry};
  }
  return {};
}

}  // namespace widgets
