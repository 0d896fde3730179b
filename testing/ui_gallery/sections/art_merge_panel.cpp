// The style-fusion window's style panel: the styles tab (a custom picture chosen), the records tab
// with a chosen and a hovered record, the style sheet over the panel, and the advanced dialog with
// the Canny model (both strengths) and with Depth (style strength only).
#include <memory>

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "app/cloud/assets_manager.h"
#include "app/global/build_config.h"
#include "app/manager/art_style_manager.h"
#include "app/tool_windows/art_merge/art_fusion_utils.h"
#include "app/tool_windows/art_merge/style_panel/advance_dialog.h"
#include "app/tool_windows/art_merge/style_panel/more_style_panel.h"
#include "app/tool_windows/art_merge/style_panel/style_strip.h"
#include "app/widgets/common/units.h"
#include "foundation/base/async.h"
#include "foundation/services_wrapper/services_factory.h"
#include "testing/fake_http/fake_http_server.h"
#include "testing/ui_gallery/gallery.h"

// Each section keeps its helpers to itself, so the sections can share one compile unit.
namespace gallery_art_merge_panel {

using ui_gallery::Gallery;

namespace {

// Eight ground colours; stylePainting picks one by index modulo eight, so index 8 repeats colour 0
// and only the circle's place tells those two tiles apart.
const QList<QColor> kStyleColours = {QColor(0xd8, 0x5a, 0x4a), QColor(0x4a, 0x8e, 0xd8), QColor(0x6c, 0xc0, 0x6a),
                                     QColor(0xe0, 0xb8, 0x3c), QColor(0x9a, 0x5c, 0xc8), QColor(0x3c, 0xc0, 0xc0),
                                     QColor(0xc8, 0x6c, 0x9a), QColor(0x80, 0x80, 0x80)};

// A little painting per style: a coloured ground with a light circle, so tiles tell apart.
QImage stylePainting(int index) {
  QImage image(160, 160, QImage::Format_ARGB32);
  image.fill(kStyleColours.at(index % kStyleColours.size()));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(255, 255, 255, 150));
  painter.setPen(Qt::NoPen);
  // The circle's centre moves with the index, x = 50 + (index*17)%60 and y = 60 + (index*23)%50;
  // for index 3 that gives (101, 79), with radius 34 on the 160-pixel square.
  painter.drawEllipse(QPointF(50 + (index * 17) % 60, 60 + (index * 23) % 50), 34, 34);
  return image;
}

// Encodes the image as PNG bytes in memory through a QBuffer; the fake server sends these bytes as
// its reply body.
QByteArray artMergePng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Reuses the registered AssetsManager's usrPath if one exists; otherwise it registers a new
// manager over a temporary folder. A second call finds that registration, so it returns the same
// path.
QString artMergeUsrFolder() {
  if (services_factory::isRegistered<cloud::AssetsManager>())
    return services_factory::of<cloud::AssetsManager>().usrPath;
  // Static so the folder, and the path handed to the manager, outlive this call and the section.
  static QTemporaryDir folder;
  auto assets = std::make_shared<cloud::AssetsManager>();
  assets->usrPath = folder.path();
  services_factory::registerInstance<cloud::AssetsManager>(assets);
  return folder.path();
}

// The window's lower part: a plain ground above the panel, and any overlay covering it all.
class WindowBottom : public QWidget {
 public:
  explicit WindowBottom(QWidget* panel) : panel_(panel) { panel_->setParent(this); }
  // An overlay is only reparented here; it gets its geometry on the next resize.
  void addOverlay(QWidget* overlay) {
    overlay->setParent(this);
    overlays_ << overlay;
  }

 protected:
  // Pins the panel to a bottom band sdPx(150) tall across the full width, then stretches each
  // overlay over the whole widget and raises it, so overlays cover the panel too.
  void resizeEvent(QResizeEvent*) override {
    const int band = widgets::sdPx(150);
    panel_->setGeometry(0, height() - band, width(), band);
    for (QWidget* overlay : overlays_) {
      overlay->setGeometry(rect());
      overlay->raise();
    }
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x22, 0x22, 0x22));
  }

 private:
  QWidget* panel_;
  QList<QWidget*> overlays_;
};

// Default global settings with the "art_fusion" advance entry overridden; the detail strength of
// 180 matches the text typed into the advanced dialog's edit control below.
std::shared_ptr<ai_engine::StableDiffusionGlobalCfg> fusionSettings() {
  auto cfg = std::make_shared<ai_engine::StableDiffusionGlobalCfg>(ai_engine::StableDiffusionGlobalCfg::defCfg());
  ai_engine::StableDiffusionAdvanceCfg entry = ai_engine::StableDiffusionAdvanceCfg::defCfg();
  entry.style_strength = 1.3;
  entry.detail_strength = 180;
  cfg->setAdvance(QStringLiteral("art_fusion"), entry);
  return cfg;
}

}  // namespace

// Serves sixteen style pictures from a local fake server, points the build config's style image
// base at it and fills the style manager singleton. The build config and the manager's model are
// put back at the end, because they are shared with other sections.
UI_GALLERY_SECTION(art_merge_panel) {
  fake_http::FakeHttpServer server;
  server.start();
  QTemporaryDir dir;
  std::vector<PicItem> styles;
  // Each style i is routed as /lumetra/mix_style/g<i>.png and gets id 500+i; for example i=3 gives
  // g3.png with id 503.
  for (int i = 0; i < 16; ++i) {
    const QString name = QStringLiteral("g%1.png").arg(i);
    server.route("GET", QStringLiteral("/lumetra/mix_style/") + name,
                 fake_http::FakeReply::bytes(artMergePng(stylePainting(i)), "image/png"));
    PicItem item;
    item.img = name;
    item.res_version = 1;
    item.id = 500 + i;
    item.extra_data = Json{{"weight", 0.8}};
    styles.push_back(item);
  }
  // A copy taken before the override, assigned back at the end of the section.
  const BuildConfig saved = BuildConfig::get();
  BuildConfig::mutableForTests().styleImageBase = server.url();
  // Called only for its side effect: an AssetsManager is registered before any panel is built.
  artMergeUsrFolder();

  ArtStyleManager& manager = ArtStyleManager::instance();
  // Three categories with ids 11 to 13, labelled in the gallery's language; only id 11 gets a
  // style list, under the string key "11".
  const std::vector<MixType> categories = gallery.isChinese() ? std::vector<MixType>{{QStringLiteral("油画"), 11},
                                                                                     {QStringLiteral("水墨"), 12},
                                                                                     {QStringLiteral("赛博朋克"), 13}}
                                                              : std::vector<MixType>{{QStringLiteral("Oil"), 11},
                                                                                     {QStringLiteral("Ink"), 12},
                                                                                     {QStringLiteral("Cyberpunk"), 13}};
  manager.styleTypes = categories;
  manager.styleLists[QStringLiteral("11")] = std::make_shared<const MixStyle>(MixStyle{styles});
  // Kept equal to the sixteen items in the list.
  manager.styleCount = static_cast<int>(styles.size());

  // Fourteen records whose pictures are files, more than the strip shows, so its arrows have somewhere
  // to go; the second one chosen; nothing left from another language.
  const QString historyFile = dir.filePath(QStringLiteral("mix_history.json"));
  manager.setPath(historyFile);
  manager.history = GenerateHistory();
  QList<ImageListItem> records;
  for (int i = 0; i < 14; ++i) {
    const QString file = QStringLiteral("record%1.png").arg(i);
    stylePainting(i + 3).save(dir.filePath(file));
    ImageListItem record;
    record.pid = QStringLiteral("pid-%1").arg(i);
    record.params.output_folder = dir.path() + QStringLiteral("/");
    record.params.ai_file_name = file;
    records << record;
  }
  // Cleared right before insertion, so the history holds exactly these fourteen records.
  manager.history = GenerateHistory();
  // Each insertion is run to completion, waiting at most 5000, before the next one starts, so the
  // records are stored in loop order.
  for (const ImageListItem& record : records) base::runToCompletion(manager.insertHistory(record), 5000);
  // The second record is made both the current pid and the current item, so the records tab shows
  // it as chosen.
  manager.currentPid = records.at(1).pid;
  manager.currentHistoryItem = records.at(1);

  // The band height matches WindowBottom's sdPx(150) panel band.
  const QSize bandSize(widgets::sdPx(1280), widgets::sdPx(150));
  const router_wrapper::RouteSettings settings{QStringLiteral("ART_MERGE"), nullptr};
  const QString customFile = dir.filePath("custom.png");
  stylePainting(7).save(customFile);

  // Waits for a freshly built panel to settle, then overwrites its bloc state with the fixture
  // styles, categories and settings. It also resets the manager's categories and its weight of
  // 0.8, which is the weight stored on each style item. Each shot calls it first, then sets its
  // own state and refreshes.
  auto prepared = [&](art_merge::MoreStylePanel* panel) {
    Gallery::wait(300);
    art_merge::MoreStyleBloc& bloc = *panel->bloc();
    auto& s = *bloc.state();
    s.picList = std::make_shared<const std::vector<PicItem>>(styles);
    s.tagList = categories;
    s.globalCfg = fusionSettings();
    manager.styleTypes = categories;
    manager.weight = 0.8;
    return &bloc;
  };

  // Styles tab with the second style chosen.
  {
    auto* panel = new art_merge::MoreStylePanel(nullptr, settings);
    art_merge::MoreStyleBloc* bloc = prepared(panel);
    // The chosen path is built from style 1 through the same formatter, so it matches the second
    // tile.
    bloc->state()->currentChooseImagePath = art_merge::ArtFusionUtils::FormateImgUrl(styles.at(1));
    bloc->refresh();
    gallery.shot(QStringLiteral("styles_tab"), panel, bandSize, Gallery::defaultBackground(), 600);
  }
  // Styles tab with a custom picture.
  {
    auto* panel = new art_merge::MoreStylePanel(nullptr, settings);
    art_merge::MoreStyleBloc* bloc = prepared(panel);
    bloc->state()->customStylePic = customFile;
    bloc->refresh();
    gallery.shot(QStringLiteral("styles_tab_custom"), panel, bandSize, Gallery::defaultBackground(), 600);
  }
  // Records tab, the first record under the mouse.
  {
    auto* panel = new art_merge::MoreStylePanel(nullptr, settings);
    art_merge::MoreStyleBloc* bloc = prepared(panel);
    // currentState 1 selects the records tab, and hover index 0 marks the first record.
    bloc->state()->currentState = 1;
    bloc->state()->currentHover = 0;
    bloc->refresh();
    gallery.shot(QStringLiteral("records_tab"), panel, bandSize, Gallery::defaultBackground(), 400);
  }
  // The style sheet over the panel.
  {
    auto* panel = new art_merge::MoreStylePanel(nullptr, settings);
    art_merge::MoreStyleBloc* bloc = prepared(panel);
    bloc->state()->currentChooseImagePath = art_merge::ArtFusionUtils::FormateImgUrl(styles.at(2));
    bloc->state()->dialogUp = true;
    // Category index 0 with id 11, the only category that has styles.
    bloc->state()->currentTag = art_merge::CategoryChoice{0, 11};
    bloc->refresh();
    Gallery::wait(100);
    auto* window = new WindowBottom(panel);
    // The style grid shares the panel's bloc and state, so it shows the same chosen style.
    window->addOverlay(new art_merge::StyleGridBox(art_merge::StyleContext{bloc, bloc->state(), nullptr}));
    // A taller shot than the band, so the sheet has room above the panel.
    gallery.shot(QStringLiteral("style_sheet"), window, QSize(widgets::sdPx(1280), widgets::sdPx(560)),
                 Gallery::defaultBackground(), 800);
  }
  // The advanced dialog, Canny and Depth.
  for (ArtFusionModel model : {ArtFusionModel::Canny, ArtFusionModel::Depth}) {
    auto* panel = new art_merge::MoreStylePanel(nullptr, settings);
    art_merge::MoreStyleBloc* bloc = prepared(panel);
    // The manager's model decides which strengths the dialog offers; it is reset to Canny after
    // the loop.
    manager.model = model;
    bloc->state()->detailStrengthEditCtrl->setText(QStringLiteral("180"));
    auto* dialog = new art_merge::AdvanceDialog(bloc, bloc->state());
    gallery.shot(model == ArtFusionModel::Canny ? QStringLiteral("advanced_canny") : QStringLiteral("advanced_depth"),
                 dialog, {}, QColor(0x18, 0x18, 0x18), 200);
    // The panel is freed once its dialog has been shot.
    delete panel;
  }
  manager.model = ArtFusionModel::Canny;
  BuildConfig::mutableForTests() = saved;
}

}  // namespace gallery_art_merge_panel
