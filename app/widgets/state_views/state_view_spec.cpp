/*
 * Turns a page's view status, a list's state and style, and a load-more status into plain specs:
 * content, loading dots, or a state view with a picture, a design size, a text key and a button
 * action. The helpers in the unnamed namespace build the two spec shapes. Text is looked up in the
 * current language only when text() or buttonText() runs.
 */
#include "app/widgets/state_views/state_view_spec.h"

#include "app/l10n/asset_x.h"
#include "app/l10n/i18n.h"
#include "app/ui/theme/theme.h"
#include "app/widgets/common/units.h"

namespace widgets {
namespace {

using l10n::LangKey;
using widget_collections::LoadStatus;
using widget_collections::SuperListState;
namespace specm = theme::metrics;

// The background comes as a ready colour, which a list style may override; the dots come as a
// theme QRgb and are converted by themeColor.
StateViewSpec makeLoadingSpec(QColor background, QRgb dots, double size) {
  StateViewSpec spec;
  spec.kind = StateViewSpec::Kind::loading;
  spec.background = background;
  spec.dots = themeColor(dots);
  spec.dotsSize = size;
  return spec;
}

// fixedText stays empty here; text() uses it only when textKey is absent.
StateViewSpec makeStateSpec(QString imageAsset, QSizeF imageSize, std::optional<LangKey> textKey,
                            std::optional<LangKey> buttonKey, StateViewSpec::Action action) {
  StateViewSpec spec;
  spec.kind = StateViewSpec::Kind::stateView;
  spec.imageAsset = std::move(imageAsset);
  spec.imageSize = imageSize;
  spec.textKey = textKey;
  spec.buttonKey = buttonKey;
  spec.action = action;
  return spec;
}

// The caller picks the action: none for pages, retry for lists.
StateViewSpec loadingError(StateViewSpec::Action action) {
  return makeStateSpec(AssetX::imagePath(QStringLiteral("loading_error.png")),
                       QSizeF(specm::errorImageWidth, specm::errorImageHeight), LangKey::now_error, LangKey::retry_load,
                       action);
}

StateViewSpec loadTimeout(StateViewSpec::Action action) {
  return makeStateSpec(AssetX::imagePath(QStringLiteral("loading_timeout.png")),
                       QSizeF(specm::timeoutImageWidth, specm::timeoutImageHeight), LangKey::load_timeout,
                       LangKey::retry_load, action);
}

// Icon empty views have no button key, so they show no button.
StateViewSpec emptyIcon(std::optional<LangKey> textKey) {
  return makeStateSpec(I18N::img(LangImgKey::ic_empty), QSizeF(specm::emptyIconSize, specm::emptyIconSize), textKey,
                       std::nullopt, StateViewSpec::Action::none);
}

// Only DEFAULT gets a picture with a refresh button; the other scenes get the icon without a
// button.
StateViewSpec emptyByScene(ListViewScene scene) {
  switch (scene) {
    case ListViewScene::DEFAULT:
      return makeStateSpec(AssetX::imagePath(QStringLiteral("loading_empty.png")),
                           QSizeF(specm::emptyImageWidth, specm::emptyImageHeight), LangKey::content_empty,
                           LangKey::refresh, StateViewSpec::Action::refresh);
    case ListViewScene::CONN_LIST:
      return emptyIcon(LangKey::empty_engine_list);
    case ListViewScene::PHOTOSHOP_LIST:
      return emptyIcon(LangKey::empty_photoshop_list);
    case ListViewScene::MORE_STYLE:
      // MORE_STYLE, or any value not listed, falls through to the fixed-text view below.
      break;
  }
  // The style grid has always said this, in every language; it is no key of the tables.
  StateViewSpec spec = emptyIcon(std::nullopt);
  spec.fixedText = QStringLiteral("加载超时");
  return spec;
}

}  // namespace

// For example, CONN_LIST gives ListViewScene.CONN_LIST; a value outside the enum gives the unknown
// name.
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

// A key wins over fixedText; with neither, the text is empty.
QString StateViewSpec::text() const { return textKey ? I18N::text(*textKey) : fixedText; }

std::optional<QString> StateViewSpec::buttonText() const {
  if (!buttonKey) return std::nullopt;
  return I18N::text(*buttonKey);
}

// INITED gives a default spec of kind content, so the page shows. The error and time-out views
// keep their button text but have action none, so buildStateView gives that button no callback.
StateViewSpec pageStateView(bramble::ViewStat stat) {
  switch (stat) {
    case bramble::ViewStat::LOADING:
      return makeLoadingSpec(themeColor(theme::colors::stateBackground), theme::colors::loadingDots,
                             specm::pageLoadingSize);
    case bramble::ViewStat::INITED:
      return {};
    case bramble::ViewStat::ERROR:
      return loadingError(StateViewSpec::Action::none);
    case bramble::ViewStat::TIMEOUT:
      return loadTimeout(StateViewSpec::Action::none);
  }
  return {};
}

// COMPLETED shows the list. Loading uses style.color when it is set, else the shared state
// background. Error and time-out offer retry.
StateViewSpec listStateView(SuperListState state, const LoadingStyle& style) {
  switch (state) {
    case SuperListState::LOADING:
      return makeLoadingSpec(style.color.value_or(themeColor(theme::colors::stateBackground)),
                             theme::colors::listLoadingDots, specm::listLoadingSize);
    case SuperListState::COMPLETED:
      return {};
    case SuperListState::EMPTY_DATA:
      return emptyByScene(style.scene);
    case SuperListState::ERROR:
      return loadingError(StateViewSpec::Action::retry);
    case SuperListState::TIMEOUT:
      return loadTimeout(StateViewSpec::Action::retry);
  }
  return {};
}

// No status and idle both give an empty footer without a key; failed is the only retry row.
FooterSpec loadMoreFooterSpec(std::optional<LoadStatus> status) {
  if (!status) return {};
  switch (*status) {
    case LoadStatus::idle:
      return {};
    case LoadStatus::canLoading:
      return {FooterSpec::Kind::text, LangKey::load_more};
    case LoadStatus::loading:
      return {FooterSpec::Kind::loading, LangKey::loading};
    case LoadStatus::noMore:
      return {FooterSpec::Kind::text, LangKey::load_bottom};
    case LoadStatus::failed:
      return {FooterSpec::Kind::retry, LangKey::load_fail_retry};
  }
  return {};
}

}  // namespace widgets
