#pragma once

#include <QWidget>

#include "app/l10n/lang_key.h"
#include "app/widgets/conn_state/ai_conn_state.h"

class QHBoxLayout;

namespace widgets {

class TextView;

// The marker and the words that tell whether the current engine is connected: a green or red dot,
// or the loading dots while a connection is being tried.
class AIConnStateView : public QWidget {
  Q_OBJECT
  // Read by tools that drive the window from outside: "AIConnState.connected" and the like.
  Q_PROPERTY(QString state READ stateName)

 public:
  explicit AIConnStateView(AIConnState connState, QWidget* parent = nullptr);

  AIConnState connState() const { return connState_; }
  void setConnState(AIConnState connState);
  QString stateName() const;

  // The key whose text names a state.
  static l10n::LangKey textKey(AIConnState connState);

  QWidget* marker() const { return marker_; }
  TextView* label() const { return label_; }

 private:
  void rebuild();

  AIConnState connState_;
  QHBoxLayout* layout_;
  QWidget* marker_ = nullptr;
  TextView* label_ = nullptr;
};

}  // namespace widgets
