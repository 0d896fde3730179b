#include <QBuffer>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include "app/l10n/i18n.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/widgets/image_loader/image_box.h"
#include "app/widgets/image_loader/image_loader_x.h"
#include "app/widgets/image_loader/tip_title.h"
#include "foundation/base/async.h"
#include "testing/fake_http/fake_http_server.h"
#include "testing/ui_gallery/gallery.h"

// Each section keeps its helpers to itself, so the sections can share one compile unit.
namespace gallery_images {

using namespace widgets;

namespace {

// A landscape picture: sky, sun and hills, so a crop or a stretch is easy to see.
QImage landscape() {
  QImage image(480, 270, QImage::Format_ARGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 270);
  sky.setColorAt(0, QColor(0x3a, 0x7b, 0xd5));
  sky.setColorAt(1, QColor(0xf6, 0xd3, 0x65));
  painter.fillRect(image.rect(), sky);
  painter.setBrush(QColor(0xff, 0xe0, 0x66));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPointF(360, 90), 40, 40);
  painter.setBrush(QColor(0x2e, 0x7d, 0x32));
  painter.drawEllipse(QRectF(-80, 170, 360, 220));
  painter.setBrush(QColor(0x1b, 0x5e, 0x20));
  painter.drawEllipse(QRectF(180, 190, 400, 200));
  return image;
}

QByteArray pngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A row of square picture boxes, each `side` wide, as the style grid shows them.
QWidget* tiles(const QList<QWidget*>& views, int side) {
  auto* row = new QWidget();
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(12);
  for (QWidget* view : views) {
    view->setFixedSize(side, side);
    layout->addWidget(view);
  }
  return row;
}

}  // namespace

UI_GALLERY_SECTION(images) {
  fake_http::FakeHttpServer server;
  server.start();
  server.route("GET", "/landscape.png", fake_http::FakeReply::bytes(pngOf(landscape()), "image/png"));
  server.route("GET", "/slow.png", fake_http::FakeReply::stall());
  server.route("GET", "/missing.png", fake_http::FakeReply::text("gone", 404));
  QTemporaryDir dir;
  const QString file = dir.filePath("landscape.png");
  landscape().save(file);

  auto& loader = ImageLoaderX::of();
  const QString placeholder = I18N::img(LangImgKey::style_placeholder);
  const int side = static_cast<int>(sd(150));
  // Empty, still loading, failed, loaded (web), loaded (file): placeholder, placeholder, placeholder,
  // picture covering the square, picture covering the square.
  gallery.shot("load_image",
               tiles({loader.loadImage("", placeholder), loader.loadImage(server.url("/slow.png"), placeholder),
                      loader.loadImage(server.url("/missing.png"), placeholder),
                      loader.loadImage(server.url("/landscape.png"), placeholder), loader.loadImage(file, placeholder)},
                     side),
               {}, ui_gallery::Gallery::defaultBackground(), 600);
  // Without a placeholder: empty, failed (both nothing), then contain and cover of the same picture.
  gallery.shot("without_placeholder",
               tiles({loader.loadImageWithoutPlaceholder("", ImageFit::cover, side, side),
                      loader.loadImageWithoutPlaceholder(server.url("/missing.png"), ImageFit::cover, side, side),
                      loader.loadImageWithoutPlaceholder(server.url("/landscape.png"), ImageFit::contain, side, side),
                      loader.loadImageWithoutPlaceholder(server.url("/landscape.png"), ImageFit::cover, side, side)},
                     side),
               {}, QColor(0x53, 0x53, 0x53), 600);
  server.stop();
}

UI_GALLERY_SECTION(tip_title) {
  const QString caption = gallery.isChinese() ? QStringLiteral("采样步数") : QStringLiteral("Sampling steps");
  const QString tip = gallery.isChinese() ? QStringLiteral("步数越多画面越精细，生成也越慢")
                                          : QStringLiteral("More steps give finer pictures but take longer");
  gallery.shot("row", tipTitle(caption, tip), gallery.scaled(330, 40));

  auto* holder = new QWidget();
  auto* row = tipTitle(caption, tip);
  row->setParent(holder);
  row->move(12, 12);
  holder->resize(gallery.scaled(330, 40));
  holder->show();
  row->icon()->showTip();
  ui_gallery::Gallery::wait(30);
  if (row->icon()->bubble()) gallery.shotWindow("bubble", row->icon()->bubble());
  row->icon()->hideTip();
  delete holder;
}

}  // namespace gallery_images
