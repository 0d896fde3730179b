/*
 * Builds the engine grid and its cards, and checks the current engine's connection. The grid keeps
 * one ConnChecker per engine id: it is made for the first card of that id, reused when cards are
 * rebuilt, and dropped when the id leaves the list. Each checker schedules a check when it is made
 * and on each RefreshEngineListEvent. After kCheckDelayMs the check tests its entry only if that
 * entry is current, then sets the checker's value, which the current card's indicator follows
 * through valueChanged. For a user's switch, the checker of the switched-to engine also shows the
 * result toast, logs a usage event and runs the switch's completion callback. A left-button tap on
 * a card sends ChangeEngineEvent to the bloc.
 */
#include "app/tool_windows/engine_list/engine_cards.h"

#include <exception>

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include "app/ai_engine/ai_engine_manager.h"
#include "app/ai_engine/ai_factory.h"
#include "app/event/global_events.h"
#include "app/l10n/i18n.h"
#include "app/widgets/ai_conn/engine_list_look.h"
#include "app/widgets/ai_conn/engine_usage_log.h"
#include "app/widgets/common/units.h"
#include "app/widgets/conn_state/ai_conn_state_view.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/widget_collections/base_button_tap.h"
#include "foundation/widget_collections/scale_tap.h"

namespace engine_list {

using widgets::sdPx;
namespace {

using ai_engine::AIEngineItemEntity;
using l10n::LangImgKey;

QColor cardColor(QRgb value) { return QColor::fromRgba(value); }

// One check of a card's connection. Whether the card is still shown is asked once, when the check
// comes due; the toast and the callback of a user's switch follow the test whatever happens to
// the grid meanwhile.
QCoro::Task<void> runConnCheck(QPointer<ConnChecker> checker, bool fromUser, std::function<void()> callback) {
  // The entry is copied at the start, so the rest of the check does not need the checker, which
  // may be deleted during the awaits.
  if (!checker) co_return;
  const AIEngineItemEntity entry = checker->entry();
  // The shared pointer keeps the engine alive across the awaits.
  const std::shared_ptr<ai_engine::AbsAIEngine> engine(
      ai_engine::AIFactory::obtainEngine(std::make_shared<AIEngineItemEntity>(entry)));
  const std::optional<AIEngineItemEntity> current = co_await ai_engine::AIEngineManager::instance().getCurrent();
  // Checks of entries that are not current end here, with no toast and no callback.
  if (!current || current->id != entry.id) co_return;
  ai_engine::AIResult<> result;
  try {
    result = co_await engine->tryConnect();
  } catch (const std::exception& error) {
    // A thrown error counts as a failed connection, carrying the error text as its reason.
    result.setFailReason(QString::fromUtf8(error.what()));
  }
  const bool connected = result.isSuccess();
  // If the checker was deleted meanwhile, the value is dropped, but the toast, usage event and
  // callback below still follow.
  if (checker) checker->setValue(connected ? AIConnState::connected : AIConnState::disconnected);
  if (!fromUser) co_return;
  // An entry with no Stable Diffusion config, or with an empty host, is logged as "trial"; a
  // failure then reads "fail-host-trial".
  const QString host = entry.stableDiffusionCfg && !entry.stableDiffusionCfg->host.isEmpty()
                           ? entry.stableDiffusionCfg->host
                           : QStringLiteral("trial");
  UIX::of().showCenterToastLang(connected ? l10n::LangKey::tip_conn_suc : l10n::LangKey::tip_conn_error);
  sendUsageEvent(QStringLiteral("switch_connection"),
                 (connected ? QStringLiteral("succeed-host-") : QStringLiteral("fail-host-")) + host);
  // For a switch this is its SwitchCompletion, which runs after the toast.
  if (callback) callback();
}

}  // namespace

ConnChecker::ConnChecker(AIEngineItemEntity entry, QObject* parent) : QObject(parent), entry_(std::move(entry)) {
  // The subscription lives as long as the checker, and each news schedules one more check.
  subscription_ =
      event_wrapper::registerGlobalEvent<RefreshEngineListEvent>([this](const RefreshEngineListEvent& news) {
        // A switch's news is the user's only on the card of the engine that switch made current: the
        // current engine may have changed again before a check reads it.
        const EngineSwitch* engineSwitch = switchOf(news.callback);
        // News that comes from no switch gives null here, and its own fromUser and callback pass
        // through.
        if (engineSwitch && engineSwitch->engineId != entry_.id) {
          schedule(false, {});
        } else {
          schedule(news.fromUser, news.callback);
        }
      });
  // A new checker tests its entry once without any news, quietly.
  schedule(false, {});
}

// Cancelling keeps news sent after destruction away from the lambda, which captures this.
ConnChecker::~ConnChecker() { subscription_.cancel(); }

void ConnChecker::schedule(bool fromUser, std::function<void()> callback) {
  // The checker is the timer's context, so a checker deleted within the delay drops the check. Two
  // news items within the delay give two separate checks.
  QTimer::singleShot(kCheckDelayMs, this, [this, fromUser, callback = std::move(callback)] {
    // Connecting until the answer comes; the card keeps showing its last value meanwhile.
    value_ = AIConnState::connecting;
    base::launch(runConnCheck(QPointer<ConnChecker>(this), fromUser, callback),
                 QStringLiteral("engine card: connection check"));
  });
}

void ConnChecker::setValue(AIConnState value) {
  // The signal is emitted even when the value is unchanged, so the indicator is set again after
  // each check.
  value_ = value;
  emit valueChanged(value);
}

AIConnCheckingView::AIConnCheckingView(const AIEngineItemEntity& entry, ConnChecker* checker, QWidget* parent)
    : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  // Only the current entry's card gets a state view; other cards keep an empty, translucent
  // widget.
  if (!entry.curUse) return;
  // The view starts from the checker's last value, or from connecting when there is no checker.
  stateView_ = new widgets::AIConnStateView(checker ? checker->value() : AIConnState::connecting);
  stateView_->setObjectName(QStringLiteral("connState"));
  row->addWidget(stateView_);
  if (checker) {
    connect(checker, &ConnChecker::valueChanged, stateView_, &widgets::AIConnStateView::setConnState);
  }
}

// A zero-width space goes before, between and after each character, so the text can wrap at any
// point. For example, "ab" becomes ZWSP a ZWSP b ZWSP, 5 characters, which matches the reserve of
// 2×2+1.
QString breakAnywhere(const QString& text) {
  static const QChar kZeroWidthSpace(0x200B);
  QString out;
  out.reserve(text.size() * 2 + 1);
  out.append(kZeroWidthSpace);
  for (const QChar c : text) {
    out.append(c);
    out.append(kZeroWidthSpace);
  }
  return out;
}

EngineCard::EngineCard(const AIEngineItemEntity& entry, AiEngineListBloc* bloc, QWidget* parent)
    : QWidget(parent), entry_(entry), bloc_(bloc) {
  // The card has a fixed size, so long text must wrap inside it rather than grow it.
  setFixedSize(sdPx(look::cardWidth), sdPx(look::cardHeight));
  setAttribute(Qt::WA_TranslucentBackground);
  setObjectName(QStringLiteral("engineListItem"));
  setProperty("engineId", entry.id);
}

void EngineCard::build(LangImgKey icon, const QString& name, const std::optional<QString>& host, ConnChecker* checker,
                       QWidget* trailing) {
  auto* row = new QHBoxLayout(this);
  const int pad = sdPx(look::cardPadding);
  row->setContentsMargins(pad, 0, pad + sdPx(2), 0);
  row->setSpacing(pad);
  const double iconSize = look::cardIconSize;
  row->addWidget(new widgets::AssetImage(I18N::img(icon), QSizeF(sd(iconSize), sd(iconSize))), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(sdPx(2));
  texts->addStretch(1);
  name_ = new widgets::TextView(breakAnywhere(name), widgets::Font_Regular_400(Qt::white, sd(look::cardNameFontSize)),
                                Qt::AlignLeft | Qt::AlignVCenter);
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(name_);
  // Only std::nullopt leaves the host line out. A Stable Diffusion card without config passes an
  // empty QString, which still makes an empty host line.
  if (host) {
    host_ = new widgets::TextView(breakAnywhere(*host),
                                  widgets::Font_Regular_400(cardColor(look::hostLine), sd(look::cardHostFontSize)),
                                  Qt::AlignLeft | Qt::AlignVCenter);
    // The Ignored width policy keeps the text's width hint from widening the layout, so the text
    // wraps within the space the row gives it.
    host_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(host_);
  }
  texts->addStretch(1);
  row->addLayout(texts, 1);
  indicator_ = new AIConnCheckingView(entry_, checker);
  row->addWidget(indicator_, 0, Qt::AlignVCenter);
  if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
}

void EngineCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(rect());
  const double radius = sd(look::cardRadius);
  // For the current entry, a gradient rounded rect is filled first, then the body inset by the
  // border width with a radius smaller by the same amount. This leaves a gradient ring; for
  // example, radius 12 and border 2 give an inner radius of 10.
  if (entry_.curUse) {
    QLinearGradient frame(box.topLeft(), box.topRight());
    frame.setColorAt(0, cardColor(look::currentGradientStart));
    frame.setColorAt(1, cardColor(look::currentGradientEnd));
    QPainterPath outer;
    outer.addRoundedRect(box, radius, radius);
    painter.fillPath(outer, frame);
    const double border = sd(look::cardBorder);
    QPainterPath inner;
    inner.addRoundedRect(box.adjusted(border, border, -border, -border), radius - border, radius - border);
    painter.fillPath(inner, cardColor(look::cardBody));
    return;
  }
  QPainterPath body;
  body.addRoundedRect(box, radius, radius);
  painter.fillPath(body, cardColor(look::cardBody));
}

void EngineCard::mousePressEvent(QMouseEvent* event) {
  // Only a left press arms the tap; any other button disarms it.
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void EngineCard::mouseReleaseEvent(QMouseEvent* event) {
  // A tap needs a left press and a left release with the release inside the card; dragging out and
  // releasing cancels it.
  const bool tapped = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (!tapped) return;
  const QPointer<AiEngineListBloc> bloc = bloc_;
  const AIEngineItemEntity entry = entry_;
  // The bloc is guarded and the entry copied, so the event does not depend on the card still
  // existing when the tap runs.
  widget_collections::base_button_tap::ValidHit([bloc, entry] {
    if (bloc) bloc->add(ChangeEngineEvent(entry));
  });
}

StableDiffusionItemView::StableDiffusionItemView(const AIEngineItemEntity& entry, ConnChecker* checker,
                                                 AiEngineListBloc* bloc, QWidget* parent)
    : EngineCard(entry, bloc, parent) {
  const double size = look::editIconSize;
  auto* pencil = new widgets::AssetImage(I18N::img(LangImgKey::ic_edit), QSizeF(sd(size), sd(size)));
  const QPointer<AiEngineListBloc> target = bloc;
  // The edit button opens the connection dialog for this entry, not a new one.
  edit_ = new widget_collections::IconTap(
      [target, entry] {
        if (target) target->add(AddOrModifyEngineEvent(entry));
      },
      pencil);
  edit_->setObjectName(QStringLiteral("engineEditButton"));
  build(LangImgKey::ic_sd, entry.name(), entry.stableDiffusionCfg ? entry.stableDiffusionCfg->host : QString(), checker,
        edit_);
}

ServerItemView::ServerItemView(const AIEngineItemEntity& entry, ConnChecker* checker, AiEngineListBloc* bloc,
                               QWidget* parent)
    : EngineCard(entry, bloc, parent) {
  // Server cards show no host line and no trailing button.
  build(LangImgKey::ic_server, entry.name(), std::nullopt, checker, nullptr);
}

AIEngineListView::AIEngineListView(AiEngineListBloc* bloc, QWidget* parent)
    : HeaderAndFooterStaggeredListView(nullptr, parent), bloc_(bloc) {
  setObjectName(QStringLiteral("engineGrid"));
  // The page state holds the controller from the grid's creation on.
  if (bloc) bloc->state()->listController = controller;
}

// Unknown ids and checkers already deleted both give null.
ConnChecker* AIEngineListView::checkerOf(const QString& id) const {
  const auto found = checkers_.find(id);
  return found == checkers_.end() ? nullptr : found->second.data();
}

void AIEngineListView::viewInit() {}

QCoro::Task<ai_engine::AIEngineListEntity> AIEngineListView::getItemData(int) {
  // The manager's whole list is returned for any page index, so the grid shows a single page.
  co_return ai_engine::AIEngineManager::instance().data;
}

std::vector<AIEngineItemEntity> AIEngineListView::dataSource(const ai_engine::AIEngineListEntity& answer) {
  return std::vector<AIEngineItemEntity>(answer.list.begin(), answer.list.end());
}

// Pruning runs on each rebuild. For example, with entries A and B and checkers for A, B and C,
// only C is deleted; a slot whose checker is already gone is erased too.
QWidget* AIEngineListView::childBuilder(widget_collections::SuperListState state) {
  // Checkers of entries that left the list go with them; a check of theirs that comes due does nothing.
  for (auto it = checkers_.begin(); it != checkers_.end();) {
    bool listed = false;
    for (const AIEngineItemEntity& entry : controller->itemList) listed = listed || entry.id == it->first;
    if (listed && it->second) {
      ++it;
      continue;
    }
    // A deleted checker's timer goes with it, and a check already running finds its guarded
    // pointer null.
    if (it->second) it->second->deleteLater();
    it = checkers_.erase(it);
  }
  return HeaderAndFooterStaggeredListView::childBuilder(state);
}

QWidget* AIEngineListView::childItemBuilder(QWidget*, int index) {
  return _createItem(controller->itemList.at(static_cast<size_t>(index)));
}

ConnChecker* AIEngineListView::checkerFor(const AIEngineItemEntity& entry) {
  // The lookup inserts an empty slot for a new id, which is filled at once.
  QPointer<ConnChecker>& slot = checkers_[entry.id];
  if (!slot) slot = new ConnChecker(entry, this);
  // The entry is refreshed on each build, so later checks use an edited config.
  slot->setEntry(entry);
  return slot;
}

QWidget* AIEngineListView::_createItem(const AIEngineItemEntity& entry) {
  QWidget* item = nullptr;
  // An entry whose engine is neither kind gets a blank placeholder of card size and no checker, so
  // the grid's cells keep their sizes.
  if (entry.engine == QLatin1String(AIEngineItemEntity::kEngineStableDiffusion)) {
    item = new StableDiffusionItemView(entry, checkerFor(entry), bloc_);
  } else if (entry.engine == QLatin1String(AIEngineItemEntity::kEngineServer)) {
    item = new ServerItemView(entry, checkerFor(entry), bloc_);
  } else {
    item = new QWidget;
    item->setFixedSize(sdPx(look::cardWidth), sdPx(look::cardHeight));
  }
  // The grid packs its cells edge to edge; the cell keeps the gap below its card.
  auto* cell = new QWidget;
  auto* column = new QVBoxLayout(cell);
  column->setContentsMargins(0, 0, 0, sdPx(look::cardSpacing));
  column->addWidget(item, 0, Qt::AlignLeft | Qt::AlignTop);
  return cell;
}

}  // namespace engine_list
