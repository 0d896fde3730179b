/*
 * Tests the language and share dialogs. SwitchLangDialog marks one row per language, and only
 * confirm applies the choice through I18N, stores it under "lang" in SP preferences and sends
 * "change_lang" to each open tool window through the registered MultiWindowService. HubRecorder
 * stands in for that service and records the calls. ShareDialog shows a read-only invite text
 * built from the logged-in account's code and web URL. It copies that text on the button or on a
 * double click and reports each copy once through AliLog to a FakeLogService.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "app/global/build_config.h"
#include "app/l10n/i18n.h"
#include "app/manager/account_manager.h"
#include "app/manager/ali_log.h"
#include "app/multi_window/multi_window_service.h"
#include "app/widgets/dialogs/share_lang_dialogs.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/preferences_file.h"
#include "foundation/storage_wrapper/sp.h"
#include "testing/fake_log_service/fake_log_service.h"
#include "tests/app/dialogs/dialogs_fixture.h"

using dialogs::ShareDialog;
using dialogs::SwitchLangDialog;

namespace {

// The window's side of the window hub: which tool windows are open and what was sent to them.
class HubRecorder : public multi_window::MultiWindowService {
 public:
  // One recorded invokeMethod call: target window id, method name and JSON arguments.
  struct Sent {
    int to;
    QString method;
    Json arguments;
  };
  // Ids reported as open tool windows; tests set it, and the dialog sees it through isShowing and
  // subWindowIds.
  QList<int> open;
  QList<Sent> sent;

  int windowId() const override { return 0; }
  bool isShowing(int id) const override { return open.contains(id); }
  QList<int> subWindowIds() const override { return open; }
  void invokeMethod(int to, const QString& method, const Json& arguments) override {
    sent.append({to, method, arguments});
  }
  void setMethodHandler(multi_window::MethodHandler) override {}
  // Opening a window always reports failed; only the windows listed in open take part.
  multi_window::OpenResult openWindow(int, const QString&, const std::vector<multi_window::WindowOperation>&) override {
    return multi_window::OpenResult::failed;
  }
  std::shared_ptr<multi_window::WindowController> windowController(int) override { return nullptr; }
  void attachWindow(QWidget*) override {}
};

class ShareLangDialogsTest : public DialogsTest {
 protected:
  // Removing the preferences file before SP::init gives each test an empty store, so storedLang
  // starts empty. The SP factory and the shared HubRecorder are then registered so dialogs find
  // them through services_factory.
  void SetUp() override {
    DialogsTest::SetUp();
    QFile::remove(storage_wrapper::PreferencesFile::defaultPath());
    base::runToCompletion(storage_wrapper::SP::init(QStringLiteral("dialogs")));
    services_factory::register_<storage_wrapper::SP>([] { return std::make_shared<storage_wrapper::SP>(); });
    services_factory::registerInstance<multi_window::MultiWindowService>(hub);
  }

  // A missing "lang" key reads as an empty string.
  QString storedLang() {
    return services_factory::of<storage_wrapper::SP>().get<QString>(QStringLiteral("lang")).value_or(QString());
  }

  std::shared_ptr<HubRecorder> hub = std::make_shared<HubRecorder>();
};

}  // namespace

// With windows 20 and 40 open, confirm must send one change_lang to each, in the order
// subWindowIds lists them. Each message carries that window's own windowId and the code "zh_CN".
TEST_F(ShareLangDialogsTest, ConfirmAppliesAndStoresTheLanguageClosesAndTellsEachToolWindow) {
  hub->open = {20, 40};
  UIX::of().showDialog(new SwitchLangDialog(Lang::en_US));
  auto* dialog = topDialog<SwitchLangDialog>();
  EXPECT_TRUE(dialog->isMarked(Lang::en_US));
  EXPECT_FALSE(dialog->isMarked(Lang::zh_CN));
  click(dialog->row(Lang::zh_CN));
  EXPECT_TRUE(dialog->isMarked(Lang::zh_CN));
  EXPECT_FALSE(dialog->isMarked(Lang::en_US));

  click(dialog->confirmButton());
  // The messages arrive after the click returns, so the test waits until both are recorded.
  ASSERT_TRUE(base::processEventsUntil([&] { return hub->sent.size() == 2; }));
  EXPECT_EQ(I18N::currentLang(), Lang::zh_CN);
  EXPECT_EQ(storedLang(), "zh_CN");
  EXPECT_EQ(overlay->dialogCount(), 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(hub->sent[i].to, hub->open[i]);
    EXPECT_EQ(hub->sent[i].method, "change_lang");
    EXPECT_EQ(hub->sent[i].arguments, (Json{{"windowId", hub->open[i]}, {"lang", "zh_CN"}}));
  }
}

// Marking a row changes nothing by itself: the close icon discards it, leaving the language,
// storage and hub untouched.
TEST_F(ShareLangDialogsTest, ClosingWithTheIconKeepsTheLanguageAndStoresNothing) {
  hub->open = {20};
  UIX::of().showDialog(new SwitchLangDialog(Lang::en_US));
  auto* dialog = topDialog<SwitchLangDialog>();
  click(dialog->row(Lang::zh_CN));
  click(dialog->findChild<QWidget*>("closeIcon"));
  EXPECT_EQ(overlay->dialogCount(), 0);
  EXPECT_EQ(I18N::currentLang(), Lang::en_US);
  EXPECT_TRUE(storedLang().isEmpty());
  EXPECT_TRUE(hub->sent.isEmpty());
}

// For zh_HK neither the zh_CN row nor the en_US row is marked.
TEST_F(ShareLangDialogsTest, TraditionalChineseMarksNoRow) {
  UIX::of().showDialog(new SwitchLangDialog(Lang::zh_HK));
  auto* dialog = topDialog<SwitchLangDialog>();
  EXPECT_FALSE(dialog->isMarked(Lang::zh_CN));
  EXPECT_FALSE(dialog->isMarked(Lang::en_US));
}

// The invite text is the formatted invitation_desc followed by web_url + "/index.html?sfrom=" +
// code. Typing and backspace must leave it as it was. A copy by button and a copy by double click
// must each add exactly one "share_code" event with the code. BuildConfig is saved before
// pointBuildConfigHere redirects it to the fake service and is restored at the end.
TEST_F(ShareLangDialogsTest, TheShareTextCannotBeEditedAndEachCopyIsReportedOnce) {
  fake_log_service::FakeLogService logService;
  logService.start();
  const BuildConfig saved = BuildConfig::get();
  logService.pointBuildConfigHere();
  auto account = std::make_shared<AccountManager>();
  services_factory::registerInstance<AccountManager>(account);
  LoginEntity login;
  login.userInfo.code = QStringLiteral("K7Q2");
  login.baseInfo.web_url = QStringLiteral("https://web.example");
  account->setLoginData(login);
  auto log = std::make_shared<AliLog>();
  services_factory::registerInstance<AliLog>(log);

  UIX::of().showDialog(new ShareDialog);
  auto* dialog = topDialog<ShareDialog>();
  const QString expected =
      I18N::textFormat(l10n::LangKey::invitation_desc, "K7Q2") + "https://web.example/index.html?sfrom=K7Q2";
  EXPECT_EQ(dialog->linkController()->toPlainText(), expected);
  dialog->linkController()->setFocus();
  QTest::keyClicks(dialog->linkController(), "typed");
  QTest::keyClick(dialog->linkController(), Qt::Key_Backspace);
  EXPECT_EQ(dialog->linkController()->toPlainText(), expected);

  // The events as "e|ev", once a probe sent after the copy has arrived: whatever the copy sent was
  // on its way before the probe.
  const auto eventsUpTo = [&](const QString& probe) {
    log->Send(probe);
    const auto eventNames = [&] {
      QStringList names;
      for (const auto& event : logService.events()) names << event.value("e") + "|" + event.value("ev");
      return names;
    };
    // Waits up to 10 s for the probe to be received.
    EXPECT_TRUE(base::processEventsUntil([&] { return eventNames().contains(probe + "|"); }, 10000));
    return eventNames();
  };

  click(dialog->copyButton());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
  EXPECT_EQ(visibleToast(), I18N::text(l10n::LangKey::copy_succ));
  EXPECT_EQ(eventsUpTo("probe1"), (QStringList{"share_code|K7Q2", "probe1|"}));
  // Clearing first proves the double click copied the text anew, not that the earlier copy
  // remained.
  QGuiApplication::clipboard()->clear();
  QTest::mouseDClick(dialog->linkController()->viewport(), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
  EXPECT_EQ(eventsUpTo("probe2"), (QStringList{"share_code|K7Q2", "probe1|", "share_code|K7Q2", "probe2|"}));
  EXPECT_EQ(overlay->dialogCount(), 1);
  BuildConfig::mutableForTests() = saved;
}
