/*
 * Tests the login screen against a fake account service set up by RootFixture. Each test starts on
 * the "login" route, with the AccountLoginPage cached in page_; it types into the fields with
 * simulated keys and taps widgets found by object name. The service can be told how to answer, to
 * delay, or to return a raw body, and it records every request. Tests therefore compare the sent
 * fields, the route stack, the loading overlay, toasts and usage events. A login counts as done
 * only when the expected number of requests has arrived and the overlay is gone.
 */
#include <QLineEdit>
#include <QTest>

#include "app/global/constants.h"
#include "app/l10n/i18n.h"
#include "app/manager/account_manager.h"
#include "app/ui/login/account_login_bloc.h"
#include "app/ui/login/account_login_page.h"
#include "app/ui/login/account_login_view.h"
#include "app/utils/launch_web.h"
#include "app/widgets/ui_services/loading_manager.h"
#include "foundation/base/async.h"
#include "foundation/router_wrapper/router_x.h"
#include "foundation/services_wrapper/services_factory.h"
#include "tests/app/ui_root/root_fixture.h"

namespace ui_root_test {
namespace {

using fake_account_service::Behaviour;
using Fields = QList<QPair<QString, QString>>;

// Takes the route by value, so the coroutine frame keeps its own copy even if the caller's string
// goes away before the replacement finishes.
QCoro::Task<void> replaceWith(QString route) {
  auto replacing = router_x::pushReplacementNamed(route);
  co_await std::move(replacing);
}

class LoginTest : public RootFixture {
 protected:
  void SetUp() override {
    RootFixture::SetUp();
    showLogin();
  }

  void showLogin() {
    showRoute(QStringLiteral("login"));
    // topPage is the page on top of the route stack; null here means the route did not produce an
    // AccountLoginPage.
    page_ = qobject_cast<AccountLoginPage*>(topPage());
    ASSERT_NE(page_, nullptr);
  }

  template <class W = QWidget>
  W* find(const char* name) const {
    // Finds a widget by object name anywhere under the page; returns null if none matches.
    return page_->findChild<W*>(QString::fromLatin1(name));
  }
  QLineEdit* email() const { return find<QLineEdit>("loginEmail"); }
  QLineEdit* password() const { return find<QLineEdit>("loginPassword"); }
  bool shows(const char* name) const {
    QWidget* widget = find(name);
    // isVisibleTo checks visibility relative to the page, so the result does not depend on the
    // window being on screen.
    return widget && widget->isVisibleTo(page_);
  }

  // Replaces the field's text the way a user does, so the view hears every change.
  void type(QLineEdit* field, const QString& text) {
    // Ctrl+A then Delete clears any existing text, so an empty text leaves the field cleared.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    if (!text.isEmpty()) QTest::keyClicks(field, text);
  }
  void tap(const char* name) {
    QWidget* widget = find(name);
    ASSERT_NE(widget, nullptr) << name;
    // Taps pass the window's debounce only some time after the previous accepted one.
    base::processEventsUntil([] { return false; }, 250);
    // The wait before the click never ends early, because its condition never holds, so every tap
    // comes a full 250 ms after the previous one.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
  }
  int loginRequests() const {
    // Counts every request the fake service received on the login path, whether it was accepted or
    // not.
    return static_cast<int>(service_.requestsTo(QString::fromLatin1(ApiPath::login)).size());
  }
  // Returns the fields of the latest login request as ordered pairs: login_type, account,
  // password.
  Fields lastLogin() const { return service_.lastFields(QString::fromLatin1(ApiPath::login)); }
  // Waits until the login call has ended (its overlay is gone) after `requests` calls.
  bool waitLoginDone(int requests) {
    // Both parts are needed: the count can be reached before the answer is handled and the overlay
    // hidden.
    return waitUntil([&] { return loginRequests() == requests && !LoadingManager::instance().showing; });
  }

  AccountLoginPage* page_ = nullptr;
};

TEST_F(LoginTest, TrimmedTextsAreSentUnderTheOverlayAndAnAcceptedLoginOpensTheMainFrame) {
  // A 300 ms delay on the answer keeps the overlay up long enough to be seen.
  service_.setDelayMs(QString::fromLatin1(ApiPath::login), 300);
  type(email(), QStringLiteral("  ann@example.com \t"));
  type(password(), QStringLiteral(" 123456  "));
  tap("loginButton");
  ASSERT_TRUE(waitUntil([&] { return LoadingManager::instance().showing; }));
  // The main frame is pushed on top, so the stack reads login, then index.
  ASSERT_TRUE(waitUntil([&] { return routeNames().size() == 2; }));
  EXPECT_EQ(routeNames(), (QStringList{QStringLiteral("login"), QStringLiteral("index")}));
  EXPECT_FALSE(LoadingManager::instance().showing);
  // Leading and trailing spaces and tabs are trimmed from both fields before sending.
  EXPECT_EQ(lastLogin(), (Fields{{"login_type", "1"}, {"account", "ann@example.com"}, {"password", "123456"}}));
  // The token comes from the fake service's accepted answer.
  EXPECT_EQ(services_factory::of<AccountManager>().getToken(), QStringLiteral("user-token-1"));
  ASSERT_TRUE(waitUntil([&] { return !usageEvents().isEmpty(); }));
  // Exactly one usage event reports the successful sign-in.
  EXPECT_EQ(usageEvents(), QStringList{QStringLiteral("auth|suc")});
}

TEST_F(LoginTest, AFieldLeftEmptyOrBlankSendsNothing) {
  // An empty account, a blank account and a blank password. Each is tried with the button and with
  // Enter in the password field.
  const QPair<QString, QString> cases[] = {
      {QString(), QStringLiteral("123456")},
      {QStringLiteral("   "), QStringLiteral("123456")},
      {QStringLiteral("ann@example.com"), QStringLiteral("  ")},
  };
  for (const auto& [account, secret] : cases) {
    SCOPED_TRACE(account.toStdString() + "/" + secret.toStdString());
    type(email(), account);
    type(password(), secret);
    tap("loginButton");
    QTest::keyClick(password(), Qt::Key_Return);
    // A request would show up within these 200 ms if one were sent.
    base::processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(loginRequests(), 0);
    EXPECT_FALSE(LoadingManager::instance().showing);
  }
  EXPECT_EQ(routeNames(), QStringList{QStringLiteral("login")});
}

TEST_F(LoginTest, ARefusalShowsThePasswordErrorUntilTheScreenIsLeft) {
  // Behaviour::wrong makes the service refuse the login.
  service_.answer(QString::fromLatin1(ApiPath::login), Behaviour::wrong);
  type(email(), QStringLiteral("ann@example.com"));
  type(password(), QStringLiteral("111111"));
  EXPECT_FALSE(shows("loginPasswordError"));
  // Enter in the email field also submits.
  QTest::keyClick(email(), Qt::Key_Return);
  ASSERT_TRUE(waitLoginDone(1));
  ASSERT_TRUE(waitUntil([&] { return shows("loginPasswordError"); }));
  EXPECT_TRUE(page_->bloc()->state()->isPasswordError);
  // After the refusal, both fields keep the text as typed.
  EXPECT_EQ(email()->text(), QStringLiteral("ann@example.com"));
  EXPECT_EQ(password()->text(), QStringLiteral("111111"));
  ASSERT_TRUE(waitUntil([&] { return !usageEvents().isEmpty(); }));
  EXPECT_EQ(usageEvents(), QStringList{QStringLiteral("auth|fail-wrong")});
  EXPECT_EQ(routeNames(), QStringList{QStringLiteral("login")});

  // Typing a new password leaves the error; Enter in the password field logs in like the button.
  service_.answer(QString::fromLatin1(ApiPath::login), Behaviour::right);
  type(password(), QStringLiteral("123456"));
  EXPECT_TRUE(shows("loginPasswordError"));
  QTest::keyClick(password(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return routeNames().size() == 2; }));
  // value(2) is the password pair.
  EXPECT_EQ(lastLogin().value(2).second, QStringLiteral("123456"));
  // The login page stays below the main frame with its error still set.
  EXPECT_TRUE(shows("loginPasswordError"));
}

TEST_F(LoginTest, AnAnswerThatIsNotTheEnvelopeHidesTheOverlayAndShowsTheNetworkToast) {
  // A 200 answer whose body is HTML rather than the envelope counts as a network failure.
  service_.setRawBody(QString::fromLatin1(ApiPath::login), "<html>busy</html>", 200);
  type(email(), QStringLiteral("ann@example.com"));
  type(password(), QStringLiteral("123456"));
  tap("loginButton");
  ASSERT_TRUE(waitLoginDone(1));
  ASSERT_TRUE(waitUntil([&] { return !toastText().isEmpty(); }));
  EXPECT_EQ(toastText(), I18N::text(l10n::LangKey::net_error_try));
  EXPECT_FALSE(shows("loginPasswordError"));
  EXPECT_EQ(routeNames(), QStringList{QStringLiteral("login")});
  // No login entity is stored for such an answer.
  EXPECT_FALSE(services_factory::of<AccountManager>().loginEntity().has_value());
}

TEST_F(LoginTest, TheEmailWarningFollowsTheTextButDoesNotStopTheLogin) {
  // The warning appears for text that is not an address, and is checked on each change.
  const QPair<QString, bool> cases[] = {
      {QStringLiteral("ann@example.com"), false}, {QStringLiteral("ann.lee-1@mail.example.co"), false},
      {QStringLiteral("ann@example"), true},      {QStringLiteral("ann example.com"), true},
      {QStringLiteral(" ann@example.com"), true},  // checked as typed, untrimmed
  };
  for (const auto& [text, warns] : cases) {
    SCOPED_TRACE(text.toStdString());
    type(email(), text);
    EXPECT_EQ(shows("loginEmailWarning"), warns);
  }
  // An emptied field counts as invalid.
  type(email(), QStringLiteral("a"));
  // Backspace empties the field with a keystroke, so the view hears the change to empty.
  QTest::keyClick(email(), Qt::Key_Backspace);
  EXPECT_TRUE(shows("loginEmailWarning"));

  type(email(), QStringLiteral("not-an-address"));
  type(password(), QStringLiteral("123456"));
  tap("loginButton");
  ASSERT_TRUE(waitLoginDone(1));
  // The invalid address is still sent as the account, which is value(1).
  EXPECT_EQ(lastLogin().value(1).second, QStringLiteral("not-an-address"));
}

TEST_F(LoginTest, FieldsTakeAtMostThirtyCharactersAndTheEyeShowsThePassword) {
  // 35 characters are typed and only the first 30 are kept.
  type(email(), QString(35, QLatin1Char('a')));
  EXPECT_EQ(email()->text().size(), 30);
  type(password(), QStringLiteral("123456"));
  EXPECT_EQ(password()->echoMode(), QLineEdit::Password);
  // The eye toggles the echo mode and the bloc's isPasswordHidden together.
  tap("loginPasswordEye");
  EXPECT_EQ(password()->echoMode(), QLineEdit::Normal);
  EXPECT_FALSE(page_->bloc()->state()->isPasswordHidden);
  tap("loginPasswordEye");
  EXPECT_EQ(password()->echoMode(), QLineEdit::Password);
}

TEST_F(LoginTest, TheLinksOpenTheServicePagesStampedWithTheTime) {
  QStringList opened;
  // Records the opened URLs in place of opening them; the launcher is reset once both URLs arrive.
  setUrlLauncher([&](const QUrl& url) {
    opened << url.toString();
    return true;
  });
  tap("loginForgetPassword");
  tap("loginRegister");
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 2; }));
  setUrlLauncher(nullptr);
  const QString host = Constants::webHost();
  // Each URL ends in a v= stamp, so only the prefixes are compared.
  EXPECT_TRUE(opened[0].startsWith(host + QStringLiteral("/index.html?scheme=forgetPassword&v=")))
      << opened[0].toStdString();
  EXPECT_TRUE(opened[1].startsWith(host + QStringLiteral("/index.html?v="))) << opened[1].toStdString();
}

TEST_F(LoginTest, OnlyTestServiceBuildsOfferTheTestLoginWithTheBuildsAccount) {
  // The default build has no test-login button.
  EXPECT_EQ(find("loginTestLogin"), nullptr);

  BuildConfig::mutableForTests().testService = true;
  BuildConfig::mutableForTests().testLoginEmail = QStringLiteral(" tester@example.com");
  BuildConfig::mutableForTests().testLoginPassword = QStringLiteral("654321");
  service_.answer(QString::fromLatin1(ApiPath::login), Behaviour::wrong);
  // Replaces the login route so that a new page is built under the changed build config.
  base::launch(replaceWith(QStringLiteral("login")), QStringLiteral("new login page"));
  // page_ is read again on each poll, because the old page is replaced by the new one.
  ASSERT_TRUE(waitUntil([&] {
    page_ = qobject_cast<AccountLoginPage*>(topPage());
    return page_ && find("loginTestLogin");
  }));
  tap("loginTestLogin");
  ASSERT_TRUE(waitLoginDone(1));
  // Sent as set, untrimmed; a refusal is only reported.
  EXPECT_EQ(lastLogin(), (Fields{{"login_type", "1"}, {"account", " tester@example.com"}, {"password", "654321"}}));
  ASSERT_TRUE(waitUntil([&] { return !usageEvents().isEmpty(); }));
  EXPECT_EQ(usageEvents(), QStringList{QStringLiteral("auth|fail-wrong")});
  // A refusal of the test login leaves the password error unset.
  EXPECT_FALSE(page_->bloc()->state()->isPasswordError);
}

}  // namespace
}  // namespace ui_root_test
