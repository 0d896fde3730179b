// Style fusion through the real program: the index screen's generate with the fusion operation opens the
// style-fusion window on the selection, a style is chosen in its strip, the fusion runs on the WebUI
// with its ControlNet units, the result is placed into the document and kept as a fusion record.
#include <gtest/gtest.h>

#include <QFile>

#include "tests/e2e/designer_session.h"
#include "tests/e2e/placement.h"

namespace {
using e2e::kWaitMs;

TEST(ArtMergeE2e, FuseTheSelectionWithAStyleInsertItAndFindItInTheRecords) {
  e2e::DesignerSession session;
  ASSERT_TRUE(session.start()) << session.why().toStdString();
  ASSERT_TRUE(session.chooseOperation(QStringLiteral("风格融合"))) << session.why().toStdString();
  ASSERT_TRUE(session.generate()) << session.why().toStdString();

  // The index screen hands the selection to the style-fusion window.
  ui_driver::UiDriverClient window;
  ASSERT_TRUE(session.connectToolWindow(40, window)) << session.why().toStdString();
  ASSERT_TRUE(window.waitFor(QStringLiteral("artMergeSourcePicture"), kWaitMs).ok) << session.why().toStdString();
  e2e::LumetraProcess& lumetra = session.lumetra();
  EXPECT_TRUE(lumetra.waitForLine("received \"disable_main_control\" from window 40")) << session.why().toStdString();

  // A style from the strip, then the panel's generate button.
  ASSERT_TRUE(window.waitFor(QStringLiteral("styleTile0"), kWaitMs).ok) << window.list().value.toStdString();
  ASSERT_TRUE(session.tap(window, QStringLiteral("styleTile0"))) << session.why().toStdString();
  ASSERT_TRUE(window.waitFor(QStringLiteral("generateAIButton"), kWaitMs).ok) << window.list().value.toStdString();
  ASSERT_TRUE(session.tap(window, QStringLiteral("generateAIButton"))) << session.why().toStdString();

  // The fused picture is shown; the pointer over it offers the insert.
  const bool shown = window.waitFor(QStringLiteral("artMergeResultLayer"), kWaitMs).ok;
  if (!shown) window.grab(QStringLiteral("artMergeBody"), session.path(QStringLiteral("window.png")));
  ASSERT_TRUE(shown) << window.list().value.toStdString() << session.why().toStdString();
  ASSERT_TRUE(session.tap(window, QStringLiteral("artMergeResultLayer"))) << session.why().toStdString();
  ASSERT_TRUE(window.waitFor(QStringLiteral("artMergeInsert"), kWaitMs).ok) << window.list().value.toStdString();
  ASSERT_TRUE(session.tap(window, QStringLiteral("artMergeInsert"))) << session.why().toStdString();
  EXPECT_TRUE(session.plugin().waitForLine("pushImage placed at")) << session.why().toStdString();
  // The fused picture goes back over the selection's cut it was made from.
  const QList<QRect> placed = session.placements();
  e2e::printPlacements({{QStringLiteral("style fusion"), QStringLiteral("default"), QStringLiteral("-"),
                         e2e::kSelectionCut, placed.isEmpty() ? std::nullopt : std::optional(placed.first())}});
  ASSERT_EQ(placed.size(), 1) << session.why().toStdString();
  EXPECT_TRUE(e2e::edgesNear(placed.first(), e2e::kSelectionCut)) << e2e::rectText(placed.first()).toStdString();
  if (session.generationRequests()) {
    // The index screen only handed the selection over: the window's fusion is the one request.
    e2e::pollUntil([&] { return *session.generationRequests() >= 1; });
    EXPECT_EQ(session.generationRequests(), 1) << session.why().toStdString();
    // Two ControlNet units: the style picked in the strip, and the selection's content.
    const std::vector<e2e::WebUiRequest> fusions = e2e::generationsSince(*session.webUiRequests(), 0);
    ASSERT_EQ(fusions.size(), 1u);
    EXPECT_EQ(fusions[0].path, "/sdapi/v1/txt2img");
    const Json& body = fusions[0].body;
    ASSERT_TRUE(body.is_object() && body.contains("alwayson_scripts")) << "no JSON body";
    const Json units = body["alwayson_scripts"].value("controlnet", Json::object()).value("args", Json::array());
    ASSERT_EQ(units.size(), 2u) << body["alwayson_scripts"].dump();
    EXPECT_EQ(units[0].value("module", ""), "ip-adapter_clip_sd15");
    EXPECT_FALSE(e2e::pictureSize(units[0].value("input_image", Json())).isEmpty()) << "the style's picture";
    EXPECT_EQ(e2e::pictureSize(units[1].value("input_image", Json())), e2e::kSelectionCut.size());
  }

  // The fusion is a record in the style-fusion history, listed in the panel's record tab.
  QFile history(session.usrPath() + QStringLiteral("/mix_history.json"));
  ASSERT_TRUE(history.open(QIODevice::ReadOnly));
  const Json records = Json::parse(history.readAll().toStdString(), nullptr, false);
  ASSERT_TRUE(records.is_object() && records.contains("list")) << records.dump();
  ASSERT_EQ(records["list"].size(), 1u);
  EXPECT_EQ(records["list"][0]["params"]["type"], "art_fusion");
  ASSERT_TRUE(session.tap(window, QStringLiteral("aiWinTab1"))) << session.why().toStdString();
  EXPECT_TRUE(window.waitFor(QStringLiteral("recordTile0"), kWaitMs).ok) << window.list().value.toStdString();

  // Another window adds thirteen records: the strip shows them at its next draw (the pointer entering
  // a record draws it), more than it has room for, and its right arrow, pressed through the window,
  // takes the designer to the older ones.
  Json more = records;
  for (int i = 0; i < 13; ++i) {
    Json record = records["list"][0];
    record["pid"] = "other-window-" + std::to_string(i);
    more["list"].push_back(record);
  }
  history.close();
  QFile written(history.fileName());
  ASSERT_TRUE(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
  written.write(QByteArray::fromStdString(more.dump()));
  written.close();
  ASSERT_TRUE(session.tap(window, QStringLiteral("recordTile0"))) << session.why().toStdString();
  ASSERT_TRUE(window.waitFor(QStringLiteral("recordTile13"), kWaitMs).ok) << window.list().value.toStdString();
  const QString before = window.property(QStringLiteral("recordTiles"), QStringLiteral("x")).value;
  ASSERT_TRUE(session.tap(window, QStringLiteral("arrowRight"))) << session.why().toStdString();
  EXPECT_TRUE(e2e::pollUntil([&] {
    return window.property(QStringLiteral("recordTiles"), QStringLiteral("x")).value.toInt() < before.toInt();
  })) << "the strip stayed at x "
      << before.toStdString();
}

}  // namespace
