// Every operation through the real program, at two screen sizes: what the WebUI was asked for, and where
// in the Photoshop document the result went. Index-screen operations put their result back over the
// selection's cut; an outpaint puts it where the designer's frame lies over the picture, however the
// program scales its windows to the screen.
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <QRectF>

#include "tests/e2e/crop_window.h"
#include "tests/e2e/placement.h"

namespace {
using e2e::kSelectionCut;
using e2e::kWaitMs;

// A Chinese prompt with a full-width comma, typed through the driver as an input method commits it. The
// field keeps it as typed; the request carries it with the comma made plain, as the WebUI's prompt
// syntax wants it.
const QString kPrompt = QStringLiteral("一只猫，坐在窗台上");
const QString kSentPrompt = QStringLiteral("一只猫,坐在窗台上");

QString promptOf(const Json& body) {
  return body.contains("prompt") && body["prompt"].is_string()
             ? QString::fromStdString(body["prompt"].get<std::string>())
             : QString();
}

// The ControlNet units of a body, empty when it has none.
Json unitsOf(const Json& body) {
  if (!body.contains("alwayson_scripts") || !body["alwayson_scripts"].is_object()) return Json::array();
  const Json& scripts = body["alwayson_scripts"];
  if (!scripts.contains("controlnet") || !scripts["controlnet"].contains("args")) return Json::array();
  return scripts["controlnet"]["args"];
}

QString moduleOf(const Json& unit) {
  return unit.contains("module") && unit["module"].is_string()
             ? QString::fromStdString(unit["module"].get<std::string>())
             : QString();
}

const QSize kCutSize = kSelectionCut.size();

// An index-screen operation: its menu label, the WebUI path its generation goes to, and what its body
// must carry from the selection and the designer.
struct Operation {
  const char* name;
  QStringList labels;
  const char* path;
  std::function<void(const Json&)> checkBody;
};

const std::vector<Operation>& indexOperations() {
  static const std::vector<Operation> operations{
      {"text to image",
       {QStringLiteral("文生图"), QStringLiteral("Text to image")},
       "/sdapi/v1/txt2img",
       [](const Json& body) {
         EXPECT_TRUE(promptOf(body).contains(kSentPrompt)) << promptOf(body).toStdString();
         EXPECT_EQ(body.value("init_images", Json()), Json::array()) << "no picture of the selection";
         EXPECT_FALSE(body.contains("mask"));
         // The panel's own size: text to image does not follow the selection unless asked to.
         EXPECT_EQ(QSize(body.value("width", 0), body.value("height", 0)), QSize(512, 512));
       }},
      {"image to image",
       {QStringLiteral("图生图"), QStringLiteral("Image to image")},
       "/sdapi/v1/img2img",
       [](const Json& body) {
         EXPECT_TRUE(promptOf(body).contains(kSentPrompt)) << promptOf(body).toStdString();
         ASSERT_EQ(body.value("init_images", Json()).size(), 1u);
         EXPECT_EQ(e2e::pictureSize(body["init_images"][0]), kCutSize) << "the selection's cut";
         EXPECT_TRUE(body.value("mask", Json(1)).is_null()) << "the whole picture, unmasked";
         EXPECT_EQ(QSize(body.value("width", 0), body.value("height", 0)), kCutSize);
       }},
      {"repaint",
       {QStringLiteral("局部重绘"), QStringLiteral("Inpaint")},
       "/sdapi/v1/img2img",
       [](const Json& body) {
         EXPECT_TRUE(promptOf(body).contains(kSentPrompt)) << promptOf(body).toStdString();
         ASSERT_EQ(body.value("init_images", Json()).size(), 1u);
         EXPECT_EQ(e2e::pictureSize(body["init_images"][0]), kCutSize);
         EXPECT_EQ(e2e::pictureSize(body.value("mask", Json())), kCutSize) << "the selection's mask over the cut";
       }},
      {"line-art colouring",
       {QStringLiteral("线稿上色"), QStringLiteral("Line art coloring")},
       "/sdapi/v1/txt2img",
       [](const Json& body) {
         EXPECT_TRUE(promptOf(body).contains(kSentPrompt)) << promptOf(body).toStdString();
         const Json units = unitsOf(body);
         ASSERT_EQ(units.size(), 1u) << body.value("alwayson_scripts", Json()).dump();
         EXPECT_EQ(moduleOf(units[0]), QStringLiteral("canny"));
         EXPECT_EQ(e2e::pictureSize(units[0].value("input_image", Json())), kCutSize) << "the line drawing";
       }},
      {"lossless upscale",
       {QStringLiteral("无损放大"), QStringLiteral("Lossless upscale")},
       "/sdapi/v1/extra-single-image",
       [](const Json& body) {
         EXPECT_EQ(e2e::pictureSize(body.value("image", Json())), kCutSize);
         EXPECT_GT(body.value("upscaling_resize", 0.0), 1.0);
       }},
  };
  return operations;
}

const Operation* indexOperation(const char* name) {
  for (const Operation& op : indexOperations()) {
    if (QLatin1String(op.name) == QLatin1String(name)) return &op;
  }
  return nullptr;
}

class PlacementE2e : public ::testing::Test {
 protected:
  void TearDown() override { e2e::printPlacements(rows); }

  QString screenName() const { return QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()); }

  void start(QSize size) {
    screen = size;
    session = std::make_unique<e2e::DesignerSession>(
        e2e::DesignerSessionOptions{.webUiEngine = true, .webUiArguments = {}, .screen = size});
    ASSERT_TRUE(session->start()) << session->why().toStdString();
    // The scale the program took from the screen, for the table's reader.
    const QByteArray& out = session->lumetra().out();
    const qsizetype at = out.indexOf("屏幕适配 => ");
    if (at >= 0)
      std::printf("screen %s: %s\n", qPrintable(screenName()), out.mid(at, out.indexOf('\n', at) - at).data());
    ui_driver::UiDriverClient& ui = session->ui();
    ASSERT_TRUE(ui.waitFor(QStringLiteral("promptInput"), kWaitMs).ok) << ui.list().value.toStdString();
    const ui_driver::Reply typed = ui.type(QStringLiteral("promptInput"), kPrompt);
    ASSERT_TRUE(typed.ok) << typed.value.toStdString();
    EXPECT_EQ(typed.value, kPrompt);
  }

  std::size_t requestCount() { return session->webUiRequests().value_or(std::vector<e2e::WebUiRequest>()).size(); }

  // The one generation the WebUI received since `from`, checked by `check`; nothing to check on a WebUI
  // of LUMETRA_TEST_WEBUI_URL.
  void expectOneGeneration(std::size_t from, const char* path, const std::function<void(const Json&)>& check) {
    if (!session->webUiRequests()) return;
    // The stand-in reports a request a moment after it answered it.
    e2e::pollUntil([&] { return !e2e::generationsSince(*session->webUiRequests(), from).empty(); }, kWaitMs);
    const std::vector<e2e::WebUiRequest> generations = e2e::generationsSince(*session->webUiRequests(), from);
    ASSERT_EQ(generations.size(), 1u) << session->why().toStdString();
    EXPECT_EQ(generations[0].path, QByteArray(path));
    ASSERT_TRUE(generations[0].body.is_object());
    check(generations[0].body);
  }

  // Waits for the next placement after the first `before`; answers it.
  std::optional<QRect> nextPlacement(int before) {
    if (!e2e::pollUntil([&] { return session->placements().size() > before; })) return std::nullopt;
    return session->placements().value(before);
  }

  void runOnIndexScreen(const Operation& op) {
    SCOPED_TRACE(op.name);
    const std::size_t requestsBefore = requestCount();
    const int placedBefore = int(session->placements().size());
    ASSERT_FALSE(session->chooseOperation(op.labels).isEmpty()) << session->why().toStdString();
    ASSERT_TRUE(session->generate()) << session->why().toStdString();
    const std::optional<QRect> placed = nextPlacement(placedBefore);
    rows.push_back({QString::fromLatin1(op.name), screenName(), QStringLiteral("-"), kSelectionCut, placed});
    ASSERT_TRUE(placed) << session->why().toStdString();
    EXPECT_TRUE(e2e::edgesNear(*placed, kSelectionCut)) << e2e::rectText(*placed).toStdString();
    ASSERT_NO_FATAL_FAILURE(expectOneGeneration(requestsBefore, op.path, op.checkBody));
    // Nothing more is placed than the one result.
    EXPECT_TRUE(session->ui().waitFor(QStringLiteral("generateButton"), kWaitMs).ok);
    EXPECT_EQ(session->placements().size(), placedBefore + 1);
  }

  // The frame and the picture once the editor has settled (a drag re-centres and re-zooms at its end).
  void settledEditor(ui_driver::UiDriverClient& tool, QRectF& frame, QRectF& picture) {
    std::optional<QRectF> lastFrame, lastPicture;
    ASSERT_TRUE(e2e::pollUntil([&] {
      const std::optional<QRectF> f = e2e::frameOf(tool), p = e2e::pictureOf(tool);
      const bool same = f && p && f == lastFrame && p == lastPicture;
      lastFrame = f;
      lastPicture = p;
      return same;
    })) << tool.list().value.toStdString();
    frame = *lastFrame;
    picture = *lastPicture;
  }

  struct Outpainted {
    QRect expected;  // the frame the designer sees, in the document
    QRect placed;
  };

  // Generates in the canvas-extension window with the editor as it is, places the result from the
  // history tab and checks both against the frame the designer sees.
  std::optional<Outpainted> outpaint(ui_driver::UiDriverClient& tool, const QString& frameName) {
    SCOPED_TRACE(frameName.toStdString());
    QRectF frame, picture;
    settledEditor(tool, frame, picture);
    if (::testing::Test::HasFatalFailure()) return std::nullopt;
    const QRect expected = e2e::frameInDocument(frame, picture);
    const std::size_t requestsBefore = requestCount();
    const int placedBefore = int(session->placements().size());

    if (!session->tap(tool, QStringLiteral("generateAIButton"))) {
      ADD_FAILURE() << session->why().toStdString();
      return std::nullopt;
    }
    if (!tool.waitFor(QStringLiteral("cropResult"), kWaitMs).ok || !tool.waitFor(QStringLiteral("insertBtn")).ok ||
        !session->tap(tool, QStringLiteral("insertBtn"))) {
      ADD_FAILURE() << tool.list().value.toStdString() << session->why().toStdString();
      return std::nullopt;
    }
    const std::optional<QRect> placed = nextPlacement(placedBefore);
    rows.push_back({QStringLiteral("outpaint"), screenName(), frameName, expected, placed});
    if (!placed) {
      ADD_FAILURE() << "nothing placed " << session->why().toStdString();
      return std::nullopt;
    }
    EXPECT_TRUE(e2e::edgesNear(*placed, expected)) << "placed " << e2e::rectText(*placed).toStdString()
                                                   << ", the frame lies at " << e2e::rectText(expected).toStdString();

    // The canvas the WebUI extends has the frame's shape, at one of the three working widths.
    expectOneGeneration(requestsBefore, "/sdapi/v1/txt2img", [&](const Json& body) {
      EXPECT_TRUE(promptOf(body).contains(kSentPrompt)) << promptOf(body).toStdString();
      const QSize asked(body.value("width", 0), body.value("height", 0));
      EXPECT_TRUE(asked.width() == 512 || asked.width() == 768 || asked.width() == 1024) << asked.width();
      EXPECT_NEAR(double(asked.height()) / asked.width(), frame.height() / frame.width(), 0.02);
      const Json units = unitsOf(body);
      ASSERT_EQ(units.size(), 2u) << body.value("alwayson_scripts", Json()).dump();
      EXPECT_EQ(moduleOf(units[0]), QStringLiteral("inpaint_only"));
      EXPECT_EQ(e2e::pictureSize(units[0].value("input_image", Json())), asked) << "the canvas";
      EXPECT_EQ(e2e::pictureSize(units[0].value("mask", Json())), asked) << "the canvas's mask";
      EXPECT_EQ(moduleOf(units[1]), QStringLiteral("reference_only"));
    });
    return Outpainted{expected, *placed};
  }

  // The outpaint with the frame as the window offers it, then again with its right edge dragged out.
  void outpaintUntouchedThenDragged() {
    ui_driver::UiDriverClient tool;
    ASSERT_NO_FATAL_FAILURE(e2e::openOutpaint(*session, tool));
    ASSERT_NO_FATAL_FAILURE(e2e::finishGuide(*session, tool));
    const ui_driver::Reply typed = tool.type(QStringLiteral("cropPromptInput"), kPrompt);
    ASSERT_TRUE(typed.ok) << typed.value.toStdString();
    EXPECT_EQ(typed.value, kPrompt);

    const std::optional<Outpainted> untouched = outpaint(tool, QStringLiteral("untouched"));
    ASSERT_TRUE(untouched);
    // The frame a window offers is a tenth of the picture's shorter side larger, around the picture.
    EXPECT_TRUE(e2e::edgesNear(untouched->expected, QRect(52, 2, 607, 607), 3))
        << e2e::rectText(untouched->expected).toStdString();

    // Back to the editor, whose frame is where it was; its right handle dragged further right.
    ASSERT_TRUE(session->tap(tool, QStringLiteral("aiWinTab0"))) << session->why().toStdString();
    ASSERT_TRUE(tool.waitFor(QStringLiteral("cropFrameEditor"), kWaitMs).ok) << tool.list().value.toStdString();
    QRectF frame, picture;
    ASSERT_NO_FATAL_FAILURE(settledEditor(tool, frame, picture));
    const QPointF handle(frame.right(), frame.center().y());
    const ui_driver::Reply dragged =
        tool.drag(QStringLiteral("cropFrameEditor"), handle, handle + QPointF(frame.width() / 5, 0));
    ASSERT_TRUE(dragged.ok) << dragged.value.toStdString();
    ASSERT_EQ(dragged.value, QStringLiteral("cropFrameEditor")) << "the press went to what lay on top";
    ASSERT_TRUE(e2e::pollUntil([&] {
      const std::optional<QRectF> f = e2e::frameOf(tool);
      return f && f->width() * frame.height() > frame.width() * f->height() * 1.05;
    })) << "the frame did not widen";

    const std::optional<Outpainted> widened = outpaint(tool, QStringLiteral("dragged right"));
    ASSERT_TRUE(widened);
    const QRect& before = untouched->placed;
    const QRect& after = widened->placed;
    EXPECT_NEAR(after.x(), before.x(), 2) << "only the right edge moves";
    EXPECT_NEAR(after.y(), before.y(), 2);
    EXPECT_NEAR(after.bottom(), before.bottom(), 2);
    EXPECT_GT(after.right(), before.right() + 50);
  }

  QSize screen;
  std::unique_ptr<e2e::DesignerSession> session;
  std::vector<e2e::PlacementRow> rows;
};

// The five operations of the index screen one after the other, then the outpaint, on a screen smaller
// than the design's.
TEST_F(PlacementE2e, EveryOperationOnASmallScreen) {
  ASSERT_NO_FATAL_FAILURE(start(QSize(1600, 1000)));
  for (const Operation& op : indexOperations()) runOnIndexScreen(op);
  outpaintUntouchedThenDragged();
}

// A larger screen scales every window up; the places stay those of the document.
TEST_F(PlacementE2e, TextToImageAndOutpaintOnALargeScreen) {
  ASSERT_NO_FATAL_FAILURE(start(QSize(2560, 1440)));
  runOnIndexScreen(*indexOperation("text to image"));
  outpaintUntouchedThenDragged();
}

}  // namespace
