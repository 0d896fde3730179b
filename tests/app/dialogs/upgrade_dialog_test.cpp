/*
 * Tests the app upgrade dialog and its AppUpgradeFlow against a FakeFileHost. Confirm moves the
 * flow from offer to downloading, and a completed download whose MD5 matches the version's md5
 * moves it to ready with the install button shown. An HTTP error, a digest mismatch or an
 * oversized body returns it to offer with a toast and leaves neither the installer nor its part
 * files behind. Install hands the file to the fixture's RecordingLauncher. The installer_file
 * naming rules and the progress text helper are checked directly.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/l10n/i18n.h"
#include "app/widgets/dialogs/app_upgrade_dialog.h"
#include "app/widgets/dialogs/dialog_kit.h"
#include "app/widgets/dialogs/installer_file.h"
#include "app/widgets/ui_services/uix.h"
#include "foundation/base/async.h"
#include "testing/fake_file_host/fake_file_host.h"
#include "tests/app/dialogs/dialogs_fixture.h"

using dialogs::AppUpgradeDialog;
using dialogs::AppUpgradeFlow;
using fake_http::FakeReply;
using Phase = AppUpgradeFlow::Phase;

namespace {

// Hex MD5 of bytes, used as the expected md5 in version() and to compare saved files.
QString md5Hex(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

class UpgradeDialogTest : public DialogsTest {
 protected:
  // Every download path depends on the temporary folder, so its creation is asserted before the
  // host starts.
  void SetUp() override {
    DialogsTest::SetUp();
    ASSERT_TRUE(downloads.isValid());
    host.start();
  }

  // The offer points at the host's path and carries the digest of bytes; forceUpdate 1 makes it
  // forced, and a forced offer shows no cancel button.
  NewVersionEntity version(const QString& path, const QByteArray& bytes, int forceUpdate = 0) const {
    NewVersionEntity e;
    e.title = QStringLiteral("Lumetra 0.4.0");
    e.infoCode = QStringLiteral("Faster generations");
    e.cancelText = QStringLiteral("Later");
    e.confirmText = QStringLiteral("Update");
    e.completeText = QStringLiteral("Install");
    e.url = host.url(path);
    e.md5 = md5Hex(bytes);
    e.forceUpdate = forceUpdate;
    return e;
  }

  // Downloads go to the temporary folder, and os selects the fallback extension and how install
  // launches the file.
  AppUpgradeDialog* show(const NewVersionEntity& e, OsKind os = OsKind::windows) {
    AppUpgradeFlow::Options options;
    options.downloadFolder = [this] { return downloads.path(); };
    options.os = os;
    AppUpgradeDialog::show(e, options);
    return topDialog<AppUpgradeDialog>();
  }

  // Qt holds back progress reports in a reply's first moments, so the partial body comes a little
  // after the request.
  void stallAfter(const QString& path, qint64 bytes) {
    // The reply sends headers and the first bytes of the installer, then stalls, after a 300 ms
    // delay. With 1000 bytes, a cut after 425 holds the progress at 42.5%.
    host.http().route("GET", path,
                      FakeReply::bytes(installer).cutAfter(bytes, FakeReply::Kind::headThenStall).after(300));
  }

  QString inDownloads(const QString& name) const { return downloads.path() + "/" + name; }
  // The download's part files of `name`: each download writes "<name>.part-<pid>-<n>" of its own.
  QStringList partFilesOf(const QString& name) const {
    // Hidden and System are included so part files are listed whatever attributes they carry.
    return QDir(downloads.path()).entryList({name + ".part*"}, QDir::Files | QDir::Hidden | QDir::System);
  }

  // Polls the flow's phase for up to 10 s.
  static bool waitFor(AppUpgradeDialog* dialog, Phase phase) {
    return base::processEventsUntil([&] { return dialog->flow()->phase() == phase; }, 10000);
  }

  static bool shows(QWidget* w) { return w && w->isVisible(); }

  QTemporaryDir downloads;
  fake_file_host::FakeFileHost host;
  // 1000 bytes, so a cut after n bytes reads as n/10 percent.
  const QByteArray installer = QByteArray(1000, 'i');
};

}  // namespace

// A file already in downloads with the right digest skips the network: the flow goes to ready at
// 100% and the host sees no request. On Windows, install launches it with the single argument "
// start " and false, and the dialog stays open.
TEST_F(UpgradeDialogTest, AVerifiedInstallerAlreadyThereIsReadyAtOnceWithoutARequest) {
  writeFile(inDownloads("setup.exe"), installer);
  auto* dialog = show(version("/pkg/setup.exe", installer));
  click(dialog->confirmButton());
  ASSERT_TRUE(waitFor(dialog, Phase::ready));
  EXPECT_EQ(dialog->progressBar()->text(), "100.0%");
  EXPECT_DOUBLE_EQ(dialog->progressBar()->progress(), 1.0);
  EXPECT_TRUE(shows(dialog->progressBar()));
  EXPECT_FALSE(shows(dialog->info()));
  EXPECT_TRUE(shows(dialog->installButton()));
  EXPECT_FALSE(shows(dialog->confirmButton()));
  QCoreApplication::processEvents();
  EXPECT_TRUE(host.requests().isEmpty());

  click(dialog->installButton());
  ASSERT_TRUE(base::processEventsUntil([&] { return !launcher->calls.isEmpty(); }));
  EXPECT_EQ(launcher->calls, (QList<RecordingLauncher::Call>{{inDownloads("setup.exe"), {" start "}, false}}));
  EXPECT_EQ(overlay->dialogCount(), 1);
}

// While stalled at 425 of 1000 bytes the text reads 42.5% and the install button is visible but
// inert. A second clickDownload sends no second request, and no final file appears.
TEST_F(UpgradeDialogTest, TheProgressShowsOneDecimalAndTheInstallButtonWaits) {
  stallAfter("/pkg/setup.exe", 425);
  auto* dialog = show(version("/pkg/setup.exe", installer));
  click(dialog->confirmButton());
  EXPECT_EQ(dialog->flow()->phase(), Phase::downloading);
  ASSERT_TRUE(base::processEventsUntil([&] { return dialog->progressBar()->text() == "42.5%"; }, 10000))
      << dialog->progressBar()->text().toStdString();
  EXPECT_NEAR(dialog->progressBar()->progress(), 0.425, 1e-9);
  EXPECT_TRUE(shows(dialog->installButton()));
  EXPECT_EQ(dialog->installButton()->objectName(), "installButton");

  // Neither a second confirm nor the waiting install button does anything.
  dialog->flow()->clickDownload();
  click(dialog->installButton());
  QCoreApplication::processEvents();
  EXPECT_EQ(host.requests().size(), 1);
  EXPECT_TRUE(launcher->calls.isEmpty());
  EXPECT_FALSE(QFile::exists(inDownloads("setup.exe")));
}

// On macOS the file is named after the path alone. The request keeps its query and has "?v="
// appended to it, and no part file remains once the digest matches. Install reveals the file with
// /usr/bin/open -R and shows the double-click hint toast.
TEST_F(UpgradeDialogTest, ACompletedDownloadWithTheRightDigestIsReadyAndInstallsOnTheMac) {
  host.addFile("/pkg/Lumetra.dmg", installer);
  auto* dialog = show(version("/pkg/Lumetra.dmg?channel=beta", installer), OsKind::mac);
  click(dialog->confirmButton());
  ASSERT_TRUE(waitFor(dialog, Phase::ready));
  EXPECT_EQ(dialog->progressBar()->text(), "100.0%");
  EXPECT_EQ(host.requests().size(), 1);
  // Named after the path alone, while the request carries the whole address and a "?v=" stamp.
  const QString query = host.requests().first().url.query();
  EXPECT_TRUE(query.startsWith("channel=beta?v=")) << query.toStdString();
  EXPECT_EQ(partFilesOf("Lumetra.dmg"), QStringList());
  EXPECT_EQ(md5Hex([&] {
              QFile f(inDownloads("Lumetra.dmg"));
              f.open(QIODevice::ReadOnly);
              return f.readAll();
            }()),
            md5Hex(installer));

  click(dialog->installButton());
  ASSERT_TRUE(base::processEventsUntil([&] { return !launcher->calls.isEmpty(); }));
  EXPECT_EQ(launcher->calls,
            (QList<RecordingLauncher::Call>{{"/usr/bin/open", {"-R", inDownloads("Lumetra.dmg")}, true}}));
  EXPECT_EQ(visibleToast(), "请双击安装：Lumetra.dmg");
}

// A 500 on a forced offer still returns to offer with the net_error_try3 toast and no files. Once
// the fault is cleared, the same confirm succeeds, for 2 requests in all.
TEST_F(UpgradeDialogTest, AFailedDownloadReturnsToTheOfferWithAToastEvenWhenForced) {
  host.addFile("/pkg/setup.exe", installer);
  host.setFail("/pkg/setup.exe", 500);
  auto* dialog = show(version("/pkg/setup.exe", installer, 1));
  EXPECT_FALSE(shows(dialog->cancelButton()));
  click(dialog->confirmButton());
  ASSERT_TRUE(waitFor(dialog, Phase::offer));
  EXPECT_EQ(visibleToast(), I18N::text(l10n::LangKey::net_error_try3));
  EXPECT_TRUE(shows(dialog->confirmButton()));
  EXPECT_TRUE(shows(dialog->info()));
  EXPECT_FALSE(shows(dialog->progressBar()));
  EXPECT_FALSE(QFile::exists(inDownloads("setup.exe")));
  EXPECT_EQ(partFilesOf("setup.exe"), QStringList());

  // The offer can be taken again, and this time the file comes.
  host.clearFault("/pkg/setup.exe");
  click(dialog->confirmButton());
  ASSERT_TRUE(waitFor(dialog, Phase::ready));
  EXPECT_EQ(host.requests().size(), 2);
}

// The host serves 1000 'x' bytes against the digest of 1000 'i' bytes. The flow returns to offer
// with the now_error toast, removes the file and never launches anything.
TEST_F(UpgradeDialogTest, ADigestMismatchNeverRunsTheFileAndReturnsToTheOffer) {
  host.addFile("/pkg/setup.exe", QByteArray(1000, 'x'));
  auto* dialog = show(version("/pkg/setup.exe", installer));
  click(dialog->confirmButton());
  ASSERT_TRUE(base::processEventsUntil([&] { return host.requests().size() == 1; }));
  ASSERT_TRUE(waitFor(dialog, Phase::offer));
  EXPECT_EQ(visibleToast(), I18N::text(l10n::LangKey::now_error));
  EXPECT_FALSE(QFile::exists(inDownloads("setup.exe")));
  EXPECT_TRUE(launcher->calls.isEmpty());
}

// "NUL" is a Windows device name, so the verified download lands as lumetra_setup.exe.
TEST_F(UpgradeDialogTest, AForcedInstallerNamedLikeAWindowsDeviceLandsUnderTheFixedName) {
  host.addFile("/pkg/NUL.exe", installer);
  auto* dialog = show(version("/pkg/NUL.exe", installer, 1));
  click(dialog->confirmButton());
  ASSERT_TRUE(waitFor(dialog, Phase::ready));
  EXPECT_EQ(dialog->flow()->filePath(), inDownloads("lumetra_setup.exe"));
  EXPECT_EQ(dialogs::installer_file::md5Of(inDownloads("lumetra_setup.exe")), md5Hex(installer));
}

// A same-named file whose digest differs is downloaded again with one request and replaced.
TEST_F(UpgradeDialogTest, AnOlderFileWithAnotherDigestIsDownloadedAgainOverIt) {
  writeFile(inDownloads("setup.exe"), "old build");
  host.addFile("/pkg/setup.exe", installer);
  auto* dialog = show(version("/pkg/setup.exe", installer));
  click(dialog->confirmButton());
  ASSERT_TRUE(waitFor(dialog, Phase::ready));
  EXPECT_EQ(host.requests().size(), 1);
  EXPECT_EQ(dialogs::installer_file::md5Of(inDownloads("setup.exe")), md5Hex(installer));
}

// Cancel mid-download closes the dialog at once. The part file that held the first 300 bytes
// disappears afterwards, with no toast.
TEST_F(UpgradeDialogTest, CancelClosesAndStopsTheDownloadLeavingNoFile) {
  stallAfter("/pkg/setup.exe", 300);
  auto* dialog = show(version("/pkg/setup.exe", installer));
  click(dialog->confirmButton());
  ASSERT_TRUE(base::processEventsUntil([&] { return dialog->flow()->progress() > 0; }, 10000));
  // The bytes so far are in a part file of this download.
  ASSERT_EQ(partFilesOf("setup.exe").size(), 1) << partFilesOf("setup.exe").join(' ').toStdString();
  click(dialog->cancelButton());
  EXPECT_EQ(overlay->dialogCount(), 0);
  ASSERT_TRUE(base::processEventsUntil([&] { return partFilesOf("setup.exe").isEmpty(); }))
      << partFilesOf("setup.exe").join(' ').toStdString();
  EXPECT_FALSE(QFile::exists(inDownloads("setup.exe")));
  EXPECT_TRUE(visibleToast().isEmpty());
}

TEST_F(UpgradeDialogTest, AForcedOfferHasNoCancelAndTheMaskDoesNotCloseIt) {
  auto* dialog = show(version("/pkg/setup.exe", installer, 1));
  EXPECT_FALSE(shows(dialog->cancelButton()));
  // Tapping the mask at (3, 3) must not dismiss a forced offer, while an offer with forceUpdate 0
  // shows its cancel button.
  tapAt({3, 3});
  EXPECT_EQ(overlay->dialogCount(), 1);
  dialog = show(version("/pkg/setup.exe", installer, 0));
  EXPECT_TRUE(shows(dialog->cancelButton()));
}

// The name is the last path segment, split on slashes and backslashes, with the query ignored. The
// fixed name lumetra_setup is used instead, with the OS extension, when that segment is empty or
// ".." or ".". The same holds when it holds a drive colon, a control, tab or Windows-forbidden
// character, or ends in a dot or space. So does a device name (CON, PRN, AUX, NUL, COM1–9, LPT1–9,
// superscript digits included) in any case, with any extension or a trailing space before it.
TEST(InstallerFileTest, TheNameIsTheLastSegmentOrAFixedOne) {
  struct Case {
    const char* url;
    const char* name;
  };
  const std::vector<Case> cases = {
      {"https://h/pkg/setup.exe", "setup.exe"},
      {"https://h/pkg/setup.exe?x=1&y=/z", "setup.exe"},
      {"https://h/pkg/sub\\dir\\setup.exe", "setup.exe"},
      {"https://h/pkg/..\\..\\evil.exe", "evil.exe"},
      {"https://h/pkg/", "lumetra_setup.exe"},
      {"https://h/pkg/..", "lumetra_setup.exe"},
      {"https://h/pkg/.", "lumetra_setup.exe"},
      {"https://h/pkg/a\\..", "lumetra_setup.exe"},
      {"https://h/pkg/C:evil.exe", "lumetra_setup.exe"},
      {"https://h/pkg/setup.exe.", "lumetra_setup.exe"},
      {"https://h/pkg/set\tup.exe", "lumetra_setup.exe"},
      {"", "lumetra_setup.exe"},
      // Characters Windows cannot store in a name.
      {"https://h/pkg/se<tup.exe", "lumetra_setup.exe"},
      {"https://h/pkg/se>tup.exe", "lumetra_setup.exe"},
      {"https://h/pkg/se\"tup.exe", "lumetra_setup.exe"},
      {"https://h/pkg/se|tup.exe", "lumetra_setup.exe"},
      {"https://h/pkg/se*tup.exe", "lumetra_setup.exe"},
      {"https://h/pkg/se?tup.exe?v=2", "lumetra_setup.exe"},
      {"https://h/pkg/setup.exe ", "lumetra_setup.exe"},
      {"https://h/pkg/set\x7fup.exe", "lumetra_setup.exe"},
      // Device names, with any extension and in any case.
      {"https://h/pkg/NUL.exe", "lumetra_setup.exe"},
      {"https://h/pkg/nul", "lumetra_setup.exe"},
      {"https://h/pkg/Con.msi", "lumetra_setup.exe"},
      {"https://h/pkg/PRN.exe", "lumetra_setup.exe"},
      {"https://h/pkg/aux.tar.gz", "lumetra_setup.exe"},
      {"https://h/pkg/COM1.exe", "lumetra_setup.exe"},
      {"https://h/pkg/com9", "lumetra_setup.exe"},
      {"https://h/pkg/LPT1.exe", "lumetra_setup.exe"},
      {"https://h/pkg/lpt9.setup.exe", "lumetra_setup.exe"},
      {"https://h/pkg/NUL .exe", "lumetra_setup.exe"},
      {"https://h/pkg/COM\u00b9.exe", "lumetra_setup.exe"},
      // Names that only start like a device are names like any other.
      {"https://h/pkg/CONSOLE.exe", "CONSOLE.exe"},
      {"https://h/pkg/COM10.exe", "COM10.exe"},
      {"https://h/pkg/LPT.exe", "LPT.exe"},
      {"https://h/pkg/nul_setup.exe", "nul_setup.exe"},
      {"https://h/pkg/setup-1.2.exe", "setup-1.2.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(dialogs::installer_file::nameFromUrl(QString::fromUtf8(c.url), OsKind::windows), c.name);
  }
  EXPECT_EQ(dialogs::installer_file::nameFromUrl("https://h/", OsKind::mac), "lumetra_setup.dmg");
  // The longest name the file systems take, and one more.
  const QString longest = QString(251, u'a') + ".exe";
  EXPECT_EQ(dialogs::installer_file::nameFromUrl("https://h/" + longest, OsKind::windows), longest);
  EXPECT_EQ(dialogs::installer_file::nameFromUrl("https://h/a" + longest, OsKind::windows), "lumetra_setup.exe");
}

// With a known total the text is a percentage with one decimal, so 1/3 gives 33.3%. With total -1
// it is megabytes with one decimal: 3 MiB + 300 KiB ≈ 3.29 MiB gives "3.3 MB".
TEST(InstallerFileTest, ProgressTextHasOneDecimalOrTheMegabytesSoFar) {
  EXPECT_EQ(dialogs::upgradeProgressText(425, 1000), "42.5%");
  EXPECT_EQ(dialogs::upgradeProgressText(1, 3), "33.3%");
  EXPECT_EQ(dialogs::upgradeProgressText(1000, 1000), "100.0%");
  EXPECT_EQ(dialogs::upgradeProgressText(3 * 1024 * 1024 + 300 * 1024, -1), "3.3 MB");
}

TEST_F(UpgradeDialogTest, AnInstallerLargerThanAResultPictureStillArrives) {
  // Past the cap of downloads in general, far inside the installer's own.
  const QByteArray large(33 * 1024 * 1024, 'L');
  host.addFile("/pkg/setup.exe", large);
  auto* dialog = show(version("/pkg/setup.exe", large));
  click(dialog->confirmButton());
  // Waits up to 60 s for the flow to leave downloading, then checks that it reached ready and that
  // the whole size landed.
  ASSERT_TRUE(base::processEventsUntil([&] { return dialog->flow()->phase() != Phase::downloading; }, 60000));
  EXPECT_EQ(dialog->flow()->phase(), Phase::ready);
  EXPECT_EQ(QFileInfo(inDownloads("setup.exe")).size(), large.size());
}

// Each reply goes past kMaxInstallerBytes in its own way, and each must end in offer with the
// network toast and no files. The request count is taken before each case because the host keeps
// counting across cases.
TEST_F(UpgradeDialogTest, AHostSendingMoreThanAnyInstallerReturnsToTheOfferLeavingNoFile) {
  const struct {
    const char* what;
    FakeReply reply;
  } cases[] = {
      // Announces more than the installer bound, sends a little and goes quiet.
      {"lying length",
       FakeReply::bytes(installer)
           .withHeader("Content-Length", QByteArray::number(dialogs::installer_file::kMaxInstallerBytes + 1))
           .cutAfter(installer.size(), FakeReply::Kind::headThenStall)},
      {"endless error page", FakeReply::endless().withStatus(500)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host.http().route("GET", "/pkg/setup.exe", c.reply);
    const qsizetype asked = host.requests().size();
    auto* dialog = show(version("/pkg/setup.exe", installer));
    click(dialog->confirmButton());
    ASSERT_TRUE(base::processEventsUntil([&] { return host.requests().size() == asked + 1; }));
    ASSERT_TRUE(waitFor(dialog, Phase::offer));
    EXPECT_EQ(visibleToast(), I18N::text(l10n::LangKey::net_error_try3));
    EXPECT_FALSE(QFile::exists(inDownloads("setup.exe")));
    EXPECT_EQ(partFilesOf("setup.exe"), QStringList());
    // Closes this dialog so the next case's topDialog finds the new one.
    dialog->close();
  }
}
