/*
 * Exercises the toast and dialog services reached through UIX::of(), against the overlay installed
 * by OverlayFixture. Only one toast shows at a time, and each new one replaces it. A toast sits at
 * the bottom or the centre, is sized in design units and lets taps through to the widgets beneath.
 * Dialogs stack, each with its own mask colour, and a mask tap closes only the top dialog unless
 * that dialog refuses it. The last cases cover UIX with no overlay and the language-keyed toasts.
 */
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "app/l10n/i18n.h"
#include "app/plateform_adapter/screen_adapter2.h"
#include "app/widgets/ui_services/toast_view.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "tests/app/utils/overlay_fixture.h"
#include "tests/app/utils/qt_printers.h"

namespace {
class UixTest : public OverlayFixture {
 protected:
  ToastView* toast() const { return overlay->toast(); }
  // Counts every visible ToastView child, so a stale toast left showing would push the count above
  // one.
  int visibleToastCount() const {
    int n = 0;
    for (auto* t : overlay->findChildren<ToastView*>())
      if (t->isVisible()) ++n;
    return n;
  }
  // A plain widget of known fixed size, so dialog placement can be checked against exact numbers;
  // showDialog is handed ownership.
  static QWidget* box(QSize size) {
    auto* w = new QWidget;
    w->setFixedSize(size);
    return w;
  }
};
}  // namespace

TEST_F(UixTest, EmptyTextShowsNoToast) {
  // A null string and an empty literal are both treated as no text.
  UIX::of().showToast(QString());
  UIX::of().showToast(QStringLiteral(""));
  UIX::of().showCenterToast(QString());
  EXPECT_EQ(visibleToastCount(), 0);
}

TEST_F(UixTest, BottomToastSitsAboveTheBottomMarginWithItsPadding) {
  UIX::of().showToast(QStringLiteral("saved"));
  ASSERT_TRUE(toast()->isVisible());
  EXPECT_EQ(toast()->style().placement, ToastStyle::Placement::bottom);
  EXPECT_DOUBLE_EQ(toast()->style().fontSize, 16);
  const QRect g = toast()->geometry();
  // The bottom edge sits 50 pixels above the window's bottom: bottom() is 649, so bottom() + 1 is
  // 650.
  EXPECT_EQ(g.bottom() + 1, 700 - 50);
  // Centred across the 400-pixel window, within a pixel for rounding.
  EXPECT_NEAR(g.center().x(), 200, 1);
  // One line: 16 x 0.9 high plus 10 above and below.
  EXPECT_EQ(g.height(), int(std::ceil(16 * 0.9 + 20)));
  EXPECT_GT(g.width(), 32);
}

TEST_F(UixTest, LongToastWrapsWithinTheMaximumWidth) {
  UIX::of().showToast(QString(200, QChar(u'长')));
  const QRect g = toast()->geometry();
  // 200 characters do not fit on one line, so the toast stops at 360 pixels wide and grows taller
  // instead.
  EXPECT_LE(g.width(), 360);
  EXPECT_GT(g.height(), int(std::ceil(16 * 0.9 + 20)));
  // A window narrower than the maximum bounds the toast too.
  root->resize(300, 700);
  QCoreApplication::processEvents();
  EXPECT_LE(toast()->geometry().width(), 300);
}

TEST_F(UixTest, CenterToastDefaultsToSixteenDesignUnits) {
  // A factor of 0.5 halves the pixel sizes but leaves the style's design units unchanged.
  plateform_adapter::ScreenAdapter2::instance().setUiFactor(0.5);
  UIX::of().showCenterToast(QStringLiteral("hello"));
  ASSERT_TRUE(toast()->isVisible());
  EXPECT_EQ(toast()->style().placement, ToastStyle::Placement::center);
  EXPECT_DOUBLE_EQ(toast()->style().fontSize, 16);
  EXPECT_DOUBLE_EQ(toast()->style().paddingH, 12);
  EXPECT_DOUBLE_EQ(toast()->style().paddingV, 8);
  // Centred down the window: half of 700.
  EXPECT_NEAR(toast()->geometry().center().y(), 350, 1);
  // Sizes are design units: at a factor of 0.5 one line is 8 x 0.9 high plus 4 above and below.
  EXPECT_EQ(toast()->geometry().height(), int(std::ceil(8 * 0.9 + 8)));

  // An explicit font size replaces the default of 16.
  UIX::of().showCenterToast(QStringLiteral("big"), 24);
  EXPECT_DOUBLE_EQ(toast()->style().fontSize, 24);
}

TEST_F(UixTest, NewToastReplacesTheShowingOne) {
  UIX::of().showToast(QStringLiteral("first"));
  UIX::of().showCenterToast(QStringLiteral("second"));
  EXPECT_EQ(visibleToastCount(), 1);
  EXPECT_EQ(toast()->text(), "second");
  EXPECT_EQ(toast()->style().placement, ToastStyle::Placement::center);
}

TEST_F(UixTest, ToastGoesAwayByItself) {
  // A 10 ms display time keeps the wait for the toast to hide short.
  overlay->setToastDurationMs(10);
  UIX::of().showToast(QStringLiteral("brief"));
  ASSERT_TRUE(toast()->isVisible());
  EXPECT_TRUE(base::processEventsUntil([&] { return !toast()->isVisible(); }));
}

TEST_F(UixTest, ToastDoesNotBlockTheWindow) {
  auto* button = new QPushButton(root.get());
  button->setGeometry(0, 0, 400, 700);
  button->show();
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  UIX::of().showCenterToast(QStringLiteral("over the button"));
  QCoreApplication::processEvents();
  // The toast covers the middle of the full-window button, yet this tap still reaches the button,
  // so the toast takes no mouse input.
  tapAt(QPoint(200, 350));
  EXPECT_EQ(clicks, 1);
}

TEST_F(UixTest, DialogsStackAndTheMaskClosesOnlyTheTopOne) {
  auto* button = new QPushButton(root.get());
  button->setGeometry(0, 0, 400, 700);
  button->show();
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });

  QStringList closed;
  // The third argument is the mask colour in ARGB, and the fourth is run when this dialog closes.
  const DialogId first = UIX::of().showDialog(box({100, 50}), true, 0x80000000, [&] { closed << "first"; });
  const DialogId second = UIX::of().showDialog(box({100, 50}), true, 0x60000000, [&] { closed << "second"; });
  ASSERT_EQ(overlay->dialogCount(), 2);
  EXPECT_EQ(overlay->dialogLayer(second)->maskColor(), QColor::fromRgba(0x60000000));
  // The view is centred at its own size.
  EXPECT_EQ(overlay->topDialogView()->geometry(), QRect(150, 325, 100, 50));

  tapAt(QPoint(200, 350));  // on the view: nothing closes
  EXPECT_EQ(overlay->dialogCount(), 2);
  tapAt(QPoint(10, 10));  // on the mask
  // Only the top dialog's callback runs, and the mask swallows the tap, so the button beneath gets
  // no click.
  EXPECT_EQ(closed, QStringList{"second"});
  EXPECT_TRUE(UIX::of().isDialogOpen(first));
  EXPECT_FALSE(UIX::of().isDialogOpen(second));
  EXPECT_EQ(clicks, 0);

  // Closes the dialog that remains and runs its callback; after that, taps reach the button again.
  base::runToCompletion(UIX::of().closeDialog());
  EXPECT_EQ(closed, (QStringList{"second", "first"}));
  EXPECT_EQ(overlay->dialogCount(), 0);
  tapAt(QPoint(10, 10));
  EXPECT_EQ(clicks, 1);
}

TEST_F(UixTest, MaskTapKeepsADialogThatAsksForIt) {
  // With false, the mask ignores taps, so the dialog stays until it is closed in code.
  UIX::of().showDialog(box({100, 50}), false);
  tapAt(QPoint(10, 10));
  EXPECT_EQ(overlay->dialogCount(), 1);
  base::runToCompletion(UIX::of().closeDialog());
  EXPECT_EQ(overlay->dialogCount(), 0);
  // Closing with nothing open is harmless.
  base::runToCompletion(UIX::of().closeDialog());
}

TEST_F(UixTest, MaskIsPaintedOverTheWindow) {
  root->setAutoFillBackground(true);
  root->setPalette(QPalette(Qt::white));
  UIX::of().showDialog(box({100, 50}));
  const QImage shot = root->grab().toImage();
  // The point 5, 5 lies outside the centred 100 x 50 view, so only the mask covers the window
  // there.
  const QColor corner = shot.pixelColor(5, 5);
  // White under black at half opacity.
  EXPECT_NEAR(corner.red(), 127, 2);
  // Equal red and blue show that the blend is grey, without a tint.
  EXPECT_EQ(corner.red(), corner.blue());
}

TEST_F(UixTest, ExpandingViewFillsTheWindowAndFollowsItsSize) {
  auto* view = new QWidget;
  view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // An Expanding view is given the whole window instead of being centred at its own size, and it
  // is resized along with the window.
  UIX::of().showDialog(view);
  EXPECT_EQ(view->geometry(), QRect(0, 0, 400, 700));
  root->resize(500, 600);
  QCoreApplication::processEvents();
  EXPECT_EQ(view->geometry(), QRect(0, 0, 500, 600));
}

// Without OverlayFixture there is no overlay: showDialog returns id 0 and gets rid of the view,
// and neither toast call creates a ToastView.
TEST(UixWithoutOverlay, DialogIsDiscardedAndToastsAreIgnored) {
  base::WindowScope scope;
  registerUIX();
  QPointer<QWidget> view = new QWidget;
  EXPECT_EQ(UIX::of().showDialog(view), 0u);
  UIX::of().showToast(QStringLiteral("nowhere"));
  UIX::of().showCenterToast(QStringLiteral("nowhere either"));
  // The view may go away through the event loop rather than at once, so the test polls until the
  // QPointer clears.
  EXPECT_TRUE(base::processEventsUntil([&] { return view.isNull(); }));
  for (QWidget* widget : QApplication::allWidgets()) {
    EXPECT_EQ(qobject_cast<ToastView*>(widget), nullptr) << "a toast was made with no window to show it in";
  }
}

TEST_F(UixTest, LanguageToastsShowTheKeysTextInTheCurrentLanguage) {
  base::runToCompletion(I18N::LoadLangCfg());  // en_US until a language is chosen
  // The centre variant keeps the default font size of 16.
  UIX::of().showCenterToastLang(l10n::LangKey::tip_wx);
  EXPECT_EQ(toast()->text(), "Tip");
  EXPECT_EQ(toast()->style().placement, ToastStyle::Placement::center);
  EXPECT_DOUBLE_EQ(toast()->style().fontSize, 16);
  UIX::of().showToastLangFormat(l10n::LangKey::cancel);
  // Compared with I18N::text rather than a literal, so the check holds whatever the current
  // language's text for cancel is.
  EXPECT_EQ(toast()->text(), I18N::text(l10n::LangKey::cancel));
  EXPECT_EQ(toast()->style().placement, ToastStyle::Placement::bottom);
}
