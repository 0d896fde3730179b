// The engine connection dialog in the engine list window, over the stand-in WebUI and real files:
// the duplicate-host and host-filter rules, connecting, failing, deleting, and the two mends (the
// dialog edits a copy; a test that ends after its dialog closed closes nothing else).
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLockFile>
#include <QPointer>
#include <QTest>

#include "app/ai_engine/ai_engine_manager.h"
#include "app/event/global_events.h"
#include "app/l10n/i18n.h"
#include "app/tool_windows/engine_list/engine_cards.h"
#include "app/widgets/ai_conn/ai_conn_settings_page.h"
#include "app/widgets/ai_conn/ai_conn_settings_view.h"
#include "app/widgets/ai_conn/engine_widgets.h"
#include "app/widgets/dialogs/common_center_dialog.h"
#include "app/widgets/fonts/font_style.h"
#include "app/widgets/image_loader/tip_title.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/event_wrapper/event_wrapper.h"
#include "tests/app/tool_windows/engine_list/engine_window_fixture.h"

namespace engine_list_test {
namespace {

using ai_engine::AIEngineItemEntity;
using ai_engine::AIEngineManager;

// Fixture for the connection dialog: it records the global connect-state and refresh-list events
// into news_ so each test can check what the engine list window would hear. Dialogs are opened
// directly through UIX with an entity and an isNew flag, except where a test opens the window and
// goes through a card.
class ConnSettingsDialogTest : public EngineWindowTest {
 protected:
  void SetUp() override {
    EngineWindowTest::SetUp();
    // A connect event is recorded as "connected:" plus its flag, which QString::arg formats as 1
    // or 0.
    connected_ = event_wrapper::registerGlobalEvent<AIConnectStateEvent>(
        [this](const AIConnectStateEvent& e) { news_ << QStringLiteral("connected:%1").arg(e.connected); });
    refreshed_ = event_wrapper::registerGlobalEvent<RefreshEngineListEvent>([this](const RefreshEngineListEvent& e) {
      // A refresh event is recorded as "refresh:" plus fromUser as 0 or 1, with "+callback"
      // appended when the event carries a callback; a refresh that is not from the user and has no
      // callback reads "refresh:0".
      news_ << QStringLiteral("refresh:%1%2").arg(e.fromUser).arg(e.callback ? "+callback" : "");
    });
  }
  void TearDown() override {
    // Both lambdas capture this, so the subscriptions are cancelled before the base teardown runs
    // and nothing can reach news_ once the fixture is being torn down.
    connected_.cancel();
    refreshed_.cancel();
    EngineWindowTest::TearDown();
  }

  // The window's engine list as held in memory, read from the file as the engine list window does.
  void loadEngines(const QString& shape) {
    // Writes the list file in the given shape and loads it to completion, so data.list and the
    // file agree before any dialog opens; cases that reload per iteration start from the same list
    // each time.
    writeEngines(shape);
    base::runToCompletion(AIEngineManager::instance().loadFromFile(true));
  }
  // Linear search by id; an id that is not listed yields a default-constructed entity.
  static AIEngineItemEntity entryOf(const QString& id) {
    for (const AIEngineItemEntity& entry : AIEngineManager::instance().data.list)
      if (entry.id == id) return entry;
    return {};
  }

  // The page receives the entity as JSON plus isNew, as a route's arguments. Returning a QPointer
  // lets a test tell when the page has been deleted after its dialog closed.
  QPointer<AiConnSettingsPage> openDialog(const AIEngineItemEntity& entry, bool isNew) {
    Json arguments{{"entity", entry.toJson()}, {"isNew", isNew}};
    auto* page = new AiConnSettingsPage(router_wrapper::RouteSettings{QStringLiteral("dlg"), arguments});
    UIX::of().showDialog(page, false);
    // Waits until the bloc reports INITED, so the fields exist before a test types into them; an
    // EXPECT, so a page that never initialises still comes back and the test fails further on.
    EXPECT_TRUE(until([&] { return page->bloc()->state()->viewStat == bramble::ViewStat::INITED; }));
    return QPointer<AiConnSettingsPage>(page);
  }
  // The list file as it was, no settings file for the entry, and no news for the window.
  void expectNothingStored(const QByteArray& listBefore, const QString& entryId) {
    // Compares the serialised list with the snapshot taken before the attempt, so any write to the
    // list file shows up.
    EXPECT_EQ(QByteArray::fromStdString(readEngines().dump()), listBefore);
    // Each engine's settings are looked for in stable_diffusion_<id>.json under the user
    // directory.
    EXPECT_FALSE(QFile::exists(usrFile(QStringLiteral("stable_diffusion_%1.json").arg(entryId))));
    EXPECT_TRUE(news_.isEmpty());
  }
  static QLineEdit* field(AiConnSettingsPage* page, const char* name) {
    // Returns nullptr when no line edit has that object name; typeInto and pasteInto use the
    // result without checking.
    return page->findChild<QLineEdit*>(QString::fromLatin1(name));
  }
  // Replaces the field's text the way a user does: select all, then type key by key.
  static void typeInto(QLineEdit* input, const QString& text) {
    // Selecting all and pressing Delete goes through the field's own editing, so the bloc hears
    // the emptied text the same way it hears a user's keys.
    input->setFocus();
    input->selectAll();
    QTest::keyClick(input, Qt::Key_Delete);
    // Key by key with the character as the key's text: ideographs have no key code of their own.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, input, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
  static void pasteInto(QLineEdit* input, const QString& text) {
    // The text goes through the clipboard and Ctrl+V, so the field's paste path filters it, not a
    // direct setText.
    QGuiApplication::clipboard()->setText(text);
    input->setFocus();
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
  }
  // The page goes when its dialog closes.
  static bool isOpen(const QPointer<AiConnSettingsPage>& page) { return page && UIX::of().dialogOf(page) != 0; }
  void connectWith(AiConnSettingsPage* page) { tap(page->findChild<QWidget*>(QStringLiteral("connButton"))); }

  // Event records in order of arrival; tests with several cases clear it between them.
  QStringList news_;

 private:
  event_wrapper::Subscription connected_;
  event_wrapper::Subscription refreshed_;
};

// Only the exact host string of a listed entry counts as a duplicate, and only for a new entry: a
// trailing slash and upper case are different strings, and an edited entry is not checked against
// the list.
TEST_F(ConnSettingsDialogTest, ANewEntryWithAHostAlreadyListedIsNotTestedButOtherSpellingsAre) {
  struct Case {
    const char* what;
    QString host;
    bool isNew;
    bool duplicate;
  };
  const QString listed = webui_.baseUrl();
  for (const Case& c : {
           Case{"the exact host", listed, true, true},
           Case{"a trailing slash", listed + "/", true, false},
           Case{"other letter case", listed.toUpper(), true, false},
           Case{"an edited entry", listed, false, false},
       }) {
    SCOPED_TRACE(c.what);
    // The list is reloaded for every case, so an entry stored by a successful case does not turn
    // the next case into a duplicate.
    loadEngines(QStringLiteral("a* b:down s"));
    // Counting connection tests before the attempt lets the duplicate case prove that no request
    // went out.
    const int testsBefore = connectionTests();
    AIEngineItemEntity entry = c.isNew ? AIEngineItemEntity::newDefEntity() : entryOf(QStringLiteral("b"));
    QPointer<AiConnSettingsPage> page = openDialog(entry, c.isNew);
    typeInto(field(page, "hostInput"), c.host);
    connectWith(page);
    if (c.duplicate) {
      ASSERT_TRUE(until([&] { return !toast().isEmpty(); }));
      EXPECT_EQ(toast(), AiConnSettingsBloc::kDuplicateHostToast);
      // A short settle gives a wrongly started test time to reach the WebUI before the count is
      // compared.
      settle(100);
      EXPECT_EQ(connectionTests(), testsBefore) << "nothing is tested";
      EXPECT_TRUE(usage().isEmpty()) << "nothing is logged";
      EXPECT_TRUE(isOpen(page));
      EXPECT_EQ(enginesShape(), QStringLiteral("a* b s"));
      // A duplicate leaves the dialog open, so the case closes it before the next one opens
      // another.
      ASSERT_TRUE(UIX::of().closeDialogOf(page));
    } else {
      ASSERT_TRUE(until([&] { return !isOpen(page); })) << "the test succeeded and the dialog closed";
      EXPECT_EQ(connectionTests(), testsBefore + 1);
      EXPECT_EQ(toast(), I18N::text(l10n::LangKey::tip_conn_suc));
      // A connected edited entry stays where it was and becomes current; a new one goes first.
      EXPECT_EQ(enginesShape(), c.isNew ? entry.id + QStringLiteral("* a b s") : QStringLiteral("a b* s"));
    }
    // The toast, the logged usage and pending events are cleared so the next case checks only its
    // own.
    toastGone();
    provider_->aliLogs.clear();
    settle();
  }
}

TEST_F(ConnSettingsDialogTest, TheHostFieldDropsCjkIdeographsTypedOrPastedAndStoresTheTrimmedHost) {
  loadEngines(QStringLiteral("s*"));
  QPointer<AiConnSettingsPage> page = openDialog(AIEngineItemEntity::newDefEntity(), true);
  QLineEdit* host = field(page, "hostInput");
  struct Case {
    const char* what;
    bool paste;
    QString input;
    QString shown;
  };
  for (const Case& c : {
           Case{"typed ideographs", false, QStringLiteral("http://主机127.0.0.1:7860"), "http://127.0.0.1:7860"},
           Case{"pasted ideographs", true, QStringLiteral("http://例子.本地:7860"), "http://.:7860"},
           Case{"the range's ends", false, QString::fromUtf16(u"a\u4E00b\u9FA5c"), "abc"},
           // Characters outside U+4E00..U+9FA5 pass, CJK or not.
           Case{"other CJK ranges", true, QString::fromUtf16(u"\u3400\u9FA6\uD55C\u3042"),
                QString::fromUtf16(u"\u3400\u9FA6\uD55C\u3042")},
           Case{"surrounding blanks", false, QStringLiteral("  http://h:1  "), "  http://h:1  "},
       }) {
    SCOPED_TRACE(c.what);
    host->clear();
    // QLineEdit::clear emits textChanged but not textEdited, so the bloc is told of the empty host
    // directly to reset its state between cases.
    page->bloc()->onHostEdited(QString());
    if (c.paste) {
      pasteInto(host, c.input);
    } else {
      typeInto(host, c.input);
    }
    EXPECT_EQ(host->text(), c.shown);
    EXPECT_EQ(page->bloc()->state()->hostText->text(), c.shown);
    EXPECT_EQ(page->bloc()->state()->entityHost(), c.shown.trimmed()) << "the copy's host is trimmed";
  }
  settle();
  // Typing alone leaves the stored list as it was.
  EXPECT_EQ(enginesShape(), QStringLiteral("s*")) << "typing writes nothing";
}

// 45 characters are typed into the nickname field: a WebUI entry keeps 40, the trial engine keeps
// 20, both in the field and in the entity's nickname.
TEST_F(ConnSettingsDialogTest, TheNicknameTakesFortyCharactersForAWebUiAndTwentyForTheServer) {
  loadEngines(QStringLiteral("s* a"));
  const QString longName(45, QLatin1Char('n'));
  struct Case {
    AIEngineItemEntity entry;
    int kept;
  };
  for (const Case& c : {Case{entryOf("a"), 40}, Case{entryOf(ai_engine::AIEngineItemEntity::kTrialEngineId), 20}}) {
    SCOPED_TRACE(c.entry.engine.toStdString());
    QPointer<AiConnSettingsPage> page = openDialog(c.entry, false);
    QLineEdit* name = field(page, "nameInput");
    ASSERT_NE(name, nullptr);
    typeInto(name, longName);
    EXPECT_EQ(name->text().size(), c.kept);
    EXPECT_EQ(page->bloc()->state()->entity->nickname, QString(c.kept, QLatin1Char('n')));
    // Each case closes its dialog and settles, so the next one opens over an empty overlay.
    UIX::of().closeDialogOf(page);
    settle();
  }
}

// A new entry connected with the WebUI's host plus a trailing slash, which avoids the duplicate
// rule.
TEST_F(ConnSettingsDialogTest, ASuccessfulTestStoresTheEntryAndItsSettingsAndTellsTheWindow) {
  loadEngines(QStringLiteral("a* s"));
  const AIEngineItemEntity entry = AIEngineItemEntity::newDefEntity();
  QPointer<AiConnSettingsPage> page = openDialog(entry, true);
  // The prefilled display name is left as it is: no nickname is stored.
  EXPECT_EQ(field(page, "nameInput")->text(), I18N::text(l10n::LangKey::engine_sd));
  // A new entry has no delete button.
  EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("deleteButton")), nullptr);
  typeInto(field(page, "hostInput"), webui_.baseUrl() + "/");
  connectWith(page);
  ASSERT_TRUE(until([&] { return !isOpen(page); }));
  ASSERT_TRUE(waitUsage(1));
  EXPECT_EQ(usage(), QStringList{"connection success-ok"});
  EXPECT_EQ(toast(), I18N::text(l10n::LangKey::tip_conn_suc));
  EXPECT_EQ(enginesShape(), entry.id + QStringLiteral("* a s"));
  // The new entry is first in the stored list, so its host and name are read from index 0.
  const Json stored = readEngines()["list"][0];
  EXPECT_EQ(stored["stableDiffusionCfg"]["host"], webui_.baseUrl().toStdString() + "/");
  EXPECT_TRUE(stored["name"].is_null()) << stored.dump();
  QFile settings(usrFile(QStringLiteral("stable_diffusion_%1.json").arg(entry.id)));
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly)) << "the engine's settings file is written";
  EXPECT_TRUE(settings.readAll().contains(webui_.baseUrl().toUtf8()));
  // The events can arrive after the dialog has closed, so the test waits for both before comparing
  // their order.
  ASSERT_TRUE(until([&] { return news_.size() >= 2; }));
  EXPECT_EQ(news_, (QStringList{"connected:1", "refresh:0"}));
}

// Four hosts that cannot connect: one that is down, an empty one, one with no scheme, and one with
// an ftp scheme.
TEST_F(ConnSettingsDialogTest, AFailedTestStoresNothingAndKeepsTheDialogForAnotherTry) {
  loadEngines(QStringLiteral("a* s"));
  // One snapshot serves every case, so no failed attempt may write to the list file.
  const QByteArray before = QByteArray::fromStdString(readEngines().dump());
  for (const QString& host : {downHost(), QString(), QStringLiteral("127.0.0.1:7860"), QStringLiteral("ftp://h:1")}) {
    SCOPED_TRACE(host.toStdString());
    provider_->aliLogs.clear();
    const AIEngineItemEntity entry = AIEngineItemEntity::newDefEntity();
    QPointer<AiConnSettingsPage> page = openDialog(entry, true);
    typeInto(field(page, "hostInput"), host);
    connectWith(page);
    ASSERT_TRUE(waitUsage(1));
    EXPECT_TRUE(usage().front().startsWith("connection fail-")) << usage().front().toStdString();
    EXPECT_EQ(toast(), I18N::text(l10n::LangKey::tip_conn_error));
    // Waits for the attempt to end before checking that the dialog is still open, so the check is
    // not made mid-attempt.
    ASSERT_TRUE(until([&] { return !page->bloc()->state()->isConnecting; }));
    EXPECT_TRUE(isOpen(page));
    EXPECT_EQ(field(page, "hostInput")->text(), host) << "what the user typed stays";
    expectNothingStored(before, entry.id);
    UIX::of().closeDialogOf(page);
    toastGone();
    settle();
  }
}

// Goes through the real window: the dialog is opened by the card's edit button, not by openDialog.
TEST_F(ConnSettingsDialogTest, AnEditedHostReachesNeitherTheCardNorTheFileWithoutASuccessfulTest) {
  writeEngines(QStringLiteral("s* a"));
  openWindow();
  auto* cardA = qobject_cast<engine_list::StableDiffusionItemView*>(card("a"));
  ASSERT_NE(cardA, nullptr);
  const QString shownHost = cardA->hostView()->text();
  tap(cardA->findChild<QWidget*>(QStringLiteral("engineEditButton")));
  auto* page = qobject_cast<AiConnSettingsPage*>(overlay_->topDialogView());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(until([&] { return page->bloc()->state()->viewStat == bramble::ViewStat::INITED; }));
  typeInto(field(page, "hostInput"), downHost());
  typeInto(field(page, "nameInput"), QStringLiteral("renamed"));
  settle();
  // The in-memory entry keeps the WebUI's host while its dialog holds a different one: the dialog
  // edits a copy.
  EXPECT_EQ(entryOf("a").stableDiffusionCfg->host, webui_.baseUrl()) << "the list's own entry is untouched";
  EXPECT_EQ(static_cast<engine_list::StableDiffusionItemView*>(card("a"))->hostView()->text(), shownHost);
  // Closed without a test; a later tap on the card stores the card's entry as it was.
  ASSERT_TRUE(UIX::of().closeDialogOf(page));
  settle();
  // A tap on the card switches to it, logged with the original host; a becomes current, and the
  // second stored entry, a, keeps its old host and no name.
  tap(card("a"));
  ASSERT_TRUE(waitUsage(1));
  EXPECT_EQ(usage(), QStringList{"switch_connection succeed-host-" + webui_.baseUrl()});
  EXPECT_EQ(enginesShape(), QStringLiteral("s a*"));
  const Json stored = readEngines()["list"][1];
  EXPECT_EQ(stored["stableDiffusionCfg"]["host"], webui_.baseUrl().toStdString());
  EXPECT_TRUE(stored["name"].is_null()) << stored.dump();
  QFile settingsA(usrFile(QStringLiteral("stable_diffusion_a.json")));
  // The settings file may not exist; when it does, the down host must not be in it.
  if (settingsA.open(QIODevice::ReadOnly)) EXPECT_FALSE(settingsA.readAll().contains(downHost().toUtf8()));
}

TEST_F(ConnSettingsDialogTest, AHostTypedDuringATestIsNotStoredByItsSuccessButTestedByTheNextTry) {
  loadEngines(QStringLiteral("a* s"));
  // Delaying the models request by 600 ms keeps the attempt running long enough to retype the host
  // during it.
  webui_.setFault(QStringLiteral("/sdapi/v1/sd-models"), fake_sd_webui::Fault::Delay, 600);
  const QString reachable = webui_.baseUrl() + "/";

  // A test that succeeds stores the host it tested, whatever the field shows by then.
  const AIEngineItemEntity entry = AIEngineItemEntity::newDefEntity();
  QPointer<AiConnSettingsPage> page = openDialog(entry, true);
  typeInto(field(page, "hostInput"), reachable);
  connectWith(page);
  ASSERT_TRUE(until([&] { return page->bloc()->state()->isConnecting; }));
  // Typed only once the attempt is running; the stored host is still the one with the trailing
  // slash.
  typeInto(field(page, "hostInput"), downHost());
  ASSERT_TRUE(until([&] { return !isOpen(page); }));
  ASSERT_TRUE(waitUsage(1));
  EXPECT_EQ(usage(), QStringList{"connection success-ok"});
  ASSERT_EQ(enginesShape(), entry.id + QStringLiteral("* a s"));
  EXPECT_EQ(readEngines()["list"][0]["stableDiffusionCfg"]["host"], reachable.toStdString());
  QFile settings(usrFile(QStringLiteral("stable_diffusion_%1.json").arg(entry.id)));
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  EXPECT_FALSE(settings.readAll().contains(downHost().toUtf8()));
  toastGone();
  provider_->aliLogs.clear();

  // A test that fails (the WebUI does not answer in time) leaves what was typed meanwhile for the next try.
  webui_.setFault(QStringLiteral("/sdapi/v1/sd-models"), fake_sd_webui::Fault::Stall);
  const AIEngineItemEntity other = AIEngineItemEntity::newDefEntity();
  page = openDialog(other, true);
  typeInto(field(page, "hostInput"), webui_.baseUrl() + "/stalling");
  connectWith(page);
  ASSERT_TRUE(until([&] { return page->bloc()->state()->isConnecting; }));
  // Upper case keeps the retyped host clear of the duplicate rule; the retry after the fault is
  // lifted tests and stores this text.
  typeInto(field(page, "hostInput"), webui_.baseUrl().toUpper());
  ASSERT_TRUE(until([&] { return !page->bloc()->state()->isConnecting; }));
  ASSERT_TRUE(waitUsage(1));
  EXPECT_TRUE(usage().front().startsWith("connection fail-")) << usage().front().toStdString();
  EXPECT_TRUE(isOpen(page));
  webui_.setFault(QStringLiteral("/sdapi/v1/sd-models"), fake_sd_webui::Fault::None);
  connectWith(page);
  ASSERT_TRUE(until([&] { return !isOpen(page); }));
  EXPECT_EQ(readEngines()["list"][0]["id"], other.id.toStdString());
  EXPECT_EQ(readEngines()["list"][0]["stableDiffusionCfg"]["host"], webui_.baseUrl().toUpper().toStdString());
}

// The first dialog is closed while its test runs and a second is opened; the late success must
// still store the first entry without closing the second dialog.
TEST_F(ConnSettingsDialogTest, ATestEndingAfterItsDialogClosedStoresTheEngineAndClosesNoOtherDialog) {
  loadEngines(QStringLiteral("a* s"));
  webui_.setFault(QStringLiteral("/sdapi/v1/sd-models"), fake_sd_webui::Fault::Delay, 600);
  const AIEngineItemEntity entry = AIEngineItemEntity::newDefEntity();
  QPointer<AiConnSettingsPage> first = openDialog(entry, true);
  // Not the listed entry's host to the letter, so no duplicate.
  typeInto(field(first, "hostInput"), webui_.baseUrl() + "/");
  connectWith(first);
  ASSERT_TRUE(until([&] { return first->bloc()->state()->isConnecting; }));
  ASSERT_TRUE(UIX::of().closeDialogOf(first));
  QPointer<AiConnSettingsPage> second = openDialog(AIEngineItemEntity::newDefEntity(), true);
  // The second dialog's id is kept now, so the check after the first test's success is made on
  // that exact dialog.
  const DialogId secondId = UIX::of().dialogOf(second);

  ASSERT_TRUE(waitUsage(1));
  ASSERT_TRUE(until([&] { return enginesShape() == entry.id + QStringLiteral("* a s"); }));
  ASSERT_TRUE(until([&] { return news_.size() >= 2; }));
  EXPECT_EQ(toast(), I18N::text(l10n::LangKey::tip_conn_suc));
  EXPECT_TRUE(UIX::of().isDialogOpen(secondId)) << "the dialog opened since stays open";
  EXPECT_TRUE(QFile::exists(usrFile(QStringLiteral("stable_diffusion_%1.json").arg(entry.id))));
}

// Deleting the current a passes the mark to b; deleting b leaves a current; cancelling changes
// nothing. A settings file is written first to show that a confirmed delete removes it.
TEST_F(ConnSettingsDialogTest, DeletingAsksFirstAndMovesTheCurrentMarkOnlyWhenTheCurrentEntryGoes) {
  struct Case {
    const char* deleted;
    bool confirm;
    const char* shapeAfter;
  };
  for (const Case& c : {Case{"a", true, "b* s"}, Case{"b", true, "a* s"}, Case{"a", false, "a* b s"}}) {
    SCOPED_TRACE(std::string(c.deleted) + (c.confirm ? " confirmed" : " cancelled"));
    loadEngines(QStringLiteral("a* b s"));
    const QString settingsFile = usrFile(QStringLiteral("stable_diffusion_%1.json").arg(c.deleted));
    {
      // The inner scope closes the file before the dialog is opened.
      QFile f(settingsFile);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("{}");
    }
    QPointer<AiConnSettingsPage> page = openDialog(entryOf(QString::fromLatin1(c.deleted)), false);
    tap(page->findChild<QWidget*>(QStringLiteral("deleteButton")));
    settle();
    // One dialog on the overlay, and it is the confirmation: the connection dialog closed to make
    // way for it.
    auto* confirm = qobject_cast<dialogs::CommonCenterDialog*>(overlay_->topDialogView());
    ASSERT_NE(confirm, nullptr) << "the connection dialog made way for the confirmation";
    EXPECT_EQ(overlay_->dialogCount(), 1);
    // The right button confirms the deletion and the left one cancels it.
    tap(c.confirm ? confirm->rightButton() : confirm->leftButton());
    if (c.confirm) {
      ASSERT_TRUE(until([&] { return enginesShape() == QString::fromLatin1(c.shapeAfter); }));
      ASSERT_TRUE(until([&] { return !news_.isEmpty(); }));
      EXPECT_EQ(news_, QStringList{"refresh:0"});
      EXPECT_EQ(toast(), I18N::text(l10n::LangKey::delete_suc));
      EXPECT_FALSE(QFile::exists(settingsFile));
    } else {
      // A cancelled case waits a while so that any change would have shown up before the list and
      // file are checked.
      settle(200);
      EXPECT_EQ(enginesShape(), QString::fromLatin1(c.shapeAfter));
      EXPECT_TRUE(QFile::exists(settingsFile));
      EXPECT_TRUE(news_.isEmpty());
    }
    // After either answer the overlay holds no dialog.
    EXPECT_EQ(overlay_->dialogCount(), 0) << "the connection dialog does not come back";
    EXPECT_TRUE(usage().isEmpty()) << "a deletion sends no usage event";
    news_.clear();
    toastGone();
  }
}

// The list cannot be written while the test holds its lock: both a successful connection and a
// confirmed deletion end in the modify_fail toast and leave the file, the settings and the events
// untouched.
TEST_F(ConnSettingsDialogTest, AConnectionOrDeletionTheListCannotTakeSaysSoAndChangesNothing) {
  loadEngines(QStringLiteral("a* s"));
  const QByteArray before = QByteArray::fromStdString(readEngines().dump());
  // A 50 ms lock timeout makes the manager give up quickly, well inside the test's waits.
  AIEngineManager::instance().setLockTimeoutMs(50);
  QLockFile otherWindow(usrFile(QStringLiteral("ai_cfg.json.lock")));
  // tryLock(0) fails at once if the lock is already held, so the test asserts that it owns the
  // lock; QLockFile releases it when otherWindow goes out of scope at the end.
  ASSERT_TRUE(otherWindow.tryLock(0));

  const AIEngineItemEntity entry = AIEngineItemEntity::newDefEntity();
  QPointer<AiConnSettingsPage> page = openDialog(entry, true);
  typeInto(field(page, "hostInput"), webui_.baseUrl() + "/");
  connectWith(page);
  ASSERT_TRUE(until([&] { return toast() == I18N::text(l10n::LangKey::modify_fail); }));
  EXPECT_TRUE(isOpen(page)) << "the dialog stays for another try";
  expectNothingStored(before, entry.id);
  UIX::of().closeDialogOf(page);
  toastGone();
  settle();

  const QString settingsFile = usrFile(QStringLiteral("stable_diffusion_a.json"));
  {
    QFile f(settingsFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{}");
  }
  page = openDialog(entryOf(QStringLiteral("a")), false);
  tap(page->findChild<QWidget*>(QStringLiteral("deleteButton")));
  settle();
  auto* confirm = qobject_cast<dialogs::CommonCenterDialog*>(overlay_->topDialogView());
  ASSERT_NE(confirm, nullptr);
  tap(confirm->rightButton());
  ASSERT_TRUE(until([&] { return toast() == I18N::text(l10n::LangKey::modify_fail); }));
  EXPECT_EQ(QByteArray::fromStdString(readEngines().dump()), before);
  // The deletion failed, so entry a is still listed and its settings file stays.
  EXPECT_TRUE(QFile::exists(settingsFile)) << "a listed engine keeps its settings";
  EXPECT_TRUE(news_.isEmpty());
}

// Switching the language redraws the dialog's titles and button face while the typed host and
// nickname stay in their fields.
TEST_F(ConnSettingsDialogTest, ALanguageChangeRedrawsTheTextsAndKeepsWhatWasTyped) {
  loadEngines(QStringLiteral("a* s"));
  QPointer<AiConnSettingsPage> page = openDialog(entryOf("a"), false);
  typeInto(field(page, "hostInput"), QStringLiteral("http://typed:1"));
  typeInto(field(page, "nameInput"), QStringLiteral("mine"));
  auto titles = [&] {
    QStringList texts;
    for (auto* title : page->findChildren<widgets::TipTitle*>()) texts << title->title()->text();
    return texts;
  };
  EXPECT_EQ(titles().front(), I18N::text(l10n::LangKey::ai_engine));
  // The first title in the starting language is kept, so the wait below ends once the redraw has
  // replaced it.
  const QString zhTitle = titles().front();
  base::runToCompletion(I18N::reloadLang(QStringLiteral("en_US")));
  ASSERT_TRUE(until([&] { return !titles().isEmpty() && titles().front() != zhTitle; }));
  EXPECT_EQ(titles().front(), I18N::text(l10n::LangKey::ai_engine));
  EXPECT_EQ(field(page, "hostInput")->text(), QStringLiteral("http://typed:1"));
  EXPECT_EQ(field(page, "nameInput")->text(), QStringLiteral("mine"));
  // After the switch to en_US the connect button's face reads the English word.
  EXPECT_EQ(page->view()->form()->connFace()->text(), QStringLiteral("Connect"));
}

}  // namespace
}  // namespace engine_list_test
