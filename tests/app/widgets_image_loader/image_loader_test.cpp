#include <atomic>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QBuffer>
#include <QMutex>
#include <QPainter>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "app/l10n/i18n.h"
#include "app/widgets/image_loader/asset_image.h"
#include "app/widgets/image_loader/image_box.h"
#include "app/widgets/image_loader/image_loader_x.h"
#include "app/widgets/image_loader/network_image_cache.h"
#include "app/widgets/image_loader/scaled_picture_loader.h"
#include "foundation/base/async.h"
#include "foundation/base/type_name.h"
#include "foundation/services_wrapper/services_factory.h"
#include "testing/fake_http/fake_http_server.h"
#include "tests/app/widgets_support/widget_test_support.h"

using namespace widgets;
using fake_http::FakeHttpServer;
using fake_http::FakeReply;
using widgets_test::pixelNear;

namespace {

// 200 x 100: the left half red, the right half blue, with a green stripe at each outer edge so a
// crop can be seen.
QImage twoHalves() {
  QImage image(200, 100, QImage::Format_ARGB32);
  QPainter painter(&image);
  painter.fillRect(0, 0, 100, 100, Qt::red);
  painter.fillRect(100, 0, 100, 100, Qt::blue);
  painter.fillRect(0, 0, 20, 100, Qt::green);
  painter.fillRect(180, 0, 20, 100, Qt::green);
  return image;
}

QByteArray png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class ImageLoaderTest : public widgets_test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    registerImageLoaderX();
    server.start();
    server.route("GET", "/pic.png", FakeReply::bytes(png(twoHalves()), "image/png"));
    server.route("GET", "/missing.png", FakeReply::text("gone", 404));
    server.route("GET", "/page.html", FakeReply::text("<html>no picture</html>", 200, "text/html"));
  }

  static QString placeholder() { return I18N::img(LangImgKey::style_placeholder); }

  static ImageBox* boxOf(QWidget* view) { return qobject_cast<ImageBox*>(view); }

  static bool settled(ImageBox* box) {
    return base::processEventsUntil([box] { return box->phase() != ImageBox::Phase::loading; }, 8000);
  }

  FakeHttpServer server;
};

}  // namespace

TEST_F(ImageLoaderTest, ReferencesAreTakenByTheirForm) {
  using S = ImageLoaderX::Source;
  const std::vector<std::pair<QString, S>> cases = {
      {"", S::empty},
      {"https://cdn.example/a.png", S::network},
      {"http://cdn.example/a.png", S::network},
      {"/home/user/a.png", S::file},
      {"C:/Users/a.png", S::file},
  };
  for (const auto& [url, source] : cases) EXPECT_EQ(ImageLoaderX::sourceOf(url), source) << url.toStdString();
}

TEST_F(ImageLoaderTest, TheServiceIsBuiltAtItsFirstLookup) {
  auto& factories = services_factory::registry().serviceBuilderFactories;
  const auto registered = factories.find(std::string(base::TypeName<ImageLoaderX>::value));
  ASSERT_NE(registered, factories.end());
  EXPECT_FALSE(registered->second->isBuilt()) << "registering builds nothing yet";
  ImageLoaderX& first = ImageLoaderX::of();
  EXPECT_TRUE(registered->second->isBuilt());
  EXPECT_EQ(services_factory::ofShared<ImageLoaderX>().get(), &first) << "later lookups answer the one built";
}

TEST_F(ImageLoaderTest, AnEmptyReferenceShowsThePlaceholder) {
  std::unique_ptr<QWidget> view(ImageLoaderX::of().loadImage("", placeholder()));
  auto* image = view->findChild<AssetImage*>();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->assetPath(), placeholder());
  EXPECT_TRUE(image->isLoaded());
  EXPECT_EQ(image->sizeHint(), QSize(120, 120));
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ImageLoaderTest, AWebPictureThatCannotBeLoadedKeepsThePlaceholder) {
  const std::vector<QString> failing = {server.url("/missing.png"), server.url("/page.html"),
                                        QStringLiteral("http://127.0.0.1:%1/x.png").arg(FakeHttpServer::refusedPort())};
  for (const QString& url : failing) {
    SCOPED_TRACE(url.toStdString());
    std::unique_ptr<QWidget> view(ImageLoaderX::of().loadImage(url, placeholder()));
    ImageBox* box = boxOf(view.get());
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->placeholder(), nullptr);  // while it loads
    ASSERT_TRUE(settled(box));
    EXPECT_EQ(box->phase(), ImageBox::Phase::failed);
    ASSERT_NE(box->placeholder(), nullptr);
    EXPECT_EQ(box->placeholder()->assetPath(), placeholder());
  }
}

TEST_F(ImageLoaderTest, AWebPictureFadesInAndCoversItsBox) {
  // A plain "http://" address loads from the network like an "https://" one.
  std::unique_ptr<QWidget> view(ImageLoaderX::of().loadImage(server.url("/pic.png"), placeholder()));
  ImageBox* box = boxOf(view.get());
  ASSERT_NE(box, nullptr);
  box->resize(100, 100);
  ASSERT_TRUE(settled(box));
  EXPECT_EQ(box->phase(), ImageBox::Phase::loaded);
  EXPECT_EQ(box->placeholder(), nullptr);
  EXPECT_LT(box->opacity(), 1.0);  // the fade has only begun
  QElapsedTimer fading;
  fading.start();
  ASSERT_TRUE(base::processEventsUntil([&] { return box->opacity() >= 1.0; }));
  EXPECT_GE(fading.elapsed(), 150);  // 250 ms in all, minus the first frames

  // Covering a square box crops the sides: the green stripes are gone, red and blue remain.
  const QImage picture = widgets_test::render(box);
  EXPECT_TRUE(pixelNear(picture, {2, 50}, Qt::red, 20));
  EXPECT_TRUE(pixelNear(picture, {97, 50}, Qt::blue, 20));
}

TEST_F(ImageLoaderTest, ViewsOfOneAddressShareOneDownloadAndItsPicture) {
  const QString url = server.url("/pic.png");
  std::unique_ptr<QWidget> first(ImageLoaderX::of().loadImage(url, placeholder()));
  std::unique_ptr<QWidget> second(ImageLoaderX::of().loadImageWithoutPlaceholder(url, ImageFit::contain, 50, 50));
  ASSERT_TRUE(settled(boxOf(first.get())));
  ASSERT_TRUE(settled(boxOf(second.get())));
  EXPECT_EQ(server.requestsTo("/pic.png").size(), 1);

  // Later views of a size shown before take the kept picture at once, without a fade.
  std::unique_ptr<QWidget> third(ImageLoaderX::of().loadImageWithoutPlaceholder(url, ImageFit::contain, 50, 50));
  EXPECT_EQ(boxOf(third.get())->phase(), ImageBox::Phase::loaded);
  EXPECT_EQ(boxOf(third.get())->opacity(), 1.0);
  EXPECT_EQ(server.requestsTo("/pic.png").size(), 1);
}

// Several views waiting on one slow download (and on one decode of it) each get the picture: a waiter
// must not take the shared answer away from the ones after it.
TEST_F(ImageLoaderTest, EveryViewWaitingOnOneSlowDownloadGetsThePicture) {
  server.route("GET", "/slow-shared.png", FakeReply::bytes(png(twoHalves()), "image/png").after(300));
  const QString url = server.url("/slow-shared.png");
  std::vector<std::unique_ptr<QWidget>> views;
  for (int i = 0; i < 4; ++i) {
    views.emplace_back(ImageLoaderX::of().loadImageWithoutPlaceholder(url, ImageFit::contain, 50, 50));
  }
  for (int i = 0; i < 3; ++i) {
    views.emplace_back(ImageLoaderX::of().loadImageWithoutPlaceholder(url, ImageFit::cover, 40 + 10 * i, 40));
  }
  for (const auto& view : views) {
    ASSERT_TRUE(settled(boxOf(view.get())));
    EXPECT_EQ(boxOf(view.get())->phase(), ImageBox::Phase::loaded);
  }
  EXPECT_EQ(server.requestsTo("/slow-shared.png").size(), 1);
}

TEST_F(ImageLoaderTest, AViewGoneBeforeItsPictureCameIsNoHarm) {
  server.route("GET", "/slow.png", FakeReply::bytes(png(twoHalves()), "image/png").after(200));
  const QString url = server.url("/slow.png");
  QWidget* view = ImageLoaderX::of().loadImage(url, placeholder());
  ASSERT_TRUE(server.waitForRequests(1));
  delete view;
  // The download still lands in the window's cache for the next view.
  ASSERT_TRUE(base::processEventsUntil([&] { return NetworkImageCache::current().find(url).has_value(); }));
}

// Style pictures compress to almost nothing however many pixels they declare: the header decides, and
// what a box keeps is its own size, not the picture's.
TEST_F(ImageLoaderTest, AWebPictureIsKeptAtTheSizeShownAndAnOversizedOneIsRefused) {
  QImage large(4000, 2000, QImage::Format_RGB32);
  large.fill(Qt::darkCyan);
  QImage huge(4097, 4096, QImage::Format_RGB32);
  huge.fill(Qt::darkCyan);
  server.route("GET", "/large.png", FakeReply::bytes(png(large), "image/png"));
  server.route("GET", "/huge.png", FakeReply::bytes(png(huge), "image/png"));

  std::unique_ptr<QWidget> shown(
      ImageLoaderX::of().loadImageWithoutPlaceholder(server.url("/large.png"), ImageFit::cover, 60, 80));
  ImageBox* box = boxOf(shown.get());
  ASSERT_TRUE(settled(box));
  ASSERT_EQ(box->phase(), ImageBox::Phase::loaded);
  const double ratio = box->devicePixelRatioF();
  // Covering 80 x 60: the height decides, the width follows the picture's proportions.
  EXPECT_EQ(box->image().size(), QSize(int(std::ceil(120 * ratio)), int(std::ceil(60 * ratio))));
  EXPECT_TRUE(pixelNear(widgets_test::render(box), {40, 30}, Qt::darkCyan, 20));
  // The cache keeps the download's bytes and the picture at the size shown, never the whole picture.
  const auto kept = NetworkImageCache::current().find(server.url("/large.png"));
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->size, QSize(4000, 2000));
  EXPECT_LT(kept->bytes.size(), 1 << 20);

  std::unique_ptr<QWidget> refused(
      ImageLoaderX::of().loadImageWithoutPlaceholder(server.url("/huge.png"), ImageFit::cover, 60, 80));
  ASSERT_TRUE(settled(boxOf(refused.get())));
  EXPECT_EQ(boxOf(refused.get())->phase(), ImageBox::Phase::failed);
  EXPECT_FALSE(NetworkImageCache::current().find(server.url("/huge.png")).has_value());
}

TEST_F(ImageLoaderTest, TheDecoderScalesKeepsAPartAndRefusesBeyondItsBudget) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pic.png");
  ASSERT_TRUE(twoHalves().save(path));
  struct Case {
    const char* what;
    ImageFit fit;
    QSize box;
    qint64 budget;
    std::optional<QSize> decoded;
  };
  const Case cases[] = {
      {"contain halves", ImageFit::contain, {100, 100}, PictureRequest::kMaxSourcePixels, QSize(100, 50)},
      {"cover follows the height", ImageFit::cover, {100, 100}, PictureRequest::kMaxSourcePixels, QSize(200, 100)},
      {"fill takes the box", ImageFit::fill, {40, 30}, PictureRequest::kMaxSourcePixels, QSize(40, 30)},
      {"never larger than the picture",
       ImageFit::contain,
       {800, 800},
       PictureRequest::kMaxSourcePixels,
       QSize(200, 100)},
      {"one pixel beyond the budget", ImageFit::contain, {100, 100}, 200 * 100 - 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<QImage> image = decodeScaledPicture(path, PictureRequest::fitting(c.fit, c.box, c.budget));
    ASSERT_EQ(image.has_value(), c.decoded.has_value());
    if (image) EXPECT_EQ(image->size(), *c.decoded);
  }
  // A kept part is all that comes back.
  PictureRequest right = PictureRequest::fitting(ImageFit::contain, {100, 100});
  right.keep = [](const QSize&, const QSize& scaled) { return QRect(scaled.width() / 2, 0, scaled.width() / 2, 50); };
  const std::optional<QImage> half = decodeScaledPicture(path, right);
  ASSERT_TRUE(half.has_value());
  EXPECT_EQ(half->size(), QSize(50, 50));
  EXPECT_TRUE(pixelNear(*half, {20, 25}, Qt::blue, 20));
  // Not a picture, and no file.
  QFile text(dir.filePath("note.png"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("no picture here");
  text.close();
  EXPECT_FALSE(decodeScaledPicture(text.fileName(), right).has_value());
  EXPECT_FALSE(decodeScaledPicture(dir.filePath("none.png"), right).has_value());
}

TEST_F(ImageLoaderTest, OneFileAtOneSizeIsDecodedOnceAndAgainOnceRewritten) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pic.png");
  ASSERT_TRUE(twoHalves().save(path));
  auto& cache = ScaledPictureCache::current();
  const PictureRequest request = PictureRequest::fitting(ImageFit::contain, {100, 100});
  const auto first = base::runToCompletion(cache.loadFile(path, request), 8000);
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(cache.find(ScaledPictureCache::fileKey(path, request)).has_value());
  // Another size is another picture.
  EXPECT_FALSE(
      cache.find(ScaledPictureCache::fileKey(path, PictureRequest::fitting(ImageFit::contain, {50, 50}))).has_value());
  // A file written again (another size of file) is another picture too.
  QImage blue(300, 100, QImage::Format_ARGB32);
  blue.fill(Qt::blue);
  ASSERT_TRUE(blue.save(path));
  EXPECT_FALSE(cache.find(ScaledPictureCache::fileKey(path, request)).has_value());
}

TEST_F(ImageLoaderTest, DecodesRunOffQtsSharedPoolThatThePainterWaitsOn) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pic.png");
  ASSERT_TRUE(twoHalves().save(path));
  // The request's size is asked for on the worker that decodes.
  std::atomic<bool> onSharedPool = true;
  std::atomic<bool> onDecodePool = false;
  PictureRequest request = PictureRequest::fitting(ImageFit::contain, {100, 100});
  const auto fitting = request.scaledSize;
  request.scaledSize = [&, fitting](const QSize& source) {
    onSharedPool = QThreadPool::globalInstance()->contains(QThread::currentThread());
    onDecodePool = pictureDecodePool().contains(QThread::currentThread());
    return fitting(source);
  };
  ASSERT_TRUE(base::runToCompletion(decodeScaledFile(path, request), 8000).has_value());
  EXPECT_FALSE(onSharedPool);
  EXPECT_TRUE(onDecodePool);
}

// A page full of pictures must not take the cores the UI thread needs: few workers, each below the UI
// thread's priority, and a picture in view is decoded before those queued for views out of sight.
TEST_F(ImageLoaderTest, DecodesLeaveTheUiThreadItsCoreAndThoseInViewGoFirst) {
  for (const auto& [cores, threads] : std::vector<std::pair<int, int>>{{1, 1}, {4, 1}, {8, 2}, {64, 2}})
    EXPECT_EQ(pictureDecodeThreads(cores), threads) << cores << " cores";
  QThreadPool& pool = pictureDecodePool();
  EXPECT_EQ(pool.maxThreadCount(), pictureDecodeThreads(QThread::idealThreadCount()));

  QTemporaryDir dir;
  const QString path = dir.filePath("pic.png");
  ASSERT_TRUE(twoHalves().save(path));
  // Every worker held, so the queue decides what runs first once one is let go.
  QSemaphore held;
  QSemaphore started;
  // Whatever fails below, no worker stays held.
  const auto letGo = qScopeGuard([&] { held.release(pool.maxThreadCount()); });
  for (int i = 0; i < pool.maxThreadCount(); ++i) {
    pool.start([&] {
      started.release();
      held.acquire();
    });
  }
  ASSERT_TRUE(started.tryAcquire(pool.maxThreadCount(), 8000));
  QMutex guard;
  QStringList order;
  std::atomic<int> niceness = -100;
  const auto request = [&](const QString& name, bool inView) {
    PictureRequest wanted = PictureRequest::fitting(ImageFit::contain, {50, 50});
    wanted.isInView = inView;
    const auto fitting = wanted.scaledSize;
    wanted.scaledSize = [&, name, fitting](const QSize& source) {
#ifdef Q_OS_LINUX
      niceness = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
#endif
      QMutexLocker lock(&guard);
      order << name;
      return fitting(source);
    };
    return decodeScaledFile(path, wanted);
  };
  std::vector<QCoro::Task<std::optional<QImage>>> decodes;
  for (int i = 0; i < 4; ++i) decodes.push_back(request(QStringLiteral("out%1").arg(i), false));
  decodes.push_back(request(QStringLiteral("in"), true));
  held.release(1);
  for (auto& decode : decodes) EXPECT_TRUE(base::runToCompletion(std::move(decode), 8000).has_value());
  ASSERT_EQ(order.size(), 5);
  EXPECT_EQ(order.first(), QStringLiteral("in"));
#ifdef Q_OS_LINUX
  EXPECT_GE(niceness.load(), kPictureDecodeNice);
  EXPECT_GT(niceness.load(), ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))));
#endif
}

// A grid shows one placeholder in every tile: the asset is read once and drawn once per size, and
// what each tile shows is that drawing.
TEST_F(ImageLoaderTest, AVectorAssetIsReadOnceAndDrawnOncePerSize) {
  const AssetImageWork before = assetImageWork();
  std::vector<std::unique_ptr<AssetImage>> tiles;
  for (int i = 0; i < 30; ++i) tiles.push_back(std::make_unique<AssetImage>(placeholder(), QSizeF(40, 40)));
  std::vector<QImage> shots;
  for (const auto& tile : tiles) shots.push_back(tile->grab().toImage());
  AssetImage larger(placeholder(), QSizeF(90, 90));
  const QImage largerShot = larger.grab().toImage();
  const AssetImageWork after = assetImageWork();
  EXPECT_LE(after.parses - before.parses, 1);
  EXPECT_EQ(after.renders - before.renders, 2);
  for (const QImage& shot : shots) EXPECT_EQ(shot, shots.front());
  // Still the picture, drawn at its own size.
  int inked = 0;
  for (int y = 0; y < largerShot.height(); ++y)
    for (int x = 0; x < largerShot.width(); ++x) inked += qAlpha(largerShot.pixel(x, y)) > 0;
  EXPECT_GT(inked, 0);
  EXPECT_EQ(largerShot.size(), QSize(90, 90) * largerShot.devicePixelRatio());
}

TEST_F(ImageLoaderTest, ALocalFileCoversItsBox) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pic.png");
  ASSERT_TRUE(twoHalves().save(path));
  std::unique_ptr<QWidget> view(ImageLoaderX::of().loadImage(path, placeholder()));
  ImageBox* box = boxOf(view.get());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->fit(), ImageFit::cover);
  box->resize(100, 100);
  ASSERT_TRUE(settled(box));
  EXPECT_EQ(box->phase(), ImageBox::Phase::loaded);
  const QImage picture = widgets_test::render(box);
  EXPECT_TRUE(pixelNear(picture, {2, 50}, Qt::red, 20));
  EXPECT_TRUE(pixelNear(picture, {97, 50}, Qt::blue, 20));

  // A path that holds no picture shows the placeholder rather than nothing.
  std::unique_ptr<QWidget> missing(ImageLoaderX::of().loadImage(dir.filePath("none.png"), placeholder()));
  EXPECT_EQ(boxOf(missing.get())->phase(), ImageBox::Phase::failed);
  EXPECT_NE(boxOf(missing.get())->placeholder(), nullptr);
}

TEST_F(ImageLoaderTest, WithoutPlaceholderAnEmptyOrFailedPictureIsAnEmptyBoxOfItsSize) {
  std::unique_ptr<QWidget> empty(ImageLoaderX::of().loadImageWithoutPlaceholder("", ImageFit::cover, 10, 20));
  EXPECT_EQ(empty->size(), QSize(20, 10));
  EXPECT_EQ(widgets_test::inkPixels(widgets_test::render(empty.get()), empty->rect(), Qt::transparent), 0);

  std::unique_ptr<QWidget> failed(
      ImageLoaderX::of().loadImageWithoutPlaceholder(server.url("/missing.png"), ImageFit::cover, 10, 20));
  ASSERT_TRUE(settled(boxOf(failed.get())));
  EXPECT_EQ(boxOf(failed.get())->phase(), ImageBox::Phase::failed);
  EXPECT_EQ(failed->size(), QSize(20, 10));
  EXPECT_EQ(boxOf(failed.get())->placeholder(), nullptr);
  EXPECT_EQ(widgets_test::inkPixels(widgets_test::render(failed.get()), failed->rect(), Qt::transparent), 0);
}

TEST_F(ImageLoaderTest, ErrorImageWidgetCentresTheAssetAtTheGivenSize) {
  std::unique_ptr<QWidget> sized(ImageLoaderX::of()._errorImageWidget(60, 40, placeholder()));
  EXPECT_EQ(sized->size(), QSize(60, 40));
  EXPECT_EQ(sized->findChild<AssetImage*>()->size(), QSize(60, 40));
  std::unique_ptr<QWidget> free(ImageLoaderX::of()._errorImageWidget(std::nullopt, std::nullopt, placeholder()));
  EXPECT_EQ(free->findChild<AssetImage*>()->sizeHint(), QSize(120, 120));
}

TEST_F(ImageLoaderTest, FitRectsOfEachMode) {
  const QSizeF image(200, 100);
  const QRectF box(0, 0, 100, 100);
  EXPECT_EQ(fitRects(ImageFit::cover, image, box).source, QRectF(50, 0, 100, 100));
  EXPECT_EQ(fitRects(ImageFit::cover, image, box).target, box);
  EXPECT_EQ(fitRects(ImageFit::contain, image, box).target, QRectF(0, 25, 100, 50));
  EXPECT_EQ(fitRects(ImageFit::fill, image, box).target, box);
  EXPECT_EQ(fitRects(ImageFit::none, image, box).source, QRectF(50, 0, 100, 100));
  EXPECT_EQ(fitRects(ImageFit::scaleDown, QSizeF(50, 50), box).target, QRectF(25, 25, 50, 50));
  EXPECT_EQ(fitRects(ImageFit::fitHeight, image, box).source, QRectF(50, 0, 100, 100));
  EXPECT_TRUE(fitRects(ImageFit::cover, QSizeF(), box).target.isEmpty());
}
