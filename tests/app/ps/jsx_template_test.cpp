/*
 * Tests how scripts are prepared and checked before running. JsxTemplate fills ${name}
 * placeholders from a Params' command values, and valueText gives each JSON value's text form.
 * isPlainCall accepts only a bare call with no arguments, and the client's callText takes calls
 * supplied by the service only when they pass that check. PSCode maps result codes to message
 * keys, and PSCmdResponseEntity reads loosely and writes in a fixed key order. ScriptSignature
 * accepts a signature only over the exact name, version and bytes, checked with the matching
 * public key.
 */
#include <gtest/gtest.h>

#include "app/entity/ps/ps_cmd_response_entity.h"
#include "app/ps/jsx_template.h"
#include "app/ps/ps_code.h"
#include "app/ps/script_signature.h"
#include "tests/app/ps/ps_test_support.h"

namespace ps_test {
namespace {

Params generationParams() {
  Params p;
  p.pid = "1700000000000";
  p.type = AIOperateKey::expand_pic;
  p.padding = 20;
  p.is_follow_size = 1;
  p.input_size = Json::array({512.0, 512.0});
  p.amplify = 2;
  p.output_folder = "C:/Users/李/export/1700000000000/";
  p.config_file_name = "config.json";
  return p;
}

// Known placeholders become their value text, repeats included, while an unknown name such as
// ${not_a_key} stays as written. padding prints as 20.0 and amplify as 2, keeping the float or
// integer form; extra_data fills as {} and DEBUG as empty.
TEST(JsxTemplateTest, FillsEachPlaceholderWithTheValuesTextForm) {
  const QString script =
      "size=${input_size}|pad=${padding}|amp=${amplify}|extra=${extra_data}|debug=${DEBUG}|"
      "type=${type}|follow=${is_follow_size}|out=${output_folder}|other=${not_a_key}|again=${padding}";
  const QString filled = JsxTemplate::fill(script, JsxTemplate::commandValues(generationParams()));
  EXPECT_EQ(filled,
            "size=[512.0, 512.0]|pad=20.0|amp=2|extra={}|debug=|type=expand_pic|follow=1|"
            "out=C:/Users/李/export/1700000000000/|other=${not_a_key}|again=20.0");
}

// Floats keep a decimal part (20.0) and integers have none. Arrays are bracketed with a space
// after each comma, and strings appear raw, without quotes or escaping.
TEST(JsxTemplateTest, ValueTextForms) {
  struct Case {
    Json value;
    const char* text;
  };
  const Case cases[] = {
      {Json(nullptr), "null"}, {Json(20.0), "20.0"},
      {Json(0.1), "0.1"},      {Json(7), "7"},
      {Json(-3), "-3"},        {Json::array({512, 512.5}), "[512, 512.5]"},
      {Json::array(), "[]"},   {Json("a \"quoted\" C:\\path 中文"), "a \"quoted\" C:\\path 中文"},
      {Json(true), "true"},
  };
  for (const Case& c : cases) EXPECT_EQ(JsxTemplate::valueText(c.value), QString::fromUtf8(c.text)) << c.value.dump();
}

// commandValues here has 18 keys in Params order, from pid to DEBUG, and an absent amplify is kept
// as null rather than dropped.
TEST(JsxTemplateTest, AbsentAmplifyFillsNullAndValuesComeInParamsOrder) {
  Params p = generationParams();
  p.amplify.reset();
  const Json values = JsxTemplate::commandValues(p);
  EXPECT_EQ(JsxTemplate::fill("${amplify}", values), "null");
  std::vector<std::string> keys;
  for (auto it = values.begin(); it != values.end(); ++it) keys.push_back(it.key());
  ASSERT_EQ(keys.size(), 18u);
  EXPECT_EQ(keys.front(), "pid");
  EXPECT_EQ(keys[15], "ai_file_name");
  EXPECT_EQ(keys[16], "extra_data");
  EXPECT_EQ(keys[17], "DEBUG");
}

// A plain call is one identifier made of letters (non-ASCII included), digits (never first), _ or
// $, followed by empty parentheses; blanks around it are allowed. Arguments, missing parentheses,
// a second statement, member access and inner spaces are all refused.
TEST(JsxTemplateTest, OnlyBareNamedCallsPass) {
  struct Case {
    const char* text;
    bool plain;
  };
  const Case cases[] = {
      {"RunGetImage()", true},
      {"  RunGetImage2()  ", true},
      {"$run_Image()", true},
      {"_x()", true},
      {"获取图片()", true},
      {"RunGetImage(1)", false},
      {"RunGetImage", false},
      {"2Run()", false},
      {"RunGetImage();alert(1)", false},
      {"alert(1); RunGetImage()", false},
      {"a.b()", false},
      {"Run Get()", false},
      {"", false},
      {"()", false},
  };
  for (const Case& c : cases) EXPECT_EQ(JsxTemplate::isPlainCall(QString::fromUtf8(c.text)), c.plain) << c.text;
}

class CallTextTest : public PsFixture {};

// The built-in call is used when cmds is empty or null, or when its entry is not a string or not a
// plain call. A valid entry is trimmed and replaces only its own command.
TEST_F(CallTextTest, ServiceEntriesReplaceBuiltInCallsOnlyWhenTheyArePlainCalls) {
  struct Case {
    Json cmds;
    const char* config;
    const char* image;
    const char* push;
  };
  const Case cases[] = {
      {Json::object(), "RunGetSelectionConfig()", "RunGetImage()", "RunPushImage()"},
      {Json(nullptr), "RunGetSelectionConfig()", "RunGetImage()", "RunPushImage()"},
      {Json{{"getImage", " RunGetImageV2() "}}, "RunGetSelectionConfig()", "RunGetImageV2()", "RunPushImage()"},
      {Json{{"getImage", "RunGetImage(); app.system('x')"}, {"pushImage", 3}}, "RunGetSelectionConfig()",
       "RunGetImage()", "RunPushImage()"},
      {Json{{"getConfig", "Cfg()"}, {"pushImage", "Push()"}}, "Cfg()", "RunGetImage()", "Push()"},
  };
  auto client = makeClient();
  for (const Case& c : cases) {
    login_->cmds = c.cmds;
    EXPECT_EQ(client->callText(EnumPSCmd::getConfig), c.config) << c.cmds.dump();
    EXPECT_EQ(client->callText(EnumPSCmd::getImage), c.image) << c.cmds.dump();
    EXPECT_EQ(client->callText(EnumPSCmd::pushImage), c.push) << c.cmds.dump();
  }
}

// Codes 1, -1001, -1002, -1003, -2000 and -2001 have their own message keys, and -2002 shares the
// timeout key. -1999 returns the answer's own msg, and 0, -1004 or no answer give tip_error_jsx.
TEST(PSCodeTest, MessagesByCode) {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {1, "tip_ai_complete"},
      {-1001, "tip_error_jsx_open_doc"},
      {-1002, "target_tip"},
      {-1003, "tip_error_jsx_visible_layer"},
      {-1999, "图层已锁定"},
      {-2000, "tip_error_jsx_no_ps"},
      {-2001, "tip_error_jsx_timeout"},
      {-2002, "tip_error_jsx_timeout"},
      {0, "tip_error_jsx"},
      {-1004, "tip_error_jsx"},
  };
  base::WindowScope window(0);
  for (const Case& c : cases) {
    PSCmdResponseEntity answer;
    answer.code = c.code;
    answer.msg = QStringLiteral("图层已锁定");
    EXPECT_EQ(PSCode::getMsg(answer), QString::fromUtf8(c.text)) << c.code;
  }
  EXPECT_EQ(PSCode::getMsg(std::nullopt), "tip_error_jsx");
}

// fromJson turns a missing or non-numeric code into 0, a numeric string into its number, and a
// non-string msg into its text. toJson writes code, msg and callback_tag in that order, and
// reading that output back gives an equal entity.
TEST(PSCmdResponseEntityTest, ReadsTolerantlyAndWritesInOrder) {
  const PSCmdResponseEntity noCode = PSCmdResponseEntity::fromJson(Json{{"msg", 5}, {"callback_tag", "time_1"}});
  EXPECT_EQ(noCode.code, 0);
  EXPECT_EQ(noCode.msg, "5");
  EXPECT_EQ(noCode.callback_tag, "time_1");
  EXPECT_EQ(PSCmdResponseEntity::fromJson(Json{{"code", "1"}}).code, 1);
  EXPECT_EQ(PSCmdResponseEntity::fromJson(Json{{"code", "x"}}).code, 0);

  PSCmdResponseEntity answer;
  answer.code = -1999;
  answer.msg = "m";
  answer.callback_tag = "t";
  EXPECT_EQ(answer.toJson().dump(), R"({"code":-1999,"msg":"m","callback_tag":"t"})");
  EXPECT_EQ(PSCmdResponseEntity::fromJson(answer.toJson()), answer);
}

// The signature covers a header line, the name, the version and the script bytes together, so a
// change to any of them, a signature over the bytes alone, or another key fails. Empty, non-base64
// or cut signatures and public keys are all refused.
TEST(ScriptSignatureTest, AcceptsOnlyTheKeysSignatureOverTheNameVersionAndExactBytes) {
  SigningKey key;
  SigningKey otherKey;
  const QString name = QStringLiteral("run.jsx");
  const QByteArray script = "#include \"run.jsx\"\nRunGetImage();\n";
  const QByteArray good = key.signatureText(name, 21, script);
  QByteArray tampered = script;
  tampered[3] = 'X';
  const QString pub = key.publicKeyBase64();

  EXPECT_TRUE(ScriptSignature::verify(name, 21, script, good, pub));
  // The published form, spelled out: what a release's signing step signs.
  EXPECT_TRUE(ScriptSignature::verify(name, 21, script, key.signRaw("lumetra-jsx-v1\nrun.jsx\n21\n" + script), pub));
  struct Case {
    const char* what;
    QString name;
    std::int64_t version;
    QByteArray script;
    QByteArray signature;
    QString key;
  };
  const Case refused[] = {
      {"other bytes", name, 21, tampered, good, pub},
      {"a byte more", name, 21, script + " ", good, pub},
      {"another name", QStringLiteral("utils.js"), 21, script, good, pub},
      {"another version", name, 22, script, good, pub},
      {"the bytes alone signed", name, 21, script, key.signRaw(script), pub},
      {"another key's signature", name, 21, script, otherKey.signatureText(name, 21, script), pub},
      {"another public key", name, 21, script, good, otherKey.publicKeyBase64()},
      {"no public key", name, 21, script, good, QString()},
      {"no signature", name, 21, script, "", pub},
      {"not base64", name, 21, script, "not*base64", pub},
      {"a cut signature", name, 21, script, good.left(40), pub},
      {"a cut public key", name, 21, script, good, pub.left(20)},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(ScriptSignature::verify(c.name, c.version, c.script, c.signature, c.key)) << c.what;
  }
}

}  // namespace
}  // namespace ps_test
