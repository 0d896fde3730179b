/*
 * Tests the store's typed reads and text writes. Every entry is held in the file as text. get<T>
 * parses that text as bool, QString, int, double or int64, and throws FormatError when the text is
 * not a value of that type; a missing key yields the given default or nullopt. set writes the text
 * form back. Each window needs its own init before any operation, a second init keeps the first
 * load, a failed disk write is logged but kept in memory, and an installed EntryCodec decides what
 * the file holds for each key.
 */
#include <algorithm>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>
#include <QStringList>

#include "foundation/base/plain_text_error.h"
#include "foundation/services_wrapper/services_factory.h"
#include "tests/foundation/storage_wrapper/sp_test_support.h"

using storage_wrapper::FormatError;
using storage_wrapper::SP;
using storage_wrapper::UnsupportedTypeError;

namespace sp_test {
namespace {

class SPTest : public StoreTest {};

TEST_F(SPTest, TypedReadsFollowTheStoredText) {
  writeStoreEntries({{"True", "True"},
                     {"TRUE", "TRUE"},
                     {"one", "1"},
                     {"yes", "yes"},
                     {"twelve", "12"},
                     {"twelveReal", "12.0"},
                     {"negative", " -7 "},
                     {"hex", "0x1F"},
                     {"big", "9007199254740993"},
                     {"tooBigForInt", "3000000000"},
                     {"exponent", "1e-7"},
                     {"word", "abc"},
                     {"empty", ""}});
  initStore();

  struct BoolCase {
    const char* key;
    bool expected;
  };
  // A present entry reads true only for the True and TRUE spellings here. "1", "yes", "12" and
  // even an empty text read false, and the default true applies only to a missing key.
  for (const BoolCase& c : {BoolCase{"True", true}, BoolCase{"TRUE", true}, BoolCase{"one", false},
                            BoolCase{"yes", false}, BoolCase{"twelve", false}, BoolCase{"empty", false}}) {
    EXPECT_EQ(sp.get<bool>(c.key, true), c.expected) << c.key;
  }

  EXPECT_EQ(sp.get<QString>("twelveReal"), QStringLiteral("12.0"));
  // A present empty text wins over the default.
  EXPECT_EQ(sp.get<QString>("empty", QStringLiteral("default")), QString());

  EXPECT_EQ(sp.get<double>("twelve"), 12.0);
  EXPECT_EQ(sp.get<double>("twelveReal"), 12.0);
  EXPECT_EQ(sp.get<double>("exponent"), 1e-7);
  EXPECT_EQ(sp.get<int>("twelve"), 12);
  // Blanks around the number are accepted for int.
  EXPECT_EQ(sp.get<int>("negative"), -7);
  // The hex prefix is accepted for int: 0x1F is 16 + 15 = 31. double refuses the same text below.
  EXPECT_EQ(sp.get<int>("hex"), 31);
  // 9007199254740993 is 2^53 + 1, which no double holds exactly, so reading it right shows the
  // int64 parse does not pass through double.
  EXPECT_EQ(sp.get<std::int64_t>("big"), std::int64_t{9007199254740993});
  // 3000000000 is above the int maximum of 2147483647, so int refuses it below while int64 reads
  // it.
  EXPECT_EQ(sp.get<std::int64_t>("tooBigForInt"), std::int64_t{3000000000});

  // A text that is not a number of the asked type is the caller's format error, never a guess.
  for (const char* key : {"twelveReal", "word", "empty", "tooBigForInt", "exponent"}) {
    EXPECT_THROW(sp.get<int>(key, 5), FormatError) << key;
  }
  for (const char* key : {"word", "empty", "hex"}) {
    EXPECT_THROW(sp.get<double>(key, 5.0), FormatError) << key;
  }
}

TEST_F(SPTest, MissingKeyGivesTheDefaultWhateverTheType) {
  initStore();
  EXPECT_EQ(sp.get<bool>("missing", true), true);
  EXPECT_EQ(sp.get<bool>("missing"), std::nullopt);
  EXPECT_EQ(sp.get<QString>("missing", QStringLiteral("zh")), QStringLiteral("zh"));
  EXPECT_EQ(sp.get<double>("missing", 1.5), 1.5);
  EXPECT_EQ(sp.get<int>("missing", 0), 0);
  EXPECT_EQ(sp.get<std::int64_t>("missing"), std::nullopt);
}

// QStringList is not a supported type. A missing key still yields the default or nullopt, but a
// present entry throws UnsupportedTypeError with the fixed text.
TEST_F(SPTest, UnsupportedTypeReadsOnlyAMissingEntry) {
  writeStoreEntries({{"present", "[\"a\"]"}});
  initStore();
  EXPECT_EQ(sp.get<QStringList>("absent", QStringList{"d"}), QStringList{"d"});
  EXPECT_EQ(sp.get<QStringList>("absent"), std::nullopt);
  try {
    sp.get<QStringList>("present", QStringList{"d"});
    FAIL() << "expected the unsupported-type error";
  } catch (const UnsupportedTypeError& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("调用  of<SP>().get(\"present\")  方法请传入泛型T"));
  }
}

TEST_F(SPTest, WrittenValuesAreStoredAsTextAndReadBack) {
  // The store is reached through the service registry, just as a caller of of<SP>() would reach
  // it.
  services_factory::register_<SP>([] { return std::make_shared<SP>(); });
  initStore();
  SP& store = services_factory::of<SP>();
  run(store.set("int", 12));
  run(store.set("real", 12.0));
  run(store.set("fraction", 0.1));
  run(store.set("flag", true));
  run(store.set("off", false));
  run(store.set("lang", "zh"));
  run(store.set("big", std::numeric_limits<std::int64_t>::max()));
  run(store.set("lang", QStringLiteral("en")));

  EXPECT_EQ(store.get<int>("int"), 12);
  // The stored text "12" reads false as a bool.
  EXPECT_EQ(store.get<bool>("int", true), false);
  EXPECT_EQ(store.get<double>("real"), 12.0);
  // The double was stored as "12.0", so reading it as int is a format error.
  EXPECT_THROW(store.get<int>("real"), FormatError);
  EXPECT_EQ(store.get<bool>("flag"), true);
  EXPECT_EQ(store.get<std::int64_t>("big"), std::numeric_limits<std::int64_t>::max());

  // Doubles keep a fractional part, bools are written in lower case and the int64 maximum keeps
  // all its digits; the second lang write replaced zh.
  const Json expected = {{"int", "12"},    {"real", "12.0"}, {"fraction", "0.1"},           {"flag", "true"},
                         {"off", "false"}, {"lang", "en"},   {"big", "9223372036854775807"}};
  EXPECT_EQ(storeEntries(), expected);

  base::WindowScope nextStart(0);
  initStore();
  // An SP constructed after init sees the window's loaded entries, so the entries belong to the
  // window rather than to the SP object.
  SP later;
  EXPECT_EQ(later.get<QString>("lang"), QStringLiteral("en"));
  EXPECT_EQ(later.get<int>("int"), 12);
  run(later.remove("lang"));
  EXPECT_EQ(later.get<QString>("lang"), std::nullopt);
  EXPECT_FALSE(storeEntries().contains("lang"));
  EXPECT_TRUE(storeEntries().contains("int"));
}

TEST_F(SPTest, EveryOperationBeforeInitFailsWithTheFixedText) {
  writeStoreEntries({{"lang", "zh"}});
  // Each call must throw a PlainTextError carrying the fixed not-init text.
  const auto expectNotInit = [](const auto& call, const char* what) {
    try {
      call();
      ADD_FAILURE() << what << " did not fail";
    } catch (const base::PlainTextError& e) {
      EXPECT_STREQ(e.what(), "not init, please call await init") << what;
    }
  };
  expectNotInit([&] { sp.get<QString>("lang"); }, "get");
  // Even a read of an unsupported type checks init first.
  expectNotInit([&] { sp.get<QStringList>("missing", QStringList{}); }, "get of an unsupported type");

  // The asynchronous operations fail through their task, not at the call.
  auto set = sp.set("lang", "en");
  auto remove = sp.remove("lang");
  auto removeAll = sp.removeAll();
  expectNotInit([&] { run(std::move(set)); }, "set");
  expectNotInit([&] { run(std::move(remove)); }, "remove");
  expectNotInit([&] { run(std::move(removeAll)); }, "removeAll");
  // The failed writes left the file untouched.
  EXPECT_EQ(storeEntries(), Json({{"lang", "zh"}}));

  // Another window's init does not make this one usable.
  {
    // Window 3's init ends with its scope and does not carry over to the fixture's window.
    base::WindowScope other(3);
    initStore();
  }
  expectNotInit([&] { sp.get<QString>("lang"); }, "get after another window's init");
}

TEST_F(SPTest, SecondInitChangesNothing) {
  writeStoreEntries({{"lang", "zh"}});
  initStore();
  run(sp.set("mine", "1"));
  // The file changes behind the store, but the second init keeps the first load, so other stays
  // unseen and lang stays zh.
  writeStoreEntries({{"lang", "en"}, {"other", "x"}});
  initStore();
  EXPECT_EQ(sp.get<QString>("lang"), QStringLiteral("zh"));
  EXPECT_EQ(sp.get<QString>("mine"), QStringLiteral("1"));
  EXPECT_EQ(sp.get<QString>("other"), std::nullopt);
}

TEST_F(SPTest, FailedWriteKeepsTheChangeInTheWindowAndDoesNotRaise) {
  initStore();
  // A plain file where the store's folder should be: nothing can be written below it.
  const QString folder = QFileInfo(storePath()).absolutePath();
  // Replacing the store's folder with a plain file makes every write fail.
  ASSERT_TRUE(QDir(folder).removeRecursively());
  {
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  EXPECT_NO_THROW(run(sp.set("lang", "en")));
  EXPECT_NO_THROW(run(sp.remove("other")));
  EXPECT_EQ(sp.get<QString>("lang"), QStringLiteral("en"));
  // One error is logged for each failed write, while the set value stays readable in this window.
  EXPECT_EQ(errorLogs().size(), 2);
  ASSERT_TRUE(QFile::remove(folder));
}

// Stands in for the protector of credential entries: reverses the text of protected keys and
// refuses stored texts without its mark.
class ReversingCodec : public storage_wrapper::EntryCodec {
 public:
  QString encode(const QString& key, const QString& text) const override {
    // Only login_entity is transformed; every other key passes through unchanged.
    if (key != QLatin1String("login_entity")) return text;
    return QStringLiteral("rev:") + reversed(text);
  }
  std::optional<QString> decode(const QString& key, const QString& stored) const override {
    if (key != QLatin1String("login_entity")) return stored;
    // Text without the rev: mark decodes to nullopt, which the store reads as missing and logs
    // once.
    if (!stored.startsWith(QLatin1String("rev:"))) return std::nullopt;
    return reversed(stored.mid(4));
  }

 private:
  static QString reversed(QString text) {
    std::reverse(text.begin(), text.end());
    return text;
  }
};

TEST_F(SPTest, EntryCodecDecidesWhatTheFileHolds) {
  SP::setEntryCodec(std::make_shared<ReversingCodec>());
  initStore();
  // Replacing the codec with null is refused with a plain-text error.
  EXPECT_THROW(SP::setEntryCodec(nullptr), base::PlainTextError);
  run(sp.set("login_entity", "{\"token\":\"t\"}"));
  run(sp.set("lang", "zh"));
  // The text {"token":"t"} reversed is }"t":"nekot"{, stored behind rev:, while lang is stored as
  // it is.
  EXPECT_EQ(storeEntries(), Json({{"login_entity", "rev:}\"t\":\"nekot\"{"}, {"lang", "zh"}}));

  base::WindowScope withCodec(1);
  // Each window installs its own codec before its init.
  SP::setEntryCodec(std::make_shared<ReversingCodec>());
  initStore();
  EXPECT_EQ(sp.get<QString>("login_entity"), QStringLiteral("{\"token\":\"t\"}"));

  writeStoreEntries({{"login_entity", "tampered"}, {"lang", "zh"}});
  base::WindowScope afterTampering(2);
  log_wrapper::ConsoleStorage::shared().enabled = true;
  SP::setEntryCodec(std::make_shared<ReversingCodec>());
  initStore();
  EXPECT_EQ(sp.get<QString>("login_entity"), std::nullopt);
  EXPECT_EQ(sp.get<QString>("lang"), QStringLiteral("zh"));
  EXPECT_EQ(errorLogs().size(), 1);
}

}  // namespace
}  // namespace sp_test
