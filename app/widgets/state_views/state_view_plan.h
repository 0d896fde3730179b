#pragma once

#include <optional>

#include <QColor>
#include <QSizeF>
#include <QString>

#include "app/l10n/lang_key.h"
#include "app/widgets/state_views/loading_style.h"
#include "foundation/bramble/view_stat.h"
#include "foundation/widget_collections/refresh_controller.h"
#include "foundation/widget_collections/super_list_state.h"

namespace widgets {

// What a page or list body shows for its status, decided apart from any drawing so the tables of
// the design can be checked as tables. Sizes are design units.
struct StateViewPlan {
  enum class Kind { loading, content, stateView };
  // What a state view's button does.
  enum class Action { none, refresh, retry };

  Kind kind = Kind::content;

  // Loading: the box's background and the dots' colour and size.
  QColor background;
  QColor dots;
  double dotsSize = 0;

  // State view: the picture, the line of text and the optional button.
  QString imageAsset;
  QSizeF imageSize;
  std::optional<l10n::LangKey> textKey;
  QString fixedText;  // used when there is no key
  std::optional<l10n::LangKey> buttonKey;
  Action action = Action::none;

  // The text in the current language.
  QString text() const;
  std::optional<QString> buttonText() const;
};

// The page body by view status.
StateViewPlan pageStateView(bramble::ViewStat stat);
// The list body by list state and style.
StateViewPlan listStateView(widget_collections::SuperListState state, const LoadingStyle& style);

// What the load-more footer shows for its status (none: an empty box).
struct FooterPlan {
  enum class Kind { empty, text, loading, retry };
  Kind kind = Kind::empty;
  std::optional<l10n::LangKey> textKey;
};
FooterPlan loadMoreFooterPlan(std::optional<widget_collections::LoadStatus> status);

}  // namespace widgets
