#include <set>

#include <gtest/gtest.h>
#include <QRegularExpression>

#include "app/ps/ps_code.h"
#include "testing/fake_ps_plugin/fake_jsx_plugin.h"
#include "tests/app/ps_plugin/ps_plugin_test_support.h"

namespace ps_plugin_test {
namespace {

const QStringList kScripts = {QStringLiteral("json2.js"), QStringLiteral("ps.jsx"), QStringLiteral("lumetra.jsx"),
                              QStringLiteral("utils.js"), QStringLiteral("run.jsx")};

QString allScripts() {
  QString text;
  for (const QString& name : kScripts) text += scriptAsset(name) + u'\n';
  return text;
}

std::set<QString> matchesOf(const QString& text, const QString& pattern) {
  std::set<QString> out;
  QRegularExpressionMatchIterator it = QRegularExpression(pattern).globalMatch(text);
  while (it.hasNext()) out.insert(it.next().captured(1));
  return out;
}

TEST(JsxAssets, EveryScriptOfTheListIsBundled) {
  for (const QString& name : kScripts) EXPECT_FALSE(scriptAsset(name).trimmed().isEmpty()) << name.toStdString();
}

TEST(JsxAssets, TheBaseScriptHasOneParameterLineWithEveryPlaceholderInOrder) {
  const QString base = scriptAsset(QStringLiteral("ps.jsx"));
  QStringList paramLines;
  for (const QString& name : kScripts) {
    for (const QString& line : scriptAsset(name).split(u'\n')) {
      if (line.contains(QRegularExpression(QStringLiteral("LUMETRA_PARAMS\\s*=[^=]")))) {
        paramLines << name + QStringLiteral(": ") + line;
      }
    }
  }
  ASSERT_EQ(paramLines.size(), 1) << paramLines.join(u'\n').toStdString();
  const QString line =
      base.split(u'\n').filter(QRegularExpression(QStringLiteral("^var LUMETRA_PARAMS = <p>"))).value(0);
  ASSERT_TRUE(line.endsWith(QStringLiteral("</p>;")));

  QStringList placeholders;
  QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("\\$\\{(\\w+)\\}")).globalMatch(line);
  while (it.hasNext()) placeholders << it.next().captured(1);
  EXPECT_EQ(placeholders, paramKeys());
  // The app replaces placeholders anywhere in the base script: one outside the line would rewrite code.
  EXPECT_EQ(base.count(QStringLiteral("${")), paramKeys().size());

  const auto unfilled = fake_ps_plugin::readJsxParams(base);
  ASSERT_TRUE(unfilled.has_value());
  EXPECT_EQ(unfilled->keys().size(), paramKeys().size());
  for (const QString& key : paramKeys()) EXPECT_EQ(unfilled->value(key), QStringLiteral("${%1}").arg(key));
}

TEST(JsxAssets, OnlyTheBaseScriptIncludesAndItIncludesTheOthers) {
  const QRegularExpression include(QStringLiteral("^#include \"([^\"]+)\"$"), QRegularExpression::MultilineOption);
  QStringList included;
  QRegularExpressionMatchIterator it = include.globalMatch(scriptAsset(QStringLiteral("ps.jsx")));
  while (it.hasNext()) included << it.next().captured(1);
  included.sort();
  QStringList others = kScripts;
  others.removeAll(QStringLiteral("ps.jsx"));
  others.sort();
  EXPECT_EQ(included, others);
  // The app points only the base script's includes at the include folder.
  for (const QString& name : others)
    EXPECT_FALSE(scriptAsset(name).contains(QStringLiteral("#include"))) << name.toStdString();
}

// The scripts cannot run here, so at least every function and constant they use must exist.
TEST(JsxAssets, EveryNameTheScriptsUseIsDefined) {
  const QString text = allScripts();
  const std::set<QString> defined = matchesOf(text, QStringLiteral("function\\s+(\\w+)\\s*\\("));
  for (const QString& name :
       {QStringLiteral("RunGetSelectionConfig"), QStringLiteral("RunGetImage"), QStringLiteral("RunPushImage")}) {
    EXPECT_TRUE(defined.count(name)) << name.toStdString();
  }
  for (const QString& called : matchesOf(text, QStringLiteral("\\b((?:lumetra|Lumetra)\\w*)\\s*\\("))) {
    EXPECT_TRUE(defined.count(called)) << "undefined function " << called.toStdString();
  }
  const std::set<QString> constants = matchesOf(text, QStringLiteral("var\\s+(LUMETRA_\\w+)\\s*="));
  for (const QString& used : matchesOf(text, QStringLiteral("\\b(LUMETRA_[A-Z_]+)\\b"))) {
    EXPECT_TRUE(constants.count(used)) << "undefined constant " << used.toStdString();
  }
  EXPECT_TRUE(text.contains(QStringLiteral("var LumetraJSON =")));
}

// Line comments removed, so prose in comments cannot trip the syntax checks below. None of the scripts
// has "//" inside a string or a regular expression.
QString codeOf(const QString& script) {
  static const QRegularExpression comment(QStringLiteral("(^|\\s)//[^\\n]*"));
  return QString(script).replace(comment, QStringLiteral("\\1"));
}

// Photoshop runs the scripts on an ES3 engine: what a modern engine accepts may fail to parse there, or
// fail only when the line runs. String methods of ES3 (indexOf, charAt, substr, ...) are fine.
TEST(JsxAssets, ScriptsUseNothingTheEs3EngineLacks) {
  const std::pair<const char*, const char*> forbidden[] = {
      {"=>", "arrow function"},
      {"`", "template literal"},
      {"\\b(let|const)\\s+[A-Za-z_$]", "block-scoped declaration"},
      {",\\s*[\\]}]", "trailing comma"},
      {"\\.(forEach|map|filter|reduce|reduceRight|some|every|find|findIndex|includes|trim|startsWith|endsWith)\\s*\\(",
       "method missing from ES3"},
      {"\\b(Object\\.(keys|create|defineProperty|assign|freeze)|Array\\.isArray|Date\\.now)\\b",
       "function missing from ES3"},
      {"\\bJSON\\.(parse|stringify)\\b", "native JSON (use LumetraJSON)"},
      {"\\.(abstract|boolean|byte|case|catch|char|class|const|default|delete|do|double|else|enum|export|extends|"
       "final|finally|float|for|function|goto|if|implements|import|in|instanceof|int|interface|long|native|new|"
       "package|private|protected|public|return|short|static|super|switch|synchronized|throw|throws|transient|"
       "try|typeof|var|void|volatile|while|with)\\b",
       "reserved word as a property name"},
  };
  for (const QString& name : kScripts) {
    const QString code = codeOf(scriptAsset(name));
    for (const auto& [pattern, what] : forbidden) {
      const QRegularExpressionMatch match = QRegularExpression(QString::fromLatin1(pattern)).match(code);
      EXPECT_FALSE(match.hasMatch()) << name.toStdString() << ": " << what << " near \""
                                     << code.mid(qMax(0, match.capturedStart() - 30), 60).toStdString() << '"';
    }
  }
}

// The app turns the callback's code into its message; a script code that drifts from the app's shows the
// user a wrong or generic error.
TEST(JsxAssets, ScriptResultCodesAreTheAppsCodes) {
  const std::pair<QString, int> codes[] = {
      {QStringLiteral("SUCCESS"), PSCode::kSuccess},     {QStringLiteral("NO_DOCUMENT"), PSCode::kNoDocument},
      {QStringLiteral("NO_SELECTION"), PSCode::kTarget}, {QStringLiteral("NO_VISIBLE_LAYER"), PSCode::kNoVisibleLayer},
      {QStringLiteral("OTHER"), PSCode::kScriptMessage},
  };
  const QString text = allScripts();
  for (const auto& [name, code] : codes) {
    const QRegularExpression declaration(QStringLiteral("var LUMETRA_CODE_%1 = (-?\\d+);").arg(name));
    int declared = 0;
    QRegularExpressionMatchIterator it = declaration.globalMatch(text);
    while (it.hasNext()) {
      ++declared;
      EXPECT_EQ(it.next().captured(1).toInt(), code) << name.toStdString();
    }
    EXPECT_GE(declared, 1) << name.toStdString();
  }
}

TEST(JsxParams, FilledValuesReadBackUnchanged) {
  QMap<QString, QString> values = generationParams(QStringLiteral("/tmp/out/"), QStringLiteral("time_1"));
  values[QStringLiteral("output_folder")] =
      QStringLiteral("C:\\Users\\设计师\\AppData\\Roaming\\lumetra\\export\\17\\");
  values[QStringLiteral("include_folder")] = QStringLiteral("D:/files/bin20_debug/");
  values[QStringLiteral("ai_file_name")] = QStringLiteral("it's \"quoted\" & <b>bold</b>.png");
  values[QStringLiteral("origin_file_name")] = QStringLiteral("原图 & 草稿.png");
  values[QStringLiteral("extra_data")] = QStringLiteral("{\"offset\": [1, 2]}");
  values[QStringLiteral("amplify")] = QStringLiteral("null");

  const QString script =
      fillScript(scriptAsset(QStringLiteral("ps.jsx")), values) + QStringLiteral(" \n RunGetImage() \n");
  const auto read = fake_ps_plugin::readJsxParams(script);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, values);
  EXPECT_EQ(fake_ps_plugin::jsxCallName(script), QStringLiteral("RunGetImage"));
}

TEST(JsxParams, SplitCDataSectionsJoin) {
  // "]]>" cannot stand inside one CDATA section; a value carrying it has to be split across two.
  const QString script =
      QStringLiteral("var LUMETRA_PARAMS = <p><pid><![CDATA[a]]]]><![CDATA[>b]]></pid></p>;\nRunGetImage()");
  const auto read = fake_ps_plugin::readJsxParams(script);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->value(QStringLiteral("pid")), QStringLiteral("a]]>b"));
}

TEST(JsxParams, MalformedLinesReadAsNothing) {
  const QString cases[] = {
      QStringLiteral("RunGetImage()"),
      QStringLiteral("// var LUMETRA_PARAMS = <p></p>;"),
      QStringLiteral("var LUMETRA_PARAMS = <p><pid><![CDATA[x]]></pid>"),
      QStringLiteral("var LUMETRA_PARAMS = <p><pid><![CDATA[x</pid></p>;"),
      QStringLiteral("var LUMETRA_PARAMS = <p><pid><![CDATA[x]]></type></p>;"),
      QStringLiteral("var LUMETRA_PARAMS = <p><pid>x</pid></p>;"),
  };
  for (const QString& script : cases) {
    EXPECT_FALSE(fake_ps_plugin::readJsxParams(script).has_value()) << script.toStdString();
  }
}

TEST(JsxParams, CallNameIsTheCallAtTheEnd) {
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("x \n RunGetSelectionConfig() \n"), QStringLiteral("RunGetSelectionConfig")},
      {QStringLiteral("x\nRunPushImage();"), QStringLiteral("RunPushImage")},
      {QStringLiteral("RunGetImage() \n var y = 1;"), QString()},
      {QStringLiteral("jsCode"), QString()},
  };
  for (const auto& [script, name] : cases) EXPECT_EQ(fake_ps_plugin::jsxCallName(script), name) << script.toStdString();
}

}  // namespace
}  // namespace ps_plugin_test
