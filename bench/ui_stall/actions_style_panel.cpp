// The style-fusion window (id 40) as its process has it, over its stand-ins: the whole window with its
// bloc for the record tab and a pointer over a record; its style panel over the account service and a
// file host serving the style pictures for the style strip and the "more styles" sheet.
#include <algorithm>

#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "app/event/global_events.h"
#include "app/manager/art_style_manager.h"
#include "app/manager/usr_path.h"
#include "app/tool_windows/art_merge/art_merge_view.h"
#include "app/tool_windows/art_merge/style_panel/more_style_panel.h"
#include "app/tool_windows/art_merge/style_panel/style_strip.h"
#include "app/widgets/image_loader/image_box.h"
#include "app/widgets/state_views/state_views.h"
#include "bench/ui_stall/action.h"
#include "bench/ui_stall/fixture_rig.h"
#include "bench/ui_stall/peer_thread.h"
#include "bench/ui_stall/running_screen.h"
#include "testing/fake_file_host/fake_file_host.h"
#include "testing/fake_http/fake_http_server.h"
#include "tests/app/tool_windows/art_merge/art_merge_fixture.h"
#include "tests/app/tool_windows/art_merge/panel_fixture.h"

namespace ui_stall {
namespace {

using art_merge::MoreStylePanel;
using art_merge::StyleGridBox;
using widget_collections::SuperListState;

// How long the pointer stays still over a record after its hover was drawn.
constexpr int kStillPointerMs = 5000;
constexpr int kRecords = 50;

// The fusion records in the window's history file, made before the window reads it.
void writeMixHistory(DataMaker& data, int count, int side) {
  QDir().mkpath(usrPath());
  QFile file(usrPath() + QStringLiteral("/mix_history.json"));
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write(data.historyStore(QStringLiteral("mix"), AIOperateKey::art_fusion, count, side));
}

// The whole window as its process shows it: the page (bloc and view) on the window's root, with the
// product's own timings.
class ArtMergeWindowRig : public Rig<art_merge_test::ArtMergeFixture> {
 public:
  bool openPage() {
    // As large as the running program opens it on a designer's screen: its rows read beside that one's.
    const RunningWindowGeometry geometry = runningWindowGeometry(multi_window::EnumWindow::ART_MERGE);
    plateform_adapter::ScreenAdapter2::instance().setUiFactor(geometry.uiFactor);
    root_->resize(geometry.size);
    page_ =
        new art_merge::ArtMergePage(client_->windowController(40), {QStringLiteral("ART_MERGE"), launchArguments()});
    auto* layout = new QVBoxLayout(root_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    return waitFor([&] { return page_->bloc()->state()->viewStat == bramble::ViewStat::INITED && panel(); }) &&
           waitFor([&] { return panel()->bloc()->state()->viewStat == bramble::ViewStat::INITED; });
  }
  MoreStylePanel* panel() const { return page_->findChild<MoreStylePanel*>(); }
  QWindow* window() const { return root_->windowHandle(); }
  QWidget* root() const { return root_.get(); }

  art_merge::ArtMergePage* page_ = nullptr;
};

// The style panel as the window's view makes it, over the account service serving the style list and
// a file host serving its pictures from a thread of its own.
class StylePanelRig : public Rig<art_merge_test::PanelFixture> {
 public:
  ~StylePanelRig() override {
    if (files_) peer_.run([this] { files_.reset(); });
    if (hostile_) peer_.run([this] { hostile_.reset(); });
  }
  // `count` styles in one category, their pictures `side` px photo-like pictures on the file host.
  void serveStyles(DataMaker& data, int count, int side, DataMaker::Format format) {
    setCategories({{"ink", 11}});
    setStyles(count);
    const QByteArray bytes = side > 0 ? data.photoBytes(QSize(side, side), 0, format) : QByteArray();
    const auto serve = [&] {
      files_ = std::make_unique<fake_file_host::FakeFileHost>();
      files_->start();
      for (int i = 0; i < count && side > 0; ++i)
        files_->addFile(QStringLiteral("/styles/lumetra/mix_style/s%1.png").arg(i), bytes);
    };
    peer_.run(serve);
    BuildConfig::mutableForTests().styleImageBase = files_->url(QStringLiteral("/styles"));
  }

  // `count` styles whose pictures a hostile file host answers with `status` and a body without end.
  void serveEndlessStyles(int count, int status) {
    setCategories({{"ink", 11}});
    setStyles(count);
    peer_.run([&] {
      hostile_ = std::make_unique<fake_http::FakeHttpServer>();
      hostile_->start();
      for (int i = 0; i < count; ++i)
        hostile_->route("GET", QStringLiteral("/styles/lumetra/mix_style/s%1.png").arg(i),
                        fake_http::FakeReply::endless(QByteArray(64 * 1024, 'x'), "image/png").withStatus(status));
    });
    BuildConfig::mutableForTests().styleImageBase = hostile_->url(QStringLiteral("/styles"));
  }

  // The panel as the window's view makes it, at the bottom of the window.
  MoreStylePanel* makePanel() {
    auto* panel = new MoreStylePanel(nullptr, {QStringLiteral("ART_MERGE"), nullptr}, root_.get());
    panel->setGeometry(0, root_->height() - 150, root_->width(), 150);
    panel->show();
    return panel;
  }
  static bool inited(MoreStylePanel* panel) { return panel->bloc()->state()->viewStat == bramble::ViewStat::INITED; }
  StyleGridBox* sheet() const { return root_->findChild<StyleGridBox*>(); }

  PeerThread peer_;
  std::unique_ptr<fake_file_host::FakeFileHost> files_;
  std::unique_ptr<fake_http::FakeHttpServer> hostile_;
};

// The pointer moved to `at` in the window. The offscreen platform's cursor stays where it was put
// last, and Qt asks the cursor for the widget under it when widgets under it are shown, hidden or
// deleted, so it is put there too, as a real pointer would be.
void pointTo(QWindow* window, QPoint at) {
  QCursor::setPos(window->mapToGlobal(at));
  QTest::mouseMove(window, at);
}

// The widget `name` on show inside `panel` (each redraw leaves the old one hidden until its deletion).
QWidget* shownChild(QWidget* panel, const QString& name) {
  for (QWidget* found : panel->findChildren<QWidget*>(name))
    if (found->isVisible()) return found;
  return nullptr;
}

// A click at the centre of `target`, through the window, so that hit-testing picks who gets it.
bool clickThroughWindow(QWindow* window, QWidget* target) {
  if (!target || !window) return false;
  QWidget* top = target->window();
  const QPoint centre = target->mapTo(top, target->rect().center());
  QWidget* hit = top->childAt(centre);
  if (!hit || (hit != target && !target->isAncestorOf(hit))) return false;
  pointTo(window, centre);
  QTest::mouseClick(window, Qt::LeftButton, {}, centre);
  return true;
}

// Every record of the record tab has its tile and its picture drawn (or failed), not only the strip
// around them.
bool recordsDrawn(MoreStylePanel* panel, int records) {
  QScrollArea* scroll = panel->recordScroll();
  if (!scroll || !scroll->widget() || !scroll->isVisible()) return false;
  const auto boxes = scroll->widget()->findChildren<widgets::ImageBox*>();
  return boxes.size() >= records && std::all_of(boxes.begin(), boxes.end(), [](widgets::ImageBox* box) {
           return box->phase() != widgets::ImageBox::Phase::loading;
         });
}

// The record tab of the window's style panel clicked with 50 records in the history.
Outcome recordTabDrawn(Context& context) {
  ArtMergeWindowRig rig;
  if (!rig.open()) return rig.failed();
  writeMixHistory(context.data, kRecords, 1024);
  if (!rig.openPage()) return {0, QStringLiteral("the window did not open")};
  runFor(kAfterWorkMs);
  QWidget* tab = shownChild(rig.panel(), QStringLiteral("aiWinTab1"));
  if (!tab) return {0, QStringLiteral("the window shows no record tab")};
  bool clicked = false;
  Outcome outcome = measureUntil(
      context, [&] { clicked = clickThroughWindow(rig.window(), tab); },
      [&] { return !clicked || recordsDrawn(rig.panel(), kRecords); });
  if (!clicked) return {0, QStringLiteral("the record tab is not under its centre")};
  return outcome;
}

// The pointer entering the fourth record tile of the window's record tab, until a redraw drew the tile
// with its veil. The pointer moves through the window, so hit-testing picks the tile. Afterwards the
// pointer stays still for a while: any redraw then is the hover redrawing on its own, and the note
// counts them.
Outcome recordHover(Context& context) {
  // Before the rig, so they outlive the panel whose redraws they count.
  int redraws = 0;
  bool veilDrawn = false;
  QElapsedTimer sinceRedraw;
  ArtMergeWindowRig rig;
  if (!rig.open()) return rig.failed();
  writeMixHistory(context.data, kRecords, 1024);
  if (!rig.openPage()) return {0, QStringLiteral("the window did not open")};
  MoreStylePanel* panel = rig.panel();
  QWindow* window = rig.window();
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
    QWidget* tile = shownChild(panel, target);
    QWidget* veil = tile ? tile->findChild<QWidget*>(QStringLiteral("recordVeil")) : nullptr;
    return veil && veil->isVisible();
  };
  // The record tab is clicked and drawn, the pointer then resting on the tab bar, outside every tile.
  // A redraw takes about a second here, so the strip has settled once none came for a few of those.
  if (!clickThroughWindow(window, shownChild(panel, QStringLiteral("aiWinTab1"))))
    return {0, QStringLiteral("the record tab is not under its centre")};
  if (!waitFor([&] { return shownChild(panel, target) && sinceRedraw.elapsed() > 3000; }))
    return {0, QStringLiteral("the record strip did not settle")};
  QWidget* tile = shownChild(panel, target);
  const QPoint centre = tile->mapTo(rig.root(), tile->rect().center());
  QWidget* hit = rig.root()->childAt(centre);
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
// The style strip and the "more styles" sheet filled: `count` styles with pictures of `side` px, or
// with `endlessStatus`, pictures that a hostile file host answers with that status and no end.
Outcome stripAndSheet(Context& context, int count, int side, DataMaker::Format format = DataMaker::Format::png,
                      int endlessStatus = 0) {
  StylePanelRig rig;
  if (!rig.open()) return rig.failed();
  if (endlessStatus > 0) {
    rig.serveEndlessStyles(count, endlessStatus);
  } else {
    rig.serveStyles(context.data, count, side, format);
  }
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
  if (endlessStatus > 0) note += QStringLiteral(", ") + peakMemoryText();
  return {stall, note};
}

// The "more styles" sheet open and drawn, then its grid scrolled a page at a time down `pages` pages,
// each time until the pictures of the rows then in view are drawn.
Outcome sheetScrolled(Context& context, int count, int side, int pages) {
  StylePanelRig rig;
  if (!rig.open()) return rig.failed();
  rig.serveStyles(context.data, count, side, DataMaker::Format::png);
  MoreStylePanel* panel = rig.makePanel();
  if (!waitFor([&] { return StylePanelRig::inited(panel); })) return {0, QStringLiteral("the panel did not load")};
  event_wrapper::sendEvent(MoreStyleDialog{});
  const auto gridDrawn = [&] {
    StyleGridBox* box = rig.sheet();
    if (!box || box->grid()->tilesInView() == 0) return false;
    const Pictures sheet = picturesIn(box->grid());
    return sheet.shown >= box->grid()->tilesInView() && sheet.done == sheet.shown;
  };
  if (!waitFor(gridDrawn)) return {0, QStringLiteral("the sheet was not drawn")};
  runFor(kAfterWorkMs);
  auto* rows = rig.sheet()->grid()->findChild<QScrollArea*>(QStringLiteral("styleGridRows"));
  if (!rows) return {0, QStringLiteral("the sheet shows no grid")};
  int scrolled = 0;
  bool finished = true;
  const double stall = context.meter.measure([&] {
    for (int page = 0; page < pages; ++page) {
      QScrollBar* bar = rows->verticalScrollBar();
      bar->setValue(std::min(bar->maximum(), bar->value() + rows->viewport()->height()));
      finished = finished && waitFor(gridDrawn);
      ++scrolled;
    }
    runFor(kAfterWorkMs);
  });
  QString note = QStringLiteral("%1 pages scrolled").arg(scrolled);
  if (!finished) note = unfinishedNote() + QStringLiteral(": ") + note;
  return {stall, note};
}

}  // namespace

void addStylePanelActions(std::vector<ScriptedAction>& actions) {
  actions.push_back({QStringLiteral("record_tab"), QStringLiteral("style-fusion record tab drawn (whole window)"),
                     QStringLiteral("50 records of 1024 px photos"), 60, recordTabDrawn});
  actions.push_back({QStringLiteral("record_hover"), QStringLiteral("pointer entering a record tile (whole window)"),
                     QStringLiteral("50 records of 1024 px photos"), 60, recordHover});
  // The largest style pictures the window takes: 4096 x 4096 px, as JPEG (a photo-like PNG of that size
  // is over the 32 MiB a downloaded picture may have); and larger ones, which it refuses.
  using Format = DataMaker::Format;
  for (const auto& [count, side, format] : std::vector<std::tuple<int, int, Format>>{{30, 4096, Format::jpeg},
                                                                                     {5, 4096, Format::jpeg},
                                                                                     {5, 4096, Format::png},
                                                                                     {30, 5600, Format::png},
                                                                                     {5, 5600, Format::png}}) {
    const bool isPng = format == Format::png;
    actions.push_back(
        {QStringLiteral("styles_%1_%2%3").arg(side).arg(count).arg(isPng ? "" : "_jpeg"),
         QStringLiteral("style strip + \"more styles\" sheet filled"),
         QStringLiteral("%1 pictures of %2 px photos (%3)").arg(count).arg(side).arg(isPng ? "PNG" : "JPEG"), 150,
         [count, side, format](Context& c) { return stripAndSheet(c, count, side, format); }});
  }
  for (int status : {200, 500}) {
    actions.push_back({QStringLiteral("styles_endless_%1").arg(status),
                       QStringLiteral("style strip + sheet, hostile file host"),
                       QStringLiteral("30 pictures, HTTP %1 without end or length").arg(status), 150,
                       [status](Context& c) { return stripAndSheet(c, 30, 0, DataMaker::Format::png, status); }});
  }
  actions.push_back({QStringLiteral("style_list_20000"), QStringLiteral("style list served and shown"),
                     QStringLiteral("20,000 styles (64 px photos)"), 20,
                     [](Context& c) { return stripAndSheet(c, 20000, 64); }});
  actions.push_back({QStringLiteral("style_list_2000"), QStringLiteral("style list served and shown"),
                     QStringLiteral("2,000 styles (64 px photos)"), 60,
                     [](Context& c) { return stripAndSheet(c, 2000, 64); }});
  for (int count : {2000, 20000}) {
    actions.push_back(
        {QStringLiteral("style_sheet_scrolled_%1").arg(count),
         QStringLiteral("\"more styles\" sheet scrolled, a page at a time"),
         QStringLiteral("%1 styles (256 px photos), 10 pages").arg(QLocale(QLocale::English).toString(count)), 120,
         [count](Context& c) { return sheetScrolled(c, count, 256, 10); }});
  }
}

}  // namespace ui_stall
