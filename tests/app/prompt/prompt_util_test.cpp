#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include <QDateTime>

#include "app/utils/prompt_util.h"

namespace {

// The shape of the prompt-word record: optional id, name and key, level 0 when absent.
struct Word {
  std::optional<std::int64_t> id;
  std::int64_t level = 0;
  std::optional<QString> name;
  std::optional<QString> key;

  static Word fromJson(const Json& json) {
    Word w;
    w.id = json.at("id").get<std::int64_t>();
    w.level = json.value("level", Json(0)).get<std::int64_t>();
    w.name = QString::fromStdString(json.at("name").get<std::string>());
    w.key = QString::fromStdString(json.at("key").get<std::string>());
    return w;
  }
  Json toJson() const {
    return Json{{"id", id ? Json(*id) : Json()},
                {"level", level},
                {"key", key ? Json(key->toStdString()) : Json()},
                {"name", name ? Json(name->toStdString()) : Json()}};
  }
};

Word known(std::int64_t id, const QString& key, const QString& name = "名", std::int64_t level = 2) {
  return Word{id, level, name, key};
}

QStringList keys(const QList<Word>& words) {
  QStringList out;
  for (const Word& w : words) out << w.key.value_or("<null>");
  return out;
}

TEST(PromptUtilTest, CheckPromptStrNormalisesCommasBreaksAndBlanks) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"a，b\nc  d", "a,bc d"}, {"a     b", "a b"}, {"  x  ", " x "}, {"", ""}, {"a,\n\n,b", "a,,b"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(PromptUtil::checkPromptStr(in), out) << in.toStdString();
}

TEST(PromptUtilTest, ArrToStrJoinsKeys) {
  EXPECT_EQ(PromptUtil::promptArrToStr(QList<Word>{}), "");
  EXPECT_EQ(PromptUtil::promptArrToStr(QList<Word>{known(1, "a"), known(2, "red, blue"), known(3, " c")}),
            "a,red, blue, c");
}

TEST(PromptUtilTest, KnownWordWithCommasStaysWholeWhereverItStands) {
  const QList<Word> list{known(7, "red, blue", "RB", 3)};
  const QList<Word> first = PromptUtil::promptStrToArr(QStringLiteral("red, blue,cat"), list);
  ASSERT_EQ(keys(first), (QStringList{"red, blue", "cat"}));
  EXPECT_EQ(first[0].id, 7);
  EXPECT_EQ(first[0].name, "RB");
  EXPECT_EQ(first[0].level, 3);

  EXPECT_EQ(keys(PromptUtil::promptStrToArr(QStringLiteral("cat,red, blue"), list)), (QStringList{"cat", "red, blue"}));
  EXPECT_EQ(keys(PromptUtil::promptStrToArr(QStringLiteral("a,red, blue,b"), list)),
            (QStringList{"a", "red, blue", "b"}));
  // Only its first occurrence is taken whole; the second falls apart into plain parts.
  EXPECT_EQ(keys(PromptUtil::promptStrToArr(QStringLiteral("red, blue,x,red, blue"), list)),
            (QStringList{"red, blue", "x", "red", " blue"}));
  // Standing inside a longer part it is not taken.
  EXPECT_EQ(keys(PromptUtil::promptStrToArr(QStringLiteral("dark red, blueish"), list)),
            (QStringList{"dark red", " blueish"}));
}

TEST(PromptUtilTest, PlainKnownWordsAreReusedOnceEach) {
  const QList<Word> list{known(1, "cat", "猫", 4), known(2, "dog", "狗", 1)};
  const QList<Word> words = PromptUtil::promptStrToArr(QStringLiteral("dog，cat,cat"), list);
  ASSERT_EQ(keys(words), (QStringList{"dog", "cat", "cat"}));
  EXPECT_EQ(words[0].id, 2);
  EXPECT_EQ(words[1].id, 1);
  EXPECT_EQ(words[1].name, "猫");
  EXPECT_EQ(words[1].level, 4);
  // The second "cat" found no spare known word left and is new.
  EXPECT_NE(words[2].id, 1);
  EXPECT_EQ(words[2].name, "");
}

TEST(PromptUtilTest, NewWordsGetTheTimeAsIdLevelZeroAndNoName) {
  const std::int64_t before = QDateTime::currentMSecsSinceEpoch();
  const QList<Word> words = PromptUtil::promptStrToArr(QStringLiteral("a, b,, , c"), QList<Word>{});
  const std::int64_t after = QDateTime::currentMSecsSinceEpoch();
  // Blanks stay part of the key; empty and single-blank parts are skipped.
  ASSERT_EQ(keys(words), (QStringList{"a", " b", " c"}));
  for (const Word& w : words) {
    ASSERT_TRUE(w.id.has_value());
    EXPECT_GE(*w.id, before);
    EXPECT_LE(*w.id, after);
    EXPECT_EQ(w.level, 0);
    EXPECT_EQ(w.name, "");
  }
  EXPECT_TRUE(PromptUtil::promptStrToArr(QString(), QList<Word>{}).isEmpty());
}

TEST(PromptUtilTest, AWholeWordUsesUpTheSpareCopyWithItsId) {
  // Both known words share an id: taking the comma word whole uses up the first copy with that id,
  // so the plain word of the same id is still there to match "cat".
  const QList<Word> list{known(5, "red, blue", "RB"), known(5, "cat", "C")};
  const QList<Word> words = PromptUtil::promptStrToArr(QStringLiteral("red, blue,cat"), list);
  ASSERT_EQ(keys(words), (QStringList{"red, blue", "cat"}));
  EXPECT_EQ(words[1].name, "C");
}

}  // namespace
