// The style-fusion window's style panel in its process's scope over the stand-ins (the main window's
// event server over gRPC, the account service, a file host serving the style pictures): the record
// tab, a pointer over a record, the style strip and the "more styles" sheet.
#include <algorithm>

#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollArea>
#include <QTest>
#include <QWindow>

#include "app/event/global_events.h"
#include "app/manager/art_style_manager.h"
#include "app/manager/usr_path.h"
#include "app/tool_windows/art_merge/style_panel/more_style_panel.h"
#include "app/tool_windows/art_merge/style_panel/style_strip.h"
#include "app/widgets/image_loader/image_box.h"
#include "app/widgets/state_views/state_views.h"
#include "bench/ui_stall/action.h"
#include "bench/ui_stall/fixture_rig.h"
#include "testing/fake_file_host/fake_file_host.h"
#include "tests/app/tool_windows/art_merge/panel_fixture.h"

namespace ui_stall {
namespace {

using art_merge::MoreStylePanel;
using art_merge::StyleGridBox;
using widget_collections::SuperListState;

// How long the pointer stays still over a record after its hover was drawn.
constexpr int kStillPointerMs = 5000;

class StylePanelRig : public Rig<art_merge_test::PanelFixture> {
 public:
  using PanelFixture::setCategories;
  // The fusion records in the window's history file.
  void writeHistory(DataMaker& data, int count, int side) {
    QDir().mkpath(usrPath());
    QFile file(usrPath() + QStringLiteral("/mix_history.json"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      file.write(data.historyStore(QStringLiteral("mix"), AIOperateKey::art_fusion, count, side));
  }

  // `count` styles in one category, their pictures `side` px flat-colour PNGs on the file host.
  void serveStyles(DataMaker& data, int count, int side) {
    setCategories({{"ink", 11}});
    setStyles(count);
    files_.start();
    QFile picture(data.png(side, QColor(120, 60, 30)));
    const QByteArray bytes = picture.open(QIODevice::ReadOnly) ? picture.readAll() : QByteArray();
    for (int i = 0; i < count && side > 0; ++i)
      files_.addFile(QStringLiteral("/styles/lumetra/mix_style/s%1.png").arg(i), bytes);
    BuildConfig::mutableForTests().styleImageBase = files_.url(QStringLiteral("/styles"));
  }

  // The panel as the window's view makes it, at the bottom of the window.
  MoreStylePanel* makePanel() {
    auto* panel = new MoreStylePanel(nullptr, {QStringLiteral("ART_MERGE"), nullptr}, root_.get());
    panel->setGeometry(0, root_->height() - 150, root_->width(), 150);
    panel->show();
    return panel;
  }
  static bool inited(MoreStylePanel* panel) { return panel->bloc()->state()->viewStat == bramble::ViewStat::INITED; }
  bool openPanel(MoreStylePanel*& panel) {
    panel = makePanel();
    return base::processEventsUntil([&] { return inited(panel); }, kActionWaitMs);
  }
  StyleGridBox* sheet() const { return root_->findChild<StyleGridBox*>(); }

  fake_file_host::FakeFileHost files_;
};

// The record tab chosen with 50 records in the history.
Outcome recordTabDrawn(Context& context) {
  StylePanelRig rig;
  if (!rig.open()) return rig.failed();
  rig.setCategories({{"ink", 11}});
  constexpr int kRecords = 50;
  rig.writeHistory(context.data, kRecords, 1024);
  MoreStylePanel* panel = nullptr;
  if (!rig.openPanel(panel)) return {0, QStringLiteral("panel did not open")};
  // Until every record has its tile and every record's picture is drawn (or failed), not only the
  // strip around them.
  return measureUntil(
      context, [&] { panel->bloc()->add(art_merge::ChangePanelEvent(1)); },
      [&] {
        QScrollArea* scroll = panel->recordScroll();
        if (!scroll || !scroll->widget()) return false;
        const auto boxes = scroll->widget()->findChildren<widgets::ImageBox*>();
        return boxes.size() >= kRecords && std::all_of(boxes.begin(), boxes.end(), [](widgets::ImageBox* box) {
                 return box->phase() != widgets::ImageBox::Phase::loading;
               });
      });
}

// The pointer moved to `at` in the window. The offscreen platform's cursor stays where it was put
// last, and Qt asks the cursor for the widget under it when widgets under it are shown, hidden or
// deleted, so it is put there too, as a real pointer would be.
void pointTo(QWindow* window, QPoint at) {
  QCursor::setPos(window->mapToGlobal(at));
  QTest::mouseMove(window, at);
}

// The tile `name` of the strip on show (each redraw leaves the old strip hidden until its deletion).
QWidget* shownTile(MoreStylePanel* panel, const QString& name) {
  for (QWidget* found : panel->findChildren<QWidget*>(name))
    if (found->isVisible()) return found;
  return nullptr;
}

// The pointer entering the fourth record tile of the record tab, until a redraw drew the tile with
// its veil. The pointer moves through the window, so hit-testing picks the tile. Afterwards the pointer
// stays still for a while: any redraw then is the hover redrawing on its own, and the note counts them.
Outcome recordHover(Context& context) {
  // Before the rig, so they outlive the panel whose redraws they count.
  int redraws = 0;
  bool veilDrawn = false;
  QElapsedTimer sinceRedraw;
  StylePanelRig rig;
  if (!rig.open()) return rig.failed();
  rig.setCategories({{"ink", 11}});
  rig.writeHistory(context.data, 50, 1024);
  MoreStylePanel* panel = nullptr;
  if (!rig.openPanel(panel)) return {0, QStringLiteral("panel did not open")};
  QWindow* window = panel->window()->windowHandle();
  if (!window) return {0, QStringLiteral("the panel's window has no handle")};
  const QString target = QStringLiteral("recordTile3");
  sinceRedraw.start();
  // Connected after the panel's own redraw, so the newest strip is there; the panel adds it after the
  // old one, which stays until its deletion.
  QObject::connect(panel->bloc(), &bramble::BlocBase::stateChanged, panel, [&] {
    ++redraws;
    sinceRedraw.restart();
  });
  // The veil shows on the tile under the pointer, whether by a redraw or on its own.
  const auto veilShown = [&] {
    QWidget* tile = shownTile(panel, target);
    QWidget* veil = tile ? tile->findChild<QWidget*>(QStringLiteral("recordVeil")) : nullptr;
    return veil && veil->isVisible();
  };
  // The pointer rests over the tab bar, outside every tile, while the record tab is drawn; a redraw
  // takes about a second here, so the strip has settled once none came for a few of those.
  pointTo(window, panel->mapTo(panel->window(), QPoint(1, 1)));
  panel->bloc()->add(art_merge::ChangePanelEvent(1));
  if (!waitFor([&] { return shownTile(panel, target) && sinceRedraw.elapsed() > 3000; }))
    return {0, QStringLiteral("the record strip did not settle")};
  QWidget* tile = shownTile(panel, target);
  const QPoint centre = tile->mapTo(panel->window(), tile->rect().center());
  QWidget* hit = panel->window()->childAt(centre);
  if (!hit || (hit != tile && !tile->isAncestorOf(hit)))
    return {0, QStringLiteral("the fourth record tile is not under its centre")};
  veilDrawn = false;
  redraws = 0;
  Outcome outcome = measureUntil(
      context, [&] { pointTo(window, centre); }, [&] { return veilDrawn = veilShown(); });
  const int byTheEnter = redraws;
  redraws = 0;
  runFor(kStillPointerMs);
  if (redraws > 0)
    outcome.note += QStringLiteral("%1the pointer still, the panel redrew %2 more times in %3 s (%4 before)")
                        .arg(outcome.note.isEmpty() ? QString() : QStringLiteral("; "))
                        .arg(redraws)
                        .arg(kStillPointerMs / 1000)
                        .arg(byTheEnter);
  return outcome;
}

// The pictures on show inside `view`: how many, and how many of them are loaded and fully faded
// in, or failed. A redraw leaves the old tiles hidden until their deletion; they do not count.
struct Pictures {
  int shown = 0;
  int done = 0;
  int failed = 0;
};
Pictures picturesIn(QWidget* view) {
  Pictures pictures;
  if (!view || !view->isVisible()) return pictures;
  for (widgets::ImageBox* box : view->findChildren<widgets::ImageBox*>()) {
    if (!box->isVisible()) continue;
    ++pictures.shown;
    if (box->phase() == widgets::ImageBox::Phase::failed) ++pictures.failed;
    if (box->phase() == widgets::ImageBox::Phase::failed ||
        (box->phase() == widgets::ImageBox::Phase::loaded && box->opacity() >= 1))
      ++pictures.done;
  }
  return pictures;
}

// The panel opened on its style strip, then the "more styles" sheet opened on the same category,
// until every picture of the strip and of the sheet is drawn in full or failed to load.
Outcome stripAndSheet(Context& context, int count, int side) {
  StylePanelRig rig;
  if (!rig.open()) return rig.failed();
  rig.serveStyles(context.data, count, side);
  MoreStylePanel* panel = nullptr;
  const int stripPictures = std::min(count, art_merge::PanelListview::kMaxStyles);
  Pictures strip;
  Pictures sheet;
  std::optional<SuperListState> listState;
  // A list the window refused or could not load ends the action too, with no pictures to wait for.
  const auto allDrawn = [&] {
    QWidget* shownStrip = nullptr;
    for (auto* found : panel->findChildren<art_merge::PanelListview*>())
      if (found->isVisible()) shownStrip = found;
    StyleGridBox* box = rig.sheet();
    strip = picturesIn(shownStrip);
    sheet = picturesIn(box ? box->grid() : nullptr);
    listState.reset();
    if (box)
      for (auto* wrapper : box->grid()->findChildren<widgets::SuperListViewWrapper*>())
        if (wrapper->isVisible()) listState = wrapper->state();
    if (!listState || *listState == SuperListState::LOADING) return false;
    // The grid makes tiles only for the rows in view: those are the pictures to wait for.
    const int listed = int(box->grid()->controller->itemList.size());
    const int inView = box->grid()->tilesInView();
    const bool allShown = *listState != SuperListState::COMPLETED ||
                          (strip.shown >= stripPictures && (listed == 0 || inView > 0) && sheet.shown >= inView);
    return allShown && strip.done == strip.shown && sheet.done == sheet.shown;
  };
  bool finished = false;
  QElapsedTimer clock;
  qint64 drawnMs = 0;
  const double stall = context.meter.measure([&] {
    clock.start();
    panel = rig.makePanel();
    finished = waitFor([&] { return StylePanelRig::inited(panel); });
    event_wrapper::sendEvent(MoreStyleDialog{});
    finished = finished && waitFor(allDrawn);
    drawnMs = clock.elapsed();
    runFor(kAfterWorkMs);
  });
  QString note = QStringLiteral("strip %1/%2 pictures drawn, sheet %3/%4 after %5 s")
                     .arg(strip.done - strip.failed)
                     .arg(strip.shown)
                     .arg(sheet.done - sheet.failed)
                     .arg(sheet.shown)
                     .arg(drawnMs / 1000.0, 0, 'f', 1);
  if (strip.failed + sheet.failed > 0) note += QStringLiteral(", %1 failed").arg(strip.failed + sheet.failed);
  if (listState == SuperListState::EMPTY_DATA) note += QStringLiteral(", the sheet shows an empty list");
  if (listState == SuperListState::ERROR) note += QStringLiteral(", the sheet shows the list's error");
  if (listState == SuperListState::TIMEOUT) note += QStringLiteral(", the sheet shows the list's time-out");
  if (!finished) note = unfinishedNote() + QStringLiteral(": ") + note;
  return {stall, note};
}

}  // namespace

void addStylePanelActions(std::vector<ScriptedAction>& actions) {
  actions.push_back({QStringLiteral("record_tab"), QStringLiteral("style-fusion record tab drawn"),
                     QStringLiteral("50 records of 1024 px"), 60, recordTabDrawn});
  actions.push_back({QStringLiteral("record_hover"), QStringLiteral("pointer entering a record tile"),
                     QStringLiteral("50 records of 1024 px"), 60, recordHover});
  actions.push_back({QStringLiteral("styles_large_30"), QStringLiteral("style strip + \"more styles\" sheet filled"),
                     QStringLiteral("30 pictures of 5600 px"), 150,
                     [](Context& c) { return stripAndSheet(c, 30, 5600); }});
  actions.push_back({QStringLiteral("styles_large_5"), QStringLiteral("style strip + \"more styles\" sheet filled"),
                     QStringLiteral("5 pictures of 5600 px"), 150,
                     [](Context& c) { return stripAndSheet(c, 5, 5600); }});
  actions.push_back({QStringLiteral("style_list_20000"), QStringLiteral("style list served and shown"),
                     QStringLiteral("20,000 styles (64 px pictures)"), 20,
                     [](Context& c) { return stripAndSheet(c, 20000, 64); }});
  actions.push_back({QStringLiteral("style_list_2000"), QStringLiteral("style list served and shown"),
                     QStringLiteral("2,000 styles (64 px pictures)"), 60,
                     [](Context& c) { return stripAndSheet(c, 2000, 64); }});
}

}  // namespace ui_stall
