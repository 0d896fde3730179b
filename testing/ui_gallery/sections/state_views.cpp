/*
 * Pictures the shared state widgets: list placeholders for loading, empty (one per list scene),
 * error and timeout; the page wrapper's loading, error and timeout states; the pull-to-refresh
 * header and the load-more footers; and staggered grids filled with numbered sample cells. Sizes
 * follow the gallery's screen scale through body and scaled. Only the pull header keeps its
 * logical height. The sample labels scale their own height, font and border the same way, so the
 * cells match the lists' own cells.
 */
#include <QLabel>
#include <QVBoxLayout>

#include "app/l10n/i18n.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/theme/theme.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/state_views/list_parts.h"
#include "app/widgets/state_views/staggered_grid.h"
#include "app/widgets/state_views/state_views.h"
#include "testing/ui_gallery/gallery.h"

// Each section keeps its helpers to itself, so the sections can share one compile unit.
namespace gallery_state_views {

using namespace widgets;
using widget_collections::LoadStatus;
using widget_collections::SuperListState;

namespace {

// A tool window's body at screen scale 1: 330 wide, as tall as its list area. It grows with the
// screen scale, as the window does.
const QSize kBody(330, 520);

// Computed at each call, so it follows the gallery's current scale.
QSize body(const ui_gallery::Gallery& gallery) { return gallery.scaled(kBody.width(), kBody.height()); }

// Covers all five states by name; any other value gives an empty string.
QString stateName(SuperListState state) {
  switch (state) {
    case SuperListState::LOADING:
      return QStringLiteral("loading");
    case SuperListState::COMPLETED:
      return QStringLiteral("completed");
    case SuperListState::EMPTY_DATA:
      return QStringLiteral("empty");
    case SuperListState::ERROR:
      return QStringLiteral("error");
    case SuperListState::TIMEOUT:
      return QStringLiteral("timeout");
  }
  return QString();
}

// Keeps only the text between the first and second dots, lowercased: "A.B.C" gives "b", and text
// with no dot gives an empty name.
QString sceneName(ListViewScene scene) { return listViewSceneText(scene).section(QLatin1Char('.'), 1).toLower(); }

// A label whose height and text follow the screen scale, as a list's own cells do.
QLabel* sampleLabel(const ui_gallery::Gallery& gallery, const QString& text, int height) {
  auto* label = new QLabel(text);
  label->setAlignment(Qt::AlignCenter);
  label->setFixedHeight(qRound(height * gallery.screenScale()));
  QFont font = label->font();
  // Qt reports a pixel size of -1 for a font set in points, so the branch scales whichever unit
  // the font really uses.
  if (font.pixelSize() > 0) {
    font.setPixelSize(qRound(font.pixelSize() * gallery.screenScale()));
  } else {
    font.setPointSizeF(font.pointSizeF() * gallery.screenScale());
  }
  label->setFont(font);
  return label;
}

QWidget* sampleCell(const ui_gallery::Gallery& gallery, int index, int height) {
  QLabel* cell = sampleLabel(gallery, QStringLiteral("%1").arg(index + 1), height);
  // The border is 2 pixels times the scale, rounded: at scale 1.5 it is 3.
  cell->setStyleSheet(QStringLiteral("background: #4a4a4a; color: white; border: %1px solid #303030;")
                          .arg(qRound(2 * gallery.screenScale())));
  return cell;
}

}  // namespace

UI_GALLERY_SECTION(list_states) {
  // Only the state matters for these placeholders; the other arguments are left empty.
  gallery.shot("loading", SuperListViewWrapper::builder(SuperListState::LOADING, nullptr, {}, {}, {}), body(gallery));
  for (ListViewScene scene :
       {ListViewScene::DEFAULT, ListViewScene::CONN_LIST, ListViewScene::PHOTOSHOP_LIST, ListViewScene::MORE_STYLE}) {
    gallery.shot(QStringLiteral("empty_") + sceneName(scene),
                 SuperListViewWrapper::builder(SuperListState::EMPTY_DATA, nullptr, {}, {}, {scene, std::nullopt}),
                 body(gallery));
  }
  for (SuperListState state : {SuperListState::ERROR, SuperListState::TIMEOUT}) {
    gallery.shot(stateName(state), SuperListViewWrapper::builder(state, nullptr, {}, {}, {}), body(gallery));
  }
}

UI_GALLERY_SECTION(page_states) {
  auto* page = new QLabel(QStringLiteral("page"));
  page->setAlignment(Qt::AlignCenter);
  // Only the loading picture wraps the "page" label; error and timeout wrap an empty widget.
  gallery.shot("loading", LoadingPageWrapper::builder(bramble::ViewStat::LOADING, page), body(gallery));
  gallery.shot("error", LoadingPageWrapper::builder(bramble::ViewStat::ERROR, new QWidget()), body(gallery));
  gallery.shot("timeout", LoadingPageWrapper::builder(bramble::ViewStat::TIMEOUT, new QWidget()), body(gallery));
}

UI_GALLERY_SECTION(list_parts) {
  // The header keeps its logical height on every screen (it is never shown while pulling is off).
  gallery.shot("pull_header", buildPullRefreshHeader(),
               QSize(gallery.scaled(330, 0).width(), theme::metrics::pullHeaderHeight));
  const std::vector<std::pair<QString, std::optional<LoadStatus>>> footers = {
      {"can_load", LoadStatus::canLoading},
      {"loading", LoadStatus::loading},
      {"no_more", LoadStatus::noMore},
      {"failed", LoadStatus::failed},
  };
  for (const auto& [name, status] : footers) {
    gallery.shot(QStringLiteral("footer_") + name, buildLoadMoreFooter(status, {}),
                 QSize(gallery.scaled(330, 0).width(), static_cast<int>(sd(110) + 0.5)));
  }
}

UI_GALLERY_SECTION(grids) {
  const struct {
    const char* name;
    int columns;
    int items;
  } grids[] = {{"styles_7_columns", 7, 17}, {"engines_2_columns", 2, 5}, {"hotkeys_1_column", 1, 4}};
  for (const auto& g : grids) {
    QList<QWidget*> cells;
    // The 7-column grid uses equal 44-pixel cells. The others repeat 60, 74 and 88 by i % 3, so
    // cell 4 is 74 tall.
    for (int i = 0; i < g.items; ++i) cells << sampleCell(gallery, i, g.columns == 7 ? 44 : 60 + (i % 3) * 14);
    QLabel* header = sampleLabel(gallery, QStringLiteral("header"), 30);
    header->setStyleSheet(QStringLiteral("background: #39b0fa; color: white;"));
    // Seventeen items in seven columns leave a short last row.
    gallery.shot(g.name, new StaggeredGridView(g.columns, header, g.columns, cells, 10), gallery.scaled(330, 300),
                 QColor(0x53, 0x53, 0x53), 400);
  }
}

}  // namespace gallery_state_views
