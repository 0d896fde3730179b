// The creative windows' controls, drawn on the offscreen platform and driven by taps, over a generation
// base whose hooks record what the controls asked of it.
#include <memory>

#include <gtest/gtest.h>
#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/ai_engine/ai_factory.h"
#include "app/ai_engine/panel/ai_panel_manager.h"
#include "app/l10n/i18n.h"
#include "app/tool_windows/ai_base/ai_controls.h"
#include "app/tool_windows/ai_base/base_ai_bloc.h"
#include "app/widgets/buttons/button_widgets.h"
#include "app/widgets/dialogs/common_center_dialog.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/image_box.h"
#include "app/widgets/image_loader/image_loader_x.h"
#include "app/widgets/ui_services/overlay_host.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "foundation/widget_collections/base_button_tap.h"
#include "foundation/widget_collections/scale_tap.h"
#include "testing/fake_http/fake_http_server.h"
#include "tests/app/widgets_support/widget_test_support.h"

namespace {

using ai_base::BaseAIState;
using widgets::ImageBox;
using widgets::ImageFit;
using widgets::TextView;

class ControlsState : public bramble::CloneableState<ControlsState, BaseAIState> {};

// A window's bloc as far as the controls reach it: a start gets as far as preparing its files.
class ControlsBloc : public ai_base::BaseAIBloc {
 public:
  explicit ControlsBloc(std::shared_ptr<ControlsState> state) : BaseAIBloc(std::move(state)) {}
  int prepared = 0;

 protected:
  AIOperateKey windowOperation() const override { return AIOperateKey::art_fusion; }
  QCoro::Task<void> preparedGenerate(bool) override {
    ++prepared;
    throw std::runtime_error("stop here");
    co_return;
  }
  void initGenerateConfig(Json&) override {}
  void onGenerateSuc() override {}
  void refresh() override {}
  void showGenerateFailDialog() override {}
};

QByteArray pngOf(QSize size) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class AiControlsTest : public widgets_test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // Taps far apart, so the window's debounce never drops one.
    widget_collections::base_button_tap::setClock([this] { return clock_ = clock_.addSecs(5); });
    // Both image loading and the UI services are registered before any control is built, because
    // RenderImage and the dialogs and toasts depend on them.
    widgets::registerImageLoaderX();
    registerUIX();
    root_.resize(400, 700);
    // The overlay is installed on the root, so any dialog or toast a control raises is found
    // through overlay_ (topDialogView, toast).
    overlay_ = installOverlay(&root_);
    root_.show();
    // This waits until the window is really exposed, because taps and offscreen renders are
    // unreliable on a window that is not yet shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root_));
    state_ = std::make_shared<ControlsState>();
    // Each test gets a new state and bloc, and both share state_, so engine changes made through
    // state_ are seen by the bloc.
    bloc_ = std::make_unique<ControlsBloc>(state_);
  }
  void TearDown() override {
    // The bloc is closed before the widget harness is torn down, which ends its work while the
    // root and overlay still exist.
    bloc_->close();
    WidgetTest::TearDown();
  }

  // The panel manager is a process-wide instance, so its state carries over between tests, and
  // each test sets it itself through setPanel.
  static AIPanelManager& panel() { return AIPanelManager::instance(); }
  static void setPanel(EnumAIState state, double progress) {
    panel().setGenState(state);
    // genProgress is a fraction, where 0.425 shows as "42.5%", and Sorting uses -1 as one of its
    // cases.
    panel().genProgress = progress;
  }
  void useServerEngine(bool server) {
    auto entity = std::make_shared<ai_engine::AIEngineItemEntity>();
    // With server true the engine name is the entity's kEngineServer constant; otherwise it is
    // "stable_diffusion", which AIFactory turns into the local engine.
    entity->engine =
        server ? QString::fromLatin1(ai_engine::AIEngineItemEntity::kEngineServer) : QStringLiteral("stable_diffusion");
    // The factory's returned pointer is wrapped in a shared_ptr, which then owns it, and the
    // previous engine in the state is released.
    state_->aiEngine = std::shared_ptr<ai_engine::AbsAIEngine>(ai_engine::AIFactory::obtainEngine(entity));
  }
  // Shows a control inside the window, so taps reach it.
  QWidget* place(QWidget* control) {
    control->setParent(&root_);
    // adjustSize gives the control its size hint before it is shown, so size checks and tap
    // positions use the real geometry.
    control->adjustSize();
    control->show();
    return control;
  }
  QString dialogClass() const {
    QWidget* top = overlay_->topDialogView();
    // Only the last part of the qualified class name is kept, so "dialogs::CommonCenterDialog"
    // becomes "CommonCenterDialog"; with no dialog open the result is an empty string.
    return top ? QString::fromLatin1(top->metaObject()->className()).section("::", -1) : QString();
  }

  static QStringList textsIn(QWidget* w) {
    QStringList texts;
    // findChildren searches recursively, so this collects the text of every TextView under w,
    // including nested ones.
    for (auto* t : w->findChildren<TextView*>()) texts << t->text();
    return texts;
  }

  // The clock starts at the real time and only moves forward through the tap hook.
  QDateTime clock_ = QDateTime::currentDateTime();
  QWidget root_;
  OverlayHost* overlay_ = nullptr;
  std::shared_ptr<ControlsState> state_;
  std::unique_ptr<ControlsBloc> bloc_;
};

}  // namespace

TEST_F(AiControlsTest, RenderImageTakesThePathsFormAndTheSizesSides) {
  // The fake server serves a 64×32 PNG, and a temporary file holds a 40×20 one, so the local and
  // web paths can each be checked.
  fake_http::FakeHttpServer server;
  server.start();
  server.route("GET", "/style.png", fake_http::FakeReply::bytes(pngOf({64, 32}), "image/png"));
  QTemporaryDir dir;
  const QString file = dir.filePath("pic.png");
  ASSERT_TRUE(QImage::fromData(pngOf({40, 20})).save(file));

  // An empty path produces a plain widget rather than an ImageBox, which still takes the requested
  // 120×80.
  std::unique_ptr<QWidget> empty(ai_base::RenderImage("", {120, 80}));
  EXPECT_EQ(qobject_cast<ImageBox*>(empty.get()), nullptr);
  EXPECT_EQ(empty->size(), QSize(120, 80));

  std::unique_ptr<QWidget> local(ai_base::RenderImage(file, {100, 100}));
  auto* localBox = qobject_cast<ImageBox*>(local.get());
  ASSERT_NE(localBox, nullptr);
  // A local file is shown with contain fit by default.
  EXPECT_EQ(localBox->fit(), ImageFit::contain);
  ASSERT_TRUE(base::processEventsUntil([&] { return localBox->phase() == ImageBox::Phase::loaded; }, 8000));
  // Once loaded, a box with both sides set reports exactly those sides as its hint, whatever the
  // picture's size.
  EXPECT_EQ(localBox->sizeHint(), QSize(100, 100));

  // A side of 0: the picture's own size.
  std::unique_ptr<QWidget> unsized(ai_base::RenderImage(file, {0, 300}));
  // With one side at 0, the 300 is ignored as well, and the hint is the file's own 40×20.
  EXPECT_EQ(unsized->sizeHint(), QSize(40, 20));

  std::unique_ptr<QWidget> web(ai_base::RenderImage(server.url("/style.png"), {50, 50}));
  auto* webBox = qobject_cast<ImageBox*>(web.get());
  ASSERT_NE(webBox, nullptr);
  EXPECT_EQ(webBox->fit(), ImageFit::cover);
  ASSERT_TRUE(base::processEventsUntil([&] { return webBox->phase() == ImageBox::Phase::loaded; }, 8000));
  // The picture is fetched exactly once, even after loading finishes.
  EXPECT_EQ(server.requestsTo("/style.png").size(), 1);

  std::unique_ptr<QWidget> fitted(ai_base::RenderImage(file, {50, 50}, ImageFit::cover));
  // An explicit fit overrides the default for a local path.
  EXPECT_EQ(qobject_cast<ImageBox*>(fitted.get())->fit(), ImageFit::cover);
}

TEST_F(AiControlsTest, TheOverlayShowsTheStatusAndTheBarTheStateCallsFor) {
  // The queue-wait case at "queue wait" expects this exact text to be formatted into
  // ai_sorting_time.
  panel().sortingTime = QStringLiteral("3分钟");
  struct Case {
    const char* what;
    EnumAIState state;
    double progress;
    bool server;
    QString status;   // empty: no status text
    QString barText;  // empty: no bar
  };
  const Case cases[] = {
      {"local generating", EnumAIState::Generating, 0.425, false, I18N::text(LangKey::art_generating), "42.5%"},
      {"server generating", EnumAIState::Generating, 0.425, true, I18N::text(LangKey::art_generating), ""},
      {"local uploading", EnumAIState::Uploading, 0, false, I18N::text(LangKey::ai_processing), "0.0%"},
      {"queue wait", EnumAIState::Sorting, -1, true, I18N::textFormat(LangKey::ai_sorting_time, "3分钟"), ""},
      {"queued", EnumAIState::Sorting, 0, true, I18N::text(LangKey::ai_sorting), ""},
      {"queued with progress", EnumAIState::Sorting, 0.3, true, "", ""},
  };
  // Each case builds a new overlay after setting both the panel state and the engine type, since
  // the overlay reads them when it is built.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setPanel(c.state, c.progress);
    useServerEngine(c.server);
    std::unique_ptr<QWidget> overlay(ai_base::AILoadingUI(bloc_.get(), QSizeF(300, 400), "", {300, 400}, *state_));
    EXPECT_EQ(overlay->size(), QSize(300, 400));
    auto* status = overlay->findChild<TextView*>("aiLoadingStatus");
    // A missing status TextView counts as an empty string, which is how the table marks "no status
    // text".
    EXPECT_EQ(status ? status->text() : QString(), c.status);
    QWidget* bar = overlay->findChild<QWidget*>("aiProgressBar");
    // A bar exists exactly when the case names bar text, which happens only for the local engine
    // while it generates or uploads.
    EXPECT_EQ(bar != nullptr, !c.barText.isEmpty());
    // Pixel checks run only with progress above 0, because at 0 the bar holds no filled part to
    // find.
    if (bar && c.progress > 0) {
      EXPECT_EQ(bar->accessibleName(), c.barText);
      // Filled up to the progress, the track after it.
      const QImage drawn = widgets_test::render(bar);
      const int y = drawn.height() / 2;
      // With progress 0.425, the point at 20% of the width falls in the filled part and the point
      // at 80% falls in the track.
      EXPECT_TRUE(widgets_test::pixelNear(drawn, {static_cast<int>(drawn.width() * 0.2), y}, QColor(0xFF39B0FA)));
      EXPECT_TRUE(widgets_test::pixelNear(drawn, {static_cast<int>(drawn.width() * 0.8), y}, QColor(0xFF535353)));
    }
    EXPECT_EQ(overlay->findChild<QWidget*>("aiSpeedBanner"), nullptr);
    // Every state in the table shows a cancel control.
    EXPECT_NE(overlay->findChild<QWidget*>("aiLoadingCancel"), nullptr);
  }
  // progressText keeps one decimal of the percentage, so 0.425 gives "42.5%".
  EXPECT_EQ(ai_base::progressText(0.425), "42.5%");

  // The speed banner only once the task was found slow.
  state_->longTimeTip = true;
  std::unique_ptr<QWidget> slow(ai_base::AILoadingUI(bloc_.get(), QSizeF(300, 400), "", {300, 400}, *state_));
  slow->show();
  QWidget* banner = slow->findChild<QWidget*>("aiSpeedBanner");
  ASSERT_NE(banner, nullptr);
  // The banner is 250 wide and centred in the 300-wide overlay, so x is 25; its bottom sits 27
  // above the 400 height, so y = 400 − 27 − 36 = 337.
  EXPECT_EQ(banner->geometry(), QRect(25, 400 - 27 - 36, 250, 36));
  EXPECT_TRUE(textsIn(banner).contains(QStringLiteral("想要更快生成速度")));
}

TEST_F(AiControlsTest, TheOverlaysCancelAsksFirstAndThenCancels) {
  setPanel(EnumAIState::Generating, 0.5);
  auto* overlay = place(ai_base::AILoadingUI(bloc_.get(), QSizeF(300, 400), "", {300, 400}, *state_));
  // The tap goes through the harness's tap and the fake clock, so the debounce lets it through.
  widgets_test::tap(overlay->findChild<QWidget*>("aiLoadingCancel"));
  ASSERT_EQ(dialogClass(), "CommonCenterDialog");
  EXPECT_EQ(panel().genState, EnumAIState::Generating) << "nothing is cancelled before the user confirms";
  auto* dialog = qobject_cast<dialogs::CommonCenterDialog*>(overlay_->topDialogView());
  // Confirming with the right button lets the cancel run asynchronously, so the test pumps events
  // until the panel reaches Normal.
  widgets_test::tap(dialog->rightButton());
  ASSERT_TRUE(base::processEventsUntil([] { return panel().genState == EnumAIState::Normal; }, 5000));
}

TEST_F(AiControlsTest, TheGenerateButtonActsByThePanelsState) {
  // Ready: a tap starts a generation.
  setPanel(EnumAIState::Normal, 0);
  auto* ready = place(ai_base::generateAIButton(bloc_.get()));
  // In the Normal state the button has a fixed 198×50 size.
  EXPECT_EQ(ready->size(), QSize(198, 50));
  widgets_test::tap(ready);
  // ControlsBloc counts the start and then throws, so prepared reaching 1 shows that the tap got
  // as far as the window's preparation.
  ASSERT_TRUE(base::processEventsUntil([&] { return bloc_->prepared == 1; }, 5000));
  // The predicate never becomes true, so this just pumps events for 50 ms so that whatever the
  // failed start triggers can finish.
  base::processEventsUntil([] { return false; }, 50);
  overlay_->closeTopDialog();

  // Fetching the selection: only the toast, nothing starts or cancels.
  setPanel(EnumAIState::Uploading, 0);
  auto* busy = place(ai_base::generateAIButton(bloc_.get()));
  // faceOf may return null; in that case the empty string makes the comparison fail instead of
  // crashing.
  EXPECT_EQ(widgets::ButtonWidgets::faceOf(busy) ? widgets::ButtonWidgets::faceOf(busy)->text() : QString(),
            I18N::text(LangKey::ai_processing));
  widgets_test::tap(busy);
  ASSERT_NE(overlay_->toast(), nullptr);
  EXPECT_EQ(overlay_->toast()->text(), I18N::text(LangKey::obtain_ps_area_tip));
  base::processEventsUntil([] { return false; }, 50);
  // prepared is still 1 and the state is still Uploading, which shows the busy tap neither started
  // nor cancelled anything.
  EXPECT_EQ(bloc_->prepared, 1);
  EXPECT_EQ(panel().genState, EnumAIState::Uploading);
  EXPECT_EQ(dialogClass(), "");

  // Running: a tap asks before it cancels.
  for (EnumAIState running : {EnumAIState::Generating, EnumAIState::Sorting}) {
    setPanel(running, 0.4);
    auto* progress = place(ai_base::generateAIButton(bloc_.get()));
    EXPECT_TRUE(textsIn(progress).contains(
        I18N::text(running == EnumAIState::Generating ? LangKey::generating : LangKey::sorting)));
    widgets_test::tap(progress);
    ASSERT_EQ(dialogClass(), "CommonCenterDialog");
    // Right after the tap only the confirmation dialog is open, and the panel state has not
    // changed.
    EXPECT_EQ(panel().genState, running);
    // The dialog is dismissed without confirming, so the next loop round and the next test start
    // with no dialog.
    overlay_->closeTopDialog();
  }

  setPanel(EnumAIState::GetImage, 0);
  // In GetImage no button is built, and the factory returns null.
  EXPECT_EQ(ai_base::generateAIButton(bloc_.get()), nullptr);
}

TEST_F(AiControlsTest, TabsInsertArrowsAndTheMainButtonCallBack) {
  std::vector<int> selected;
  auto* bar = place(
      ai_base::getAIWinTapBar(1, {LangKey::art_merge, LangKey::expand_pic}, [&](int i) { selected.push_back(i); }));
  // Only the width is set; the height stays what adjustSize gave it, which the test expects to be
  // 41.
  bar->resize(330, bar->height());
  EXPECT_EQ(bar->height(), 41);
  widgets_test::tap(bar->findChild<QWidget*>("aiWinTab1"));
  widgets_test::tap(bar->findChild<QWidget*>("aiWinTab0"));
  // Tab 1 was already selected, yet tapping it still reports 1, before tab 0 reports 0.
  EXPECT_EQ(selected, (std::vector<int>{1, 0})) << "the selected tab calls back too";

  int inserts = 0;
  auto* grey = place(ai_base::InsertBtn(false, [&] { ++inserts; }));
  // The tap goes to the inner child named "insertBtn", not to the returned wrapper.
  widgets_test::tap(grey->findChild<QWidget*>("insertBtn"));
  EXPECT_EQ(inserts, 1) << "the grey button still calls back";

  int pages = 0;
  auto* left = place(ai_base::Arrow(true, [&] { pages -= 1; }));
  auto* right = place(ai_base::Arrow(false, [&] { pages += 10; }));
  // The expected hint width is 61, written as 21 + 2 × 20.
  EXPECT_EQ(left->sizeHint().width(), 21 + 2 * 20);
  widgets_test::tap(left);
  widgets_test::tap(right);
  // The two callbacks change pages by −1 and +10, so 9 shows that each arrow fired its own
  // callback exactly once.
  EXPECT_EQ(pages, 9);

  int mains = 0;
  auto* main = place(ai_base::getWinMainBtn("OK", {120, 40}, {5, 5, 5, 5}, [&] { ++mains; }));
  // The 120×40 size plus margins of 5 on every side gives a 130×50 hint.
  EXPECT_EQ(main->sizeHint(), QSize(130, 50));
  widgets_test::tap(main);
  EXPECT_EQ(mains, 1);
}
