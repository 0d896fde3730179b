/*
 * Turns an AIConnState into the text that outside tools read and into a row holding a marker and a
 * localized label. The constructor sets up a fixed-size horizontal layout with no margins and
 * builds the row once. setConnState rebuilds only when the state really changes. Each rebuild
 * deletes the old marker and label before creating new ones, so marker() and label() always point
 * at the current state's widgets. Connected and disconnected show a coloured circle, while
 * connecting shows a loading view.
 */
#include "app/widgets/conn_state/ai_conn_state_view.h"

#include <cmath>

#include <QHBoxLayout>

#include "app/l10n/i18n.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/theme/theme.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/ui_services/loading_view.h"
#include "foundation/widget_collections/x_circle.h"

QString aiConnStateText(AIConnState state) {
  switch (state) {
    case AIConnState::connected:
      return QStringLiteral("AIConnState.connected");
    case AIConnState::disconnected:
      return QStringLiteral("AIConnState.disconnected");
    case AIConnState::connecting:
      return QStringLiteral("AIConnState.connecting");
  }
  // Reached only for a value outside the three enumerators, such as one cast from an integer.
  return QStringLiteral("AIConnState.unknown");
}

namespace widgets {

AIConnStateView::AIConnStateView(AIConnState connState, QWidget* parent)
    : QWidget(parent), connState_(connState), layout_(new QHBoxLayout(this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(static_cast<int>(std::lround(sd(theme::metrics::connGap))));
  rebuild();
}

void AIConnStateView::setConnState(AIConnState connState) {
  // The same state keeps the current widgets, so repeated updates cost no rebuild.
  if (connState == connState_) return;
  connState_ = connState;
  rebuild();
}

QString AIConnStateView::stateName() const { return aiConnStateText(connState_); }

l10n::LangKey AIConnStateView::textKey(AIConnState connState) {
  switch (connState) {
    case AIConnState::connected:
      return l10n::LangKey::connected;
    case AIConnState::disconnected:
      return l10n::LangKey::disconnect;
    case AIConnState::connecting:
      // Connecting falls through to the return below, as does any out-of-range value.
      break;
  }
  return l10n::LangKey::connecting;
}

void AIConnStateView::rebuild() {
  while (layout_->count() > 0) delete layout_->takeAt(0);
  delete marker_;
  delete label_;

  switch (connState_) {
    case AIConnState::connected:
    case AIConnState::disconnected: {
      // Only connected takes the connected colour; disconnected takes the other one.
      const QRgb colour =
          connState_ == AIConnState::connected ? theme::colors::connConnected : theme::colors::connDisconnected;
      marker_ = new widget_collections::X_Circle(QColor::fromRgba(colour),
                                                 static_cast<int>(std::lround(sd(theme::metrics::connDotSize))), this);
      break;
    }
    case AIConnState::connecting: {
      marker_ = new LoadingView(theme::colors::connConnecting, theme::metrics::connLoadingSize, this);
      // The loading view is given the design size, but its widget size is fixed here in whole
      // scaled pixels, like the circle's diameter above.
      const int size = static_cast<int>(std::lround(sd(theme::metrics::connLoadingSize)));
      marker_->setFixedSize(size, size);
      break;
    }
  }
  label_ =
      new TextView(I18N::text(textKey(connState_)),
                   Font_Regular_400(QColor::fromRgba(theme::colors::connStateText), sd(theme::metrics::connFontSize)),
                   Qt::AlignCenter, this);
  // Both widgets are centred vertically, with the connGap spacing between marker and label.
  layout_->addWidget(marker_, 0, Qt::AlignVCenter);
  layout_->addWidget(label_, 0, Qt::AlignVCenter);
}

}  // namespace widgets
