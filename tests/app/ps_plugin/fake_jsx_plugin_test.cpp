#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "app/grpc/grpc_channel.h"
#include "app/grpc/jsx_client.h"
#include "foundation/base/async.h"
#include "foundation/base/json.h"
#include "foundation/base/window_scope.h"
#include "foundation/services_wrapper/services_factory.h"
#include "testing/fake_ps_plugin/fake_jsx_plugin.h"
#include "tests/app/ps_plugin/ps_plugin_test_support.h"

namespace ps_plugin_test {
namespace {

using fake_ps_plugin::FakeDocument;
using fake_ps_plugin::FakeJsxPlugin;
using fake_ps_plugin::JsxMode;

const QString kTag = QStringLiteral("time_1700000000123");
const QString kGetConfig = QStringLiteral("RunGetSelectionConfig()");
const QString kGetImage = QStringLiteral("RunGetImage()");
const QString kPushImage = QStringLiteral("RunPushImage()");

Json readJson(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  return Json::parse(file.readAll().toStdString(), nullptr, false);
}

// A window with a JsxClient to the fake plug-in, and a generation's export folder.
class FakeJsxPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(plugin_.start());
    ps_link::RegisterJsxClient(ps_link::NewGrpcChannel(QStringLiteral("127.0.0.1"), plugin_.port()));
    params_ = generationParams(folder(), kTag);
  }

  QString folder() const { return dir_.path() + u'/'; }
  QString file(const QString& name) const { return folder() + name; }

  bool send(const QString& call) {
    const QString script = fillScript(scriptAsset(QStringLiteral("ps.jsx")), params_) + QStringLiteral(" \n ") + call +
                           QStringLiteral(" \n");
    return base::runToCompletion(services_factory::of<ps_link::JsxClient>().docommand(script), kWaitMs);
  }

  Json callback() const { return readJson(file(QStringLiteral("runCallback.json"))); }

  base::WindowScope window_{0};
  QTemporaryDir dir_;
  FakeJsxPlugin plugin_;
  QMap<QString, QString> params_;
};

TEST_F(FakeJsxPluginTest, GetConfigWritesTheConfigurationThenTheCallback) {
  params_[QStringLiteral("extra_data")] = QStringLiteral(R"({"offset": [1.5, -2], "note": "kept"})");
  ASSERT_TRUE(send(kGetConfig));
  EXPECT_EQ(callback().dump(), Json({{"code", 1}, {"msg", ""}, {"callback_tag", kTag.toStdString()}}).dump());
  const Json config = readJson(file(QStringLiteral("config.json")));
  ASSERT_TRUE(config.is_object());
  std::vector<std::string> keys;
  for (const auto& item : config.items()) keys.push_back(item.key());
  const std::vector<std::string> expected = {
      "type",    "sizeType",    "padding",         "zoom",       "bounds",       "doc_size",     "size",
      "size_ai", "size_expend", "size_expend_ori", "size_final", "pos_ui",       "pos_ui_size",  "pos_center",
      "pos_lt",  "pos_rb",      "pos_lt_ai",       "pos_rb_ai",  "pos_lt_final", "pos_rb_final", "extra_data"};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(config["type"], "repaint");
  EXPECT_EQ(config["doc_size"], Json::array({1024, 768}));
  EXPECT_EQ(config["padding"], 20.0);
  // The record carries the command's extra data as the scripts read it.
  EXPECT_EQ(config["extra_data"], Json({{"offset", {1.5, -2}}, {"note", "kept"}}));
  EXPECT_EQ(plugin_.params().back(), params_);
}

TEST_F(FakeJsxPluginTest, GetConfigGeometryFollowsSelectionPaddingAndSize) {
  struct Case {
    const char* name;
    QRect selection;
    QString padding, follow, inputSize;
    Json bounds, sizeAi, lt, rb;
  };
  const Case cases[] = {
      {"padded cut follows the selection",
       QRect(100, 50, 512, 512),
       "20.0",
       "1",
       "[512.0, 512.0]",
       {100, 50, 612, 562},
       {552, 552},
       {80, 30},
       {632, 582}},
      {"fixed size",
       QRect(100, 50, 512, 512),
       "20.0",
       "0",
       "[512.0, 768.0]",
       {100, 50, 612, 562},
       {512, 768},
       {80, 30},
       {632, 582}},
      {"cut clipped at the corner",
       QRect(0, 0, 100, 100),
       "20.0",
       "1",
       "[512.0, 512.0]",
       {0, 0, 100, 100},
       {120, 120},
       {0, 0},
       {120, 120}},
      {"selection partly outside",
       QRect(1000, 700, 100, 100),
       "0.0",
       "1",
       "[512.0, 512.0]",
       {1000, 700, 1024, 768},
       {24, 68},
       {1000, 700},
       {1024, 768}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDocument doc;
    doc.selection = c.selection;
    plugin_.setDocument(doc);
    params_[QStringLiteral("padding")] = c.padding;
    params_[QStringLiteral("is_follow_size")] = c.follow;
    params_[QStringLiteral("input_size")] = c.inputSize;
    ASSERT_TRUE(send(kGetConfig));
    EXPECT_EQ(callback()["code"], 1);
    const Json config = readJson(file(QStringLiteral("config.json")));
    EXPECT_EQ(config["bounds"], c.bounds);
    EXPECT_EQ(config["size_ai"], c.sizeAi);
    EXPECT_EQ(config["pos_lt_final"], c.lt);
    EXPECT_EQ(config["pos_rb_final"], c.rb);
  }
}

TEST_F(FakeJsxPluginTest, GetImageWritesTheCutAndTheSelectionMask) {
  ASSERT_TRUE(send(kGetImage));
  EXPECT_EQ(callback()["code"], 1);
  EXPECT_EQ(callback()["callback_tag"], kTag.toStdString());
  const QImage origin(file(QStringLiteral("ori.png")), "PNG");
  const QImage mask(file(QStringLiteral("mask.jpg")), "JPG");
  EXPECT_EQ(origin.size(), QSize(552, 552));
  ASSERT_EQ(mask.size(), QSize(552, 552));
  EXPECT_GT(qGray(mask.pixel(276, 276)), 200);  // the selection
  EXPECT_LT(qGray(mask.pixel(5, 5)), 50);       // the padding around it
}

TEST_F(FakeJsxPluginTest, PushImagePlacesThePictureWhereTheConfigurationSays) {
  ASSERT_TRUE(send(kGetConfig));
  QImage picture(552, 552, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(file(QStringLiteral("ai.png"))));
  ASSERT_TRUE(send(kPushImage));
  EXPECT_EQ(callback()["code"], 1);

  // After a canvas extension the picture covers the extended canvas, here the cut and as much again
  // to its right: its size and its centre's shift from the cut's are document pixels.
  Json config = readJson(file(QStringLiteral("config.json")));
  config["size_expend"] = Json::array({1104.0, 552.0});
  config["extra_data"] = Json{{"offset", Json::array({276.0, 0.0})}, {"scale", 3.5}, {"anchor", Json::array({0, 0})}};
  QFile out(file(QStringLiteral("config.json")));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
  out.write(QByteArray::fromStdString(config.dump()));
  out.close();
  ASSERT_TRUE(send(kPushImage));
  EXPECT_EQ(callback()["code"], 1);

  const std::vector<QRect> expected = {QRect(80, 30, 552, 552), QRect(80, 30, 1104, 552)};
  EXPECT_EQ(plugin_.placements(), expected);
}

TEST_F(FakeJsxPluginTest, FailuresAnswerTheirCodeAndWriteNoCommandFiles) {
  enum Before { Nothing, Config, ConfigAndTextPicture };
  struct Case {
    const char* name;
    FakeDocument doc;
    Before before;
    QString call;
    int code;
    QString msgPart;
  };
  FakeDocument closed;
  closed.open = false;
  FakeDocument noSelection;
  noSelection.selection = QRect();
  FakeDocument selectionOutside;
  selectionOutside.selection = QRect(2000, 2000, 10, 10);
  FakeDocument hidden;
  hidden.visibleLayer = false;
  const Case cases[] = {
      {"no document", closed, Nothing, kGetConfig, -1001, {}},
      {"no document to push into", closed, Nothing, kPushImage, -1001, {}},
      {"no selection", noSelection, Nothing, kGetImage, -1002, {}},
      {"selection outside the document", selectionOutside, Nothing, kGetConfig, -1002, {}},
      {"no visible layer", hidden, Nothing, kGetImage, -1003, {}},
      {"no picture to push", FakeDocument(), Config, kPushImage, -1999, QStringLiteral("ai.png")},
      {"picture is no image", FakeDocument(), ConfigAndTextPicture, kPushImage, -1999, QStringLiteral("ai.png")},
      {"unknown command", FakeDocument(), Nothing, QStringLiteral("RunSomethingElse()"), -1999,
       QStringLiteral("RunSomethingElse")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const QString& name : QDir(folder()).entryList(QDir::Files)) QFile::remove(file(name));
    plugin_.setDocument(FakeDocument());
    if (c.before != Nothing) {
      ASSERT_TRUE(send(kGetConfig));
    }
    if (c.before == ConfigAndTextPicture) {
      QFile text(file(QStringLiteral("ai.png")));
      ASSERT_TRUE(text.open(QIODevice::WriteOnly));
      text.write("not a picture");
    }
    QStringList filesBefore = QDir(folder()).entryList(QDir::Files);
    filesBefore.removeAll(QStringLiteral("runCallback.json"));
    plugin_.setDocument(c.doc);

    ASSERT_TRUE(send(c.call));
    const Json answer = callback();
    EXPECT_EQ(answer["code"], c.code);
    EXPECT_EQ(answer["callback_tag"], kTag.toStdString());
    EXPECT_TRUE(QString::fromStdString(answer["msg"].get<std::string>()).contains(c.msgPart)) << answer.dump();
    QStringList filesAfter = QDir(folder()).entryList(QDir::Files);
    filesAfter.removeAll(QStringLiteral("runCallback.json"));
    EXPECT_EQ(filesAfter.join(u','), filesBefore.join(u','));
  }
  EXPECT_TRUE(plugin_.placements().empty());
}

TEST_F(FakeJsxPluginTest, PushImageWithoutConfigurationNamesIt) {
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(file(QStringLiteral("ai.png"))));
  ASSERT_TRUE(send(kPushImage));
  EXPECT_EQ(callback()["code"], -1999);
  EXPECT_TRUE(QString::fromStdString(callback()["msg"].get<std::string>()).contains(QStringLiteral("config.json")));
}

TEST_F(FakeJsxPluginTest, ModesAnswerAsTheySay) {
  plugin_.setMode(JsxMode::Drop);
  EXPECT_FALSE(send(kGetConfig));
  EXPECT_TRUE(callback().is_null());
  EXPECT_FALSE(QFile::exists(file(QStringLiteral("config.json"))));

  plugin_.setMode(JsxMode::NoCallback);
  EXPECT_TRUE(send(kGetConfig));
  EXPECT_TRUE(QFile::exists(file(QStringLiteral("config.json"))));
  EXPECT_TRUE(callback().is_null());

  plugin_.setMode(JsxMode::ForeignTag);
  EXPECT_TRUE(send(kGetConfig));
  EXPECT_EQ(callback()["code"], 1);
  EXPECT_NE(callback()["callback_tag"], kTag.toStdString());

  plugin_.setMode(JsxMode::Answer);
  plugin_.setAnswerCode(-1003, QStringLiteral("图层已隐藏"));
  QFile::remove(file(QStringLiteral("config.json")));
  EXPECT_TRUE(send(kGetConfig));
  EXPECT_EQ(callback().dump(),
            Json({{"code", -1003}, {"msg", "图层已隐藏"}, {"callback_tag", kTag.toStdString()}}).dump());
  EXPECT_FALSE(QFile::exists(file(QStringLiteral("config.json"))));

  plugin_.setAnswerCode(1);
  plugin_.setDelayMs(50);
  EXPECT_TRUE(send(kGetConfig));
  EXPECT_EQ(callback()["code"], 1);
  EXPECT_TRUE(QFile::exists(file(QStringLiteral("config.json"))));
  EXPECT_EQ(plugin_.scripts().size(), 5);
}

TEST_F(FakeJsxPluginTest, AStalledCommandDoesNotHoldUpTheNext) {
  plugin_.setDelayMs(600000);
  QCoro::Task<bool> stalled = services_factory::of<ps_link::JsxClient>().docommand(
      fillScript(scriptAsset(QStringLiteral("ps.jsx")), params_) + QStringLiteral(" \n RunGetImage() \n"));
  ASSERT_TRUE(base::processEventsUntil([this] { return plugin_.scripts().size() == 1; }, kWaitMs));
  plugin_.setDelayMs(0);
  ASSERT_TRUE(send(kGetConfig));
  EXPECT_EQ(callback()["code"], 1);
  EXPECT_FALSE(QFile::exists(file(QStringLiteral("ori.png"))));
}

TEST_F(FakeJsxPluginTest, HalfFileShowsAHalfCallbackFirst) {
  plugin_.setMode(JsxMode::HalfFile);
  plugin_.setHalfFileGapMs(600000);
  ASSERT_TRUE(send(kGetConfig));
  QFile half(file(QStringLiteral("runCallback.json")));
  ASSERT_TRUE(half.open(QIODevice::ReadOnly));
  const QByteArray text = half.readAll();
  EXPECT_FALSE(text.isEmpty());
  EXPECT_TRUE(Json::parse(text.toStdString(), nullptr, false).is_discarded());
  EXPECT_TRUE(QByteArray("{\"code\":1,\"msg\":\"\",\"callback_tag\":\"").startsWith(text.left(20)));
}

TEST_F(FakeJsxPluginTest, HalfFileIsWholeLater) {
  plugin_.setMode(JsxMode::HalfFile);
  ASSERT_TRUE(send(kGetConfig));
  EXPECT_TRUE(base::processEventsUntil([this] { return callback().is_object(); }, kWaitMs));
  EXPECT_EQ(callback()["callback_tag"], kTag.toStdString());
}

TEST_F(FakeJsxPluginTest, AScriptWithoutParametersOnlyCompletes) {
  EXPECT_TRUE(
      base::runToCompletion(services_factory::of<ps_link::JsxClient>().docommand(QStringLiteral("jsCode")), kWaitMs));
  EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty());
  ASSERT_EQ(plugin_.scripts(), QStringList{QStringLiteral("jsCode")});
  EXPECT_TRUE(plugin_.params().at(0).isEmpty());
}

TEST_F(FakeJsxPluginTest, ASecondPlugInCannotTakeTheSamePort) {
  FakeJsxPlugin second(plugin_.port());
  EXPECT_FALSE(second.start());
  ASSERT_TRUE(send(kGetConfig));
  EXPECT_EQ(plugin_.scripts().size(), 1);
}

}  // namespace
}  // namespace ps_plugin_test
