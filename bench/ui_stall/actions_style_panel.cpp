// The style-fusion window's style panel in its process's scope over the stand-ins (the main window's
// event server over gRPC, the account service, a file host serving the style pictures): the record
// tab, a pointer over a record, the style strip and the "more styles" sheet.
#include <QDir>
#include <QFile>
#include <QTest>

#include "app/event/global_events.h"
#include "app/manager/art_style_manager.h"
#include "app/manager/usr_path.h"
#include "app/multi_window/art_merge/style_panel/more_style_panel.h"
#include "app/multi_window/art_merge/style_panel/style_strip.h"
#include "bench/ui_stall/action.h"
#include "bench/ui_stall/fixture_rig.h"
#include "testing/fake_file_host/fake_file_host.h"
#include "tests/app/art_merge/panel_fixture.h"

namespace ui_stall {
namespace {

using art_merge::MoreStylePanel;
using art_merge::StyleGridBox;

// Time for the pictures on show to arrive from the loopback host and be drawn.
constexpr int kPicturesArriveMs = 3000;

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
  int pictureRequests() const { return int(files_.requests().size()); }

  fake_file_host::FakeFileHost files_;
};

// The record tab chosen with 50 records in the history.
Outcome recordTabDrawn(Context& context) {
  StylePanelRig rig;
  if (!rig.open()) return rig.failed();
  rig.setCategories({{"ink", 11}});
  rig.writeHistory(context.data, 50, 1024);
  MoreStylePanel* panel = nullptr;
  if (!rig.openPanel(panel)) return {0, QStringLiteral("panel did not open")};
  return measureUntil(
      context, [&] { panel->bloc()->add(art_merge::ChangePanelEvent(1)); },
      [&] { return panel->recordScroll() != nullptr; });
}

// The pointer entering the fourth record tile of the record tab.
Outcome recordHover(Context& context) {
  StylePanelRig rig;
  if (!rig.open()) return rig.failed();
  rig.setCategories({{"ink", 11}});
  rig.writeHistory(context.data, 50, 1024);
  MoreStylePanel* panel = nullptr;
  if (!rig.openPanel(panel)) return {0, QStringLiteral("panel did not open")};
  panel->bloc()->add(art_merge::ChangePanelEvent(1));
  base::processEventsUntil([&] { return panel->recordScroll() != nullptr; }, kActionWaitMs);
  base::processEventsUntil([] { return false; }, kAfterWorkMs);
  // The pointer starts outside the tiles; a redraw replaces every tile, so the target is found after.
  QTest::mouseMove(panel, panel->rect().topLeft());
  runFor(kAfterWorkMs);
  QWidget* tile = nullptr;
  for (QWidget* found : panel->findChildren<QWidget*>(QStringLiteral("recordTile3")))
    if (found->isVisibleTo(panel)) tile = found;
  if (!tile) return {0, QStringLiteral("no record tile")};
  const QPoint target = tile->mapTo(panel, tile->rect().center());
  return measureUntil(
      context, [&] { QTest::mouseMove(panel, target); }, [&] { return panel->bloc()->state()->currentHover >= 0; });
}

// The panel opened on its style strip, then the "more styles" sheet opened on the same category, until
// the sheet lists the category and the strip's pictures were asked for; then a few seconds for every
// picture to arrive, be decoded and drawn.
Outcome stripAndSheet(Context& context, int count, int side) {
  StylePanelRig rig;
  if (!rig.open()) return rig.failed();
  rig.serveStyles(context.data, count, side);
  MoreStylePanel* panel = nullptr;
  bool finished = false;
  const int stripPictures = side > 0 ? std::min(count, art_merge::PanelListview::kMaxStyles) : 0;
  const double stall = context.meter.measure([&] {
    panel = rig.makePanel();
    finished = waitFor([&] { return StylePanelRig::inited(panel); });
    event_wrapper::sendEvent(MoreStyleDialog{});
    finished = finished && waitFor([&] {
                 StyleGridBox* sheet = rig.sheet();
                 return sheet && !sheet->grid()->controller->itemList.empty() && rig.pictureRequests() >= stripPictures;
               });
    runFor(kPicturesArriveMs);
  });
  return {stall, finished ? QString() : unfinishedNote()};
}

}  // namespace

void addStylePanelActions(std::vector<ActionSpec>& actions) {
  actions.push_back({QStringLiteral("record_tab"), QStringLiteral("style-fusion record tab drawn"),
                     QStringLiteral("50 records of 1024 px"), 60, recordTabDrawn});
  actions.push_back({QStringLiteral("record_hover"), QStringLiteral("pointer entering a record tile"),
                     QStringLiteral("50 records of 1024 px"), 60, recordHover});
  actions.push_back({QStringLiteral("styles_large_30"), QStringLiteral("style strip + \"more styles\" sheet filled"),
                     QStringLiteral("30 pictures of 5600 px"), 60,
                     [](Context& c) { return stripAndSheet(c, 30, 5600); }});
  actions.push_back({QStringLiteral("styles_large_5"), QStringLiteral("style strip + \"more styles\" sheet filled"),
                     QStringLiteral("5 pictures of 5600 px"), 60,
                     [](Context& c) { return stripAndSheet(c, 5, 5600); }});
  actions.push_back({QStringLiteral("style_list_20000"), QStringLiteral("style list served and shown"),
                     QStringLiteral("20,000 styles (64 px pictures)"), 20,
                     [](Context& c) { return stripAndSheet(c, 20000, 64); }});
  actions.push_back({QStringLiteral("style_list_2000"), QStringLiteral("style list served and shown"),
                     QStringLiteral("2,000 styles (64 px pictures)"), 60,
                     [](Context& c) { return stripAndSheet(c, 2000, 64); }});
}

}  // namespace ui_stall
