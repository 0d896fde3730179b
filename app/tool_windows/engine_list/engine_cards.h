#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/ai_engine/ai_engine_list_entity.h"
#include "app/l10n/lang_img_key.h"
#include "app/tool_windows/engine_list/ai_engine_list_bloc.h"
#include "app/widgets/conn_state/ai_conn_state.h"
#include "app/widgets/state_views/header_and_footer_staggered_list_view.h"
#include "foundation/event_wrapper/event_wrapper.h"

namespace widgets {
class AIConnStateView;
class TextView;
}  // namespace widgets

namespace engine_list {

// The connection value of one card, kept apart from the card so that it lives on while the grid
// draws its cards anew: a check a switch asked for still ends with its toast and callback. Made
// for a card's entry the first time the grid shows it; gone when the entry leaves the list.
class ConnChecker : public QObject {
  Q_OBJECT
 public:
  static constexpr int kCheckDelayMs = 10;

  ConnChecker(ai_engine::AIEngineItemEntity entry, QObject* parent = nullptr);
  ~ConnChecker() override;

  AIConnState value() const { return value_; }
  const ai_engine::AIEngineItemEntity& entry() const { return entry_; }
  void setEntry(const ai_engine::AIEngineItemEntity& entry) { entry_ = entry; }

  // A check kCheckDelayMs from now.
  void schedule(bool fromUser, std::function<void()> callback);
  // The connection value as a finished check found it.
  void setValue(AIConnState value);

 signals:
  void valueChanged(AIConnState value);

 private:
  ai_engine::AIEngineItemEntity entry_;
  AIConnState value_ = AIConnState::connecting;
  event_wrapper::Subscription subscription_;
};

// The connection indicator of a card: shows its checker's value on the current engine's card only.
class AIConnCheckingView : public QWidget {
  Q_OBJECT
 public:
  AIConnCheckingView(const ai_engine::AIEngineItemEntity& entry, ConnChecker* checker, QWidget* parent = nullptr);

  // Null on a card that is not the current engine's.
  widgets::AIConnStateView* stateView() const { return stateView_; }

 private:
  widgets::AIConnStateView* stateView_ = nullptr;
};

// One engine card: the body, framed when it is the current engine, and a tap that switches to it.
class EngineCard : public QWidget {
  Q_OBJECT
 public:
  EngineCard(const ai_engine::AIEngineItemEntity& entry, AiEngineListBloc* bloc, QWidget* parent = nullptr);

  const ai_engine::AIEngineItemEntity& entry() const { return entry_; }
  widgets::TextView* nameView() const { return name_; }
  AIConnCheckingView* indicator() const { return indicator_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

  // Builds the row: icon, the texts, the indicator and what a kind adds on the right.
  void build(l10n::LangImgKey icon, const QString& name, const std::optional<QString>& host, ConnChecker* checker,
             QWidget* trailing);

  ai_engine::AIEngineItemEntity entry_;
  QPointer<AiEngineListBloc> bloc_;
  widgets::TextView* name_ = nullptr;
  widgets::TextView* host_ = nullptr;
  AIConnCheckingView* indicator_ = nullptr;
  bool pressed_ = false;
};

class StableDiffusionItemView : public EngineCard {
  Q_OBJECT
 public:
  StableDiffusionItemView(const ai_engine::AIEngineItemEntity& entry, ConnChecker* checker, AiEngineListBloc* bloc,
                          QWidget* parent = nullptr);

  widgets::TextView* hostView() const { return host_; }
  QWidget* editIcon() const { return edit_; }

 private:
  QWidget* edit_ = nullptr;
};

class ServerItemView : public EngineCard {
  Q_OBJECT
 public:
  ServerItemView(const ai_engine::AIEngineItemEntity& entry, ConnChecker* checker, AiEngineListBloc* bloc,
                 QWidget* parent = nullptr);
};

// A zero-width space before, between and after the characters, so an ellipsis may cut anywhere.
QString breakAnywhere(const QString& text);

// The engine grid: two columns of cards over the list the window's engine manager holds.
class AIEngineListView
    : public widgets::HeaderAndFooterStaggeredListView<AIEngineListView, ai_engine::AIEngineListEntity,
                                                       ai_engine::AIEngineItemEntity> {
 public:
  explicit AIEngineListView(AiEngineListBloc* bloc, QWidget* parent = nullptr);

  // The checker of an entry on show, or null.
  ConnChecker* checkerOf(const QString& id) const;

 protected:
  void viewInit() override;
  QCoro::Task<ai_engine::AIEngineListEntity> getItemData(int page) override;
  std::vector<ai_engine::AIEngineItemEntity> dataSource(const ai_engine::AIEngineListEntity& answer) override;
  QWidget* childItemBuilder(QWidget* context, int index) override;
  QWidget* childBuilder(widget_collections::SuperListState state) override;

 private:
  QWidget* _createItem(const ai_engine::AIEngineItemEntity& entry);
  ConnChecker* checkerFor(const ai_engine::AIEngineItemEntity& entry);

  QPointer<AiEngineListBloc> bloc_;
  std::map<QString, QPointer<ConnChecker>> checkers_;
};

}  // namespace engine_list
