/*
 * Tests one result tile (ImageGenItemPage) and its bloc: saving a result through a scripted save
 * picker, cutting repaint results down to the selection, drawing the decoded picture so it fills
 * the tile, deleting, hovering, and inserting through the PS plug-in. ImageGenItemTestBase writes
 * PNG fixtures into the fixture's directory. It builds a tile for one record after making that
 * record the panel's whole list. It drives a save by adding DownloadPicEvent and waiting for the
 * usage event the save ends with. The pure mapping cases call the static helpers cropRect and
 * destinationRect directly, with no tile at all.
 */
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTest>

#include "app/l10n/i18n.h"
#include "app/ps/ps_code.h"
#include "app/ui/index/custom_image_view.h"
#include "app/ui/index/image_gen_item_page.h"
#include "tests/app/index_view/index_view_fixture.h"

namespace index_view_test {
namespace {

// What the save dialog answered and what it was asked.
struct PickerScript {
  // The path the save dialog returns; std::nullopt plays a dismissed dialog, which the cancel case
  // expects to end in the save_pic_cancel toast.
  std::optional<QString> answer;
  // Every name the page proposed to the picker, in call order; it stays empty when the page fails
  // before asking.
  QStringList proposed;
};

// Wraps a known answer in a QCoro task so the picker's asynchronous signature is met; the task
// completes at once with co_return.
QCoro::Task<std::optional<QString>> answerWith(std::optional<QString> answer) { co_return answer; }

// The lambda captures `script` by reference, so the script must outlive the page holding the
// picker. Each call first records the proposed name, then answers with `script.answer` as it
// stands at that moment.
SaveTargetPicker scriptedPicker(PickerScript& script) {
  return [&script](QString proposed) {
    script.proposed << proposed;
    return answerWith(script.answer);
  };
}

class ImageGenItemTestBase : public IndexViewFixture {
 protected:
  // A 200 x 120 picture, blue but for a red block at x 20..119, y 30..79.
  QString writePicture(const QString& name) {
    // 200 x 120 with the red block at (20, 30) size 100 x 50, so a selection of exactly that
    // rectangle must cut out pure red.
    QImage image(200, 120, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    // The temporary QPainter is destroyed at the end of this statement, so the painting is
    // finished before the image is saved.
    QPainter(&image).fillRect(QRect(20, 30, 100, 50), Qt::red);
    const QString path = dir_.filePath(name);
    // EXPECT rather than ASSERT, since a fatal assertion cannot return a value; a failed write
    // still hands back the path.
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }

  // The panel's list is set to just this item before the page is built, so the page starts on a
  // one-record list. The unique_ptr owns the page. The 203 x 203 size is the default side that the
  // coverage cases also use.
  std::unique_ptr<ImageGenItemPage> tileFor(const ImageListItem& item, PickerScript& script) {
    panel().imgList = {item};
    auto page = std::make_unique<ImageGenItemPage>(bloc().state(), &bloc(), item, nullptr, scriptedPicker(script));
    page->resize(203, 203);
    return page;
  }

  // Builds a repaint record with pid 77, with the selection's position (pos_ui) and size
  // (pos_ui_size) in the document's pixels. An empty size vector gives a record with no selection
  // size at all.
  static ImageListItem repaintRecord(const QString& file, std::vector<double> pos, std::vector<double> size) {
    ImageListItem item = record(QStringLiteral("77"), AIOperateKey::repaint, file);
    item.psConfig.pos_ui = std::move(pos);
    item.psConfig.pos_ui_size = std::move(size);
    return item;
  }

  // Saves and waits for one more of the usage event the save ends with.
  void save(ImageGenItemPage& page, const QString& usage) {
    // Counting first means an event of the same name left by an earlier save, for example in a
    // previous loop iteration, cannot satisfy the wait.
    const auto before = usageEvents().count(usage);
    page.bloc().add(DownloadPicEvent{});
    // On timeout the failure message lists every usage event seen so far.
    ASSERT_TRUE(waitUntil([&] { return usageEvents().count(usage) > before; }))
        << usageEvents().join(QLatin1Char(' ')).toStdString();
  }
};

class ImageGenItemTest : public ImageGenItemTestBase {};

TEST_F(ImageGenItemTest, ARepaintResultSavesTheSelectionCutOutAsPng) {
  // The save target is cut.png in the test directory; the picker must be asked once with a
  // proposed name of the form lumetra_….png.
  PickerScript script{dir_.filePath(QStringLiteral("cut.png")), {}};
  // The selection (20, 30, 100, 50) matches the red block exactly, so all four corners of the
  // saved cut must be red.
  auto page = tileFor(repaintRecord(writePicture(QStringLiteral("ai.png")), {20.0, 30.0}, {100.0, 50.0}), script);
  save(*page, QStringLiteral("save_pic|success"));
  ASSERT_EQ(script.proposed.size(), 1);
  EXPECT_TRUE(script.proposed[0].startsWith(QStringLiteral("lumetra_")));
  EXPECT_TRUE(script.proposed[0].endsWith(QStringLiteral(".png")));
  // Reads back the file at the path the picker answered, not the proposed name.
  const QImage cut(*script.answer);
  ASSERT_EQ(cut.size(), QSize(100, 50));
  for (const QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 49), QPoint(99, 49)}) {
    EXPECT_EQ(cut.pixelColor(corner), QColor(Qt::red)) << corner.x() << "," << corner.y();
  }
  EXPECT_EQ(toastText(), I18N::text(l10n::LangKey::save_pic_succ));
}

TEST_F(ImageGenItemTest, OtherResultsAreCopiedByteForByteOverAnExistingFile) {
  // A 5000-byte file of 'x' already sits at the target. Comparing whole contents afterwards rules
  // out any of its old bytes surviving past the copied picture.
  const QString target = dir_.filePath(QStringLiteral("existing.png"));
  QFile old(target);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write(QByteArray(5000, 'x'));
  old.close();
  PickerScript script{target, {}};
  const QString source = writePicture(QStringLiteral("t2p.png"));
  // A text_to_pic result is not cut to a selection; its file is copied as it is.
  auto page = tileFor(record(QStringLiteral("78"), AIOperateKey::text_to_pic, source), script);
  save(*page, QStringLiteral("save_pic|success"));
  QFile a(source), b(target);
  ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  EXPECT_EQ(a.readAll(), b.readAll());
}

TEST_F(ImageGenItemTest, ACancelledOrFailedSaveReportsFailAndNeverSuccess) {
  struct Case {
    const char* what;
    std::optional<QString> answer;
    l10n::LangKey toast;
  };
  // The two ways a save ends without a file: a dismissed dialog, and a target inside a directory
  // that does not exist.
  const Case cases[] = {
      {"cancelled", std::nullopt, l10n::LangKey::save_pic_cancel},
      {"unwritable target", dir_.filePath(QStringLiteral("no-such-dir/out.png")), l10n::LangKey::save_pic_fail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PickerScript script{c.answer, {}};
    // Each iteration rewrites p.png and builds a fresh page with a fresh script, so the cases
    // share nothing but the directory.
    auto page = tileFor(record(QStringLiteral("79"), AIOperateKey::text_to_pic, writePicture("p.png")), script);
    save(*page, QStringLiteral("save_pic|fail"));
    EXPECT_EQ(toastText(), I18N::text(c.toast));
    EXPECT_FALSE(usageEvents().contains(QStringLiteral("save_pic|success")));
    // Checks that the failed case created no file at the unwritable path.
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("no-such-dir/out.png"))));
  }
}

TEST_F(ImageGenItemTest, AZeroSizedSelectionDrawsNothingAndItsSaveFails) {
  PickerScript script{dir_.filePath(QStringLiteral("never.png")), {}};
  const QString picture = writePicture(QStringLiteral("zero.png"));
  // Three selections with nothing to cut: zero width, zero height, and no size entries at all. One
  // script serves all three, so the final checks cover every iteration.
  for (const auto& size : {std::vector<double>{0.0, 50.0}, std::vector<double>{100.0, 0.0}, std::vector<double>{}}) {
    auto page = tileFor(repaintRecord(picture, {20.0, 30.0}, size), script);
    // Drawing the tile divides by nothing.
    const QImage drawn = page->grab().toImage();
    EXPECT_FALSE(drawn.isNull());
    auto* image = page->findChild<CustomImageView*>();
    ASSERT_NE(image, nullptr);
    // Waits for the decode to settle first, so an empty picture means nothing to draw rather than
    // a decode still running.
    ASSERT_TRUE(waitUntil([&] { return image->isSettled(); }));
    EXPECT_FALSE(image->picture().has_value());
    // An empty source rectangle maps to an empty destination rectangle.
    EXPECT_TRUE(CustomImageView::destinationRect(image->sourceRect(), image->size()).isEmpty());
    // The save fails before any dialog opens, which is why `proposed` stays empty and never.png
    // never appears.
    save(*page, QStringLiteral("save_pic|fail"));
    EXPECT_EQ(toastText(), I18N::text(l10n::LangKey::save_pic_fail));
  }
  EXPECT_TRUE(script.proposed.isEmpty());
  EXPECT_FALSE(QFile::exists(*script.answer));
}

TEST_F(ImageGenItemTest, ATwiceAsWideSelectionFillsTheWidthCentredVertically) {
  // A 100 x 50 source in a 200 x 200 square scales by min(200/100, 200/50) = 2 to 200 x 100, and
  // is centred at y = (200 - 100) / 2 = 50. In the cropRect case, x 150.9 becomes 150 and the span
  // ending at 250.9 is clipped to the picture's right edge 200, giving width 50. The span
  // -10..40.7 in y becomes 0..40.
  EXPECT_EQ(CustomImageView::destinationRect(QRectF(20, 30, 100, 50), QSizeF(200, 200)), QRectF(0, 50, 200, 100));
  EXPECT_EQ(ImageGenItemBloc::cropRect(PSConfig::fromJson(Json{{"pos_ui", {150.9, -10}}, {"pos_ui_size", {100, 50.7}}}),
                                       QSize(200, 120)),
            QRect(150, 0, 50, 40));
}

// A repaint result is saved as the selection's cut of the picture, which is the configuration's cut of
// the document at the engine's size.
TEST_F(ImageGenItemTest, TheSavedCutMapsTheSelectionFromTheDocumentIntoThePicture) {
  struct Case {
    const char* what;
    Json config;
    QSize picture;
    QRect cut;
  };
  // Worked cases. First: the cut is 1024 x 768 and the picture 512 x 384, a scale of 0.5, so (256,
  // 192, 512, 384) becomes (128, 96, 256, 192). Second: the cut starts at (100, 50) and is 512
  // wide with a 1024 picture, a scale of 2, so (228 - 100) × 2 = 256 and 256 × 2 = 512. Third: a
  // scale of 0.5 maps 300 to 150, and the 100 px size is clipped at 200 to 50. Fourth: 500 maps to
  // 250, outside the picture, giving an empty QRect.
  const Case cases[] = {
      {"engine at half the document's size",
       Json{{"pos_lt", {0, 0}}, {"pos_rb", {1024, 768}}, {"pos_ui", {256, 192}}, {"pos_ui_size", {512, 384}}},
       QSize(512, 384), QRect(128, 96, 256, 192)},
      {"a cut away from the document's corner, engine at twice its size",
       Json{{"pos_lt", {100, 50}}, {"pos_rb", {612, 562}}, {"pos_ui", {228, 178}}, {"pos_ui_size", {256, 256}}},
       QSize(1024, 1024), QRect(256, 256, 512, 512)},
      {"a selection reaching past the cut is kept inside the picture",
       Json{{"pos_lt", {0, 0}}, {"pos_rb", {400, 400}}, {"pos_ui", {300, 300}}, {"pos_ui_size", {200, 200}}},
       QSize(200, 200), QRect(150, 150, 50, 50)},
      {"a selection outside the cut has nothing to save",
       Json{{"pos_lt", {0, 0}}, {"pos_rb", {400, 400}}, {"pos_ui", {500, 500}}, {"pos_ui_size", {50, 50}}},
       QSize(200, 200), QRect()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ImageGenItemBloc::cropRect(PSConfig::fromJson(c.config), c.picture), c.cut);
  }
}

// The tile drawn once its picture has been decoded.
QImage settledTile(ImageGenItemPage& page) {
  // The first grab paints the page once before the wait starts. The wait allows up to 60000 ms for
  // the image view to settle, then the page is grabbed again. A page without a CustomImageView
  // yields a null image.
  page.grab();
  auto* image = page.findChild<CustomImageView*>();
  EXPECT_NE(image, nullptr);
  if (!image) return {};
  EXPECT_TRUE(base::processEventsUntil([&] { return image->isSettled(); }, 60000));
  return page.grab().toImage();
}

// How much of each row and column through the middle of `tile` the picture's colour covers.
QSizeF coverage(const QImage& tile, QColor colour) {
  // A pixel counts as the colour when its summed absolute channel differences stay under 40, which
  // tolerates smoothed edge pixels.
  auto near = [&](int x, int y) {
    const QColor c = tile.pixelColor(x, y);
    return std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
               std::abs(c.blue() - colour.blue()) <
           40;
  };
  int across = 0, down = 0;
  // Only the middle row and the middle column are sampled; each matching pixel adds one.
  for (int x = 0; x < tile.width(); ++x) across += near(x, tile.height() / 2);
  for (int y = 0; y < tile.height(); ++y) down += near(tile.width() / 2, y);
  // Fractions of the tile's width and height; for example, 200 matching pixels of 203 gives about
  // 0.985.
  return {double(across) / tile.width(), double(down) / tile.height()};
}

// The scripts give the selection in the document's pixels, while the engine answers at its own size:
// the picture is the cut of the document the configuration names, and fills the square whatever the
// sizes and wherever the cut lies.
TEST_F(ImageGenItemTest, AResultAtTheEngineSizeFillsItsTileWhereverTheSelectionLies) {
  struct Case {
    const char* what;
    QSize picture;
    QRect cut;
    int side;
  };
  // The 650 x 582 cut is not square while the 512 px picture is, yet the tile must still be filled
  // past 97 % both ways. The last two cases vary the picture size and the tile side.
  const Case cases[] = {
      {"a fixed 512 px result of a larger cut", {512, 512}, {0, 0, 650, 582}, 203},
      {"the same cut away from the document's corner", {512, 512}, {300, 200, 650, 582}, 203},
      {"a result as large as its cut", {600, 600}, {40, 60, 600, 600}, 304},
      {"at a small scale", {512, 512}, {0, 0, 650, 582}, 162},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QImage picture(c.picture, QImage::Format_RGB32);
    picture.fill(Qt::green);
    // The name uses side + cut.x so each case writes its own file: 203, 503, 344 and 162.
    const QString path = dir_.filePath(QStringLiteral("engine%1.png").arg(c.side + c.cut.x()));
    ASSERT_TRUE(picture.save(path));
    ImageListItem item = record(QStringLiteral("81"), AIOperateKey::repaint, path);
    // The selection equals the configured cut, so the whole picture is the selection.
    item.psConfig = PSConfig::fromJson(Json{{"pos_ui", {c.cut.x(), c.cut.y()}},
                                            {"pos_ui_size", {c.cut.width(), c.cut.height()}},
                                            {"pos_lt", {c.cut.x(), c.cut.y()}},
                                            {"pos_rb", {c.cut.right() + 1, c.cut.bottom() + 1}}});
    PickerScript script;
    auto page = tileFor(item, script);
    // Overrides the 203 px size that tileFor sets.
    page->resize(c.side, c.side);
    const QSizeF covered = coverage(settledTile(*page), Qt::green);
    EXPECT_GT(covered.width(), 0.97);
    EXPECT_GT(covered.height(), 0.97);
  }
}

// A result is decoded at the tile's pixels and only that is kept; a picture beyond what Qt's reader
// allocates at once (8192 px) still shows.
TEST_F(ImageGenItemTest, ALargeResultIsKeptAtTheTileSizeAndShows) {
  for (const int side : {2048, 8192}) {
    SCOPED_TRACE(side);
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString path = dir_.filePath(QStringLiteral("large%1.png").arg(side));
    {
      // Writing the fixture needs the whole picture; reading it must not.
      const int limit = QImageReader::allocationLimit();
      // An allocation limit of 0 lifts the reader's cap while the fixture is written. The previous
      // limit is restored before the page reads the file, so the decode runs under the normal cap.
      QImageReader::setAllocationLimit(0);
      ASSERT_TRUE(picture.save(path));
      QImageReader::setAllocationLimit(limit);
    }
    // Frees the source picture before the page decodes its own copy.
    picture = QImage();
    PickerScript script;
    ImageListItem item = record(QStringLiteral("82"), AIOperateKey::text_to_pic, path);
    item.psConfig = PSConfig::fromJson(Json{{"pos_ui", {0, 0}}, {"pos_ui_size", {side, side}}});
    auto page = tileFor(item, script);
    const QImage tile = settledTile(*page);
    auto* image = page->findChild<CustomImageView*>();
    ASSERT_TRUE(image->picture().has_value());
    const double ratio = image->devicePixelRatioF();
    // The kept picture may be no larger than the view in device pixels, plus one pixel of
    // rounding; a view 203 wide at ratio 2 allows 407.
    EXPECT_LE(image->picture()->width(), std::ceil(image->width() * ratio) + 1);
    EXPECT_LE(image->picture()->height(), std::ceil(image->height() * ratio) + 1);
    const QSizeF covered = coverage(tile, Qt::green);
    EXPECT_GT(covered.width(), 0.97);
    EXPECT_GT(covered.height(), 0.97);
  }
}

TEST_F(ImageGenItemTest, DeletingTheNewestTileHidesTheAgainRowAndAnOlderOneDoesNot) {
  PickerScript script;
  const ImageListItem newest = record(QStringLiteral("2"));
  const ImageListItem older = record(QStringLiteral("1"));
  panel().showGenAgain = true;
  // The page is built while only `older` is listed. The list then holds both records, with
  // `newest` first.
  auto page = tileFor(older, script);
  panel().imgList = {newest, older};
  // Deleting the older record leaves the newest one in place, so the again row stays shown.
  page->bloc().add(DeleteEvent(older));
  ASSERT_TRUE(waitForUsage(QStringLiteral("del_pic|success")));
  ASSERT_EQ(panel().imgList.size(), 1u);
  EXPECT_TRUE(panel().showGenAgain);
  page->bloc().add(DeleteEvent(newest));
  // Deleting the last record empties the list and hides the again row.
  ASSERT_TRUE(waitUntil([&] { return panel().imgList.empty(); }));
  EXPECT_FALSE(panel().showGenAgain);
}

TEST_F(ImageGenItemTest, HoveringShowsTheActionsAndTheDeleteIconAsksFirst) {
  PickerScript script;
  panel().imgList = {record(QStringLiteral("5"))};
  redraw();
  ASSERT_EQ(view().tiles().size(), 1u);
  ImageGenItemPage* tile = view().tiles()[0];
  QWidget* overlay = tile->view()->overlay();
  EXPECT_FALSE(overlay->isVisibleTo(tile));
  // Sent straight to the tile's view at a point inside it, so the overlay reacts without any real
  // mouse movement.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(tile->view(), &enter);
  ASSERT_TRUE(waitUntil([&] { return overlay->isVisibleTo(tile); }));
  EXPECT_TRUE(panel().imgList[0].hovered());
  // The delete icon opens a confirmation dialog and removes nothing yet; closeDialogs dismisses
  // it.
  tap(tile->view()->deleteButton());
  EXPECT_EQ(dialogsShown(), QStringList{QStringLiteral("CommonCenterDialog")});
  EXPECT_EQ(panel().imgList.size(), 1u);
  closeDialogs();
}

}  // namespace
}  // namespace index_view_test

namespace index_view_test {
namespace {

TEST_F(ImageGenItemTest, ASecondInsertWhileOneRunsIsOnlyLoggedAndAFailureIsShownThenInsertsAgain) {
  PickerScript script;
  // record() makes the picture's directory the output folder, so the config file written beside it
  // is found by its bare name.
  ImageListItem item = record(QStringLiteral("90"), AIOperateKey::text_to_pic, writePicture(QStringLiteral("i.png")));
  // Where the plug-in places the picture.
  QFile config(dir_.filePath(QStringLiteral("config.json")));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write(R"({"pos_lt_final": [0, 0], "pos_rb_final": [100, 100]})");
  config.close();
  item.params.config_file_name = QStringLiteral("config.json");
  auto page = tileFor(item, script);
  // The plug-in answers after 300 ms, so the second InsertPSEvent arrives while the first is still
  // running.
  plugin_.setDelayMs(300);
  // Clears the log so the check for the refusal message sees only this test's lines.
  clearLog();
  page->bloc().add(InsertPSEvent{});
  page->bloc().add(InsertPSEvent{});
  ASSERT_TRUE(waitUntil([&] { return usageEvents().filter(QStringLiteral("insert|")).size() >= 2; }))
      << usageEvents().join(QLatin1Char(' ')).toStdString();
  // The refused second insert leaves only a log line: one click, one success, and one pushImage
  // command.
  EXPECT_EQ(usageEvents().filter(QStringLiteral("insert|")),
            QStringList({QStringLiteral("insert|click"), QStringLiteral("insert|success")}))
      << commandsSeen().join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(commandsSeen().count(QStringLiteral("pushImage")), 1);
  EXPECT_TRUE(logged(QStringLiteral("点击过于频繁，请稍后")));
  EXPECT_FALSE(page->bloc().isInserting());

  plugin_.setDelayMs(0);
  // The next insert gets code -1001 from the plug-in. Its toast must equal the message PSCode
  // gives for that code, and the inserting flag must be cleared again.
  plugin_.setAnswerCode(-1001);
  page->bloc().add(InsertPSEvent{});
  // The usage text puts the code after "code-", hence the double dash.
  ASSERT_TRUE(waitUntil([&] { return usageEvents().filter(QStringLiteral("insert|fail code--1001")).size() == 1; }));
  EXPECT_EQ(commandsSeen().count(QStringLiteral("pushImage")), 2);
  PSCmdResponseEntity refused;
  refused.code = -1001;
  EXPECT_EQ(toastText(), PSCode::getMsg(refused));
  EXPECT_FALSE(page->bloc().isInserting());
}

}  // namespace
}  // namespace index_view_test
