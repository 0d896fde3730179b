#include <optional>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSet>

#include "app/ai_engine/ai_engine_manager.h"
#include "tests/app/ai_engine/ai_engine_fixture.h"

namespace ai_engine_test {
namespace {

using ai_engine::AIEngineItemEntity;
using ai_engine::AIEngineManager;

using EngineListTest = AiEngineTest;

enum class ListOp { add, del, delSelectFirst, use, modify };

const char* listOpName(ListOp op) {
  switch (op) {
    case ListOp::add:
      return "add";
    case ListOp::del:
      return "del";
    case ListOp::delSelectFirst:
      return "del(selectFirst)";
    case ListOp::use:
      return "use";
    case ListOp::modify:
      return "modify";
  }
  return "?";
}

TEST_F(EngineListTest, ChangesToTheListAndWhetherTheyAreWritten) {
  struct Case {
    const char* before;
    ListOp op;
    const char* id;
    const char* after;
    bool written;
    std::optional<bool> used;  // use()'s answer
  };
  const Case cases[] = {
      {"a* b", ListOp::add, "c", "c* a b", true, {}},
      {"a* b", ListOp::add, "b", "a b*", true, {}},  // replaced in place, not duplicated
      {"", ListOp::add, "a", "a*", true, {}},
      {"a* b c", ListOp::delSelectFirst, "a", "b* c", true, {}},
      {"a*", ListOp::delSelectFirst, "a", "", true, {}},
      {"a* b c", ListOp::del, "b", "a* c", true, {}},
      {"a b* c", ListOp::del, "a", "b* c", true, {}},
      {"a* b", ListOp::delSelectFirst, "x", "a* b", false, {}},
      {"", ListOp::del, "x", "", false, {}},
      {"a* b", ListOp::use, "a", "a* b", false, false},
      {"a* b", ListOp::use, "b", "a b*", true, true},
      {"", ListOp::use, "a", "", false, false},
      // A hand-edited list without a current entry: switching still works.
      {"a b", ListOp::use, "b", "a b*", true, true},
      // Switching to an entry the list does not hold would only clear the current engine.
      {"a* b", ListOp::use, "x", "a* b", false, false},
      {"a* b", ListOp::modify, "b", "a* b", true, {}},
      {"a* b", ListOp::modify, "x", "a* b", false, {}},
      {"", ListOp::modify, "a", "", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " | " + listOpName(c.op) + " " + c.id);
    base::WindowScope window(1);
    registerAssets(usrFolder());
    // Pretty-printed, so any rewrite (always compact) shows in the bytes.
    const QByteArray before = QByteArray::fromStdString(listFromShape(c.before).dump(2));
    writeBytes("ai_cfg.json", before);
    AIEngineManager& manager = AIEngineManager::instance();
    ASSERT_EQ(manager.path(), file("ai_cfg.json"));
    run(manager.loadFromFile());

    const AIEngineItemEntity item = sdItem(c.id, QStringLiteral("changed"));
    std::optional<bool> used;
    switch (c.op) {
      case ListOp::add:
        run(manager.add(item));
        break;
      case ListOp::del:
        run(manager.del(item, false));
        break;
      case ListOp::delSelectFirst:
        run(manager.del(item, true));
        break;
      case ListOp::use:
        used = run(manager.use(item)) == AIEngineManager::UseResult::switched;
        break;
      case ListOp::modify:
        run(manager.modify(item));
        break;
    }

    EXPECT_EQ(listShape(manager.data), QString::fromUtf8(c.after));
    EXPECT_EQ(used, c.used);
    const QByteArray now = readBytes("ai_cfg.json");
    EXPECT_EQ(now != before, c.written);
    if (c.written) {
      EXPECT_EQ(Json::parse(now.toStdString()), manager.toJson());
      if (c.op == ListOp::add || c.op == ListOp::use || c.op == ListOp::modify) {
        for (const auto& entry : manager.data.list) {
          if (entry.id == c.id) {
            EXPECT_EQ(entry.nickname, QStringLiteral("changed"));
          }
        }
      }
    }
  }
}

TEST_F(EngineListTest, GetCurrentReadsTheFileAgainAndAnswersNothingOnAnyFailure) {
  AIEngineManager& manager = AIEngineManager::instance();
  EXPECT_EQ(run(manager.getCurrent()), std::nullopt);  // no file

  writeBytes("ai_cfg.json", QByteArray::fromStdString(listFromShape("a b* c*").dump()));
  auto current = run(manager.getCurrent());
  ASSERT_TRUE(current);
  EXPECT_EQ(current->id, "b");  // a hand-written second current entry is ignored

  for (const char* bad : {"{broken", R"({"list": [{"id": 1}]})", R"({"list": "x"})", R"({"list": [{"id": "a",
       "engine": "stable_diffusion", "name": null, "curUse": "yes", "stableDiffusionCfg": null}]})"}) {
    SCOPED_TRACE(bad);
    writeBytes("ai_cfg.json", bad);
    EXPECT_EQ(run(manager.getCurrent()), std::nullopt);
  }
  writeBytes("ai_cfg.json", QByteArray::fromStdString(listFromShape("a b").dump()));
  EXPECT_EQ(run(manager.getCurrent()), std::nullopt);
}

TEST_F(EngineListTest, DeletingTheOnlyEngineLeavesNoCurrentEngine) {
  AIEngineManager& manager = AIEngineManager::instance();
  run(manager.add(sdItem("a")));
  run(manager.del(sdItem("a"), true));
  EXPECT_EQ(Json::parse(readBytes("ai_cfg.json").toStdString()), Json::parse(R"({"list": []})"));
  EXPECT_EQ(run(manager.getCurrent()), std::nullopt);
}

TEST_F(EngineListTest, TrialEngineIsCreatedOnceAndBecomesCurrentWhenMissing) {
  AIEngineManager& manager = AIEngineManager::instance();
  run(manager.createTrialEngine());
  const QByteArray first = readBytes("ai_cfg.json");
  EXPECT_EQ(first, QByteArray(R"({"list":[{"id":"-9","engine":"server","name":null,"curUse":true,)"
                              R"("stableDiffusionCfg":{"host":""}}]})"));
  run(manager.createTrialEngine());
  EXPECT_EQ(readBytes("ai_cfg.json"), first);

  // Present but not current: left alone, nothing written.
  const QByteArray sdCurrent = QByteArray::fromStdString(
      Json{{"list", {sdItem("a").toJson(), AIEngineItemEntity::newDefEntity(false, "server", "-9").toJson()}}}.dump(2));
  writeBytes("ai_cfg.json", sdCurrent);
  run(manager.createTrialEngine());
  EXPECT_EQ(readBytes("ai_cfg.json"), sdCurrent);

  // Missing at a start while another engine is current: back in front, and current.
  writeBytes("ai_cfg.json", QByteArray::fromStdString(listFromShape("a* b").dump()));
  run(manager.createTrialEngine());
  EXPECT_EQ(listShape(manager.data), "-9* a b");
  auto current = run(manager.getCurrent());
  ASSERT_TRUE(current);
  EXPECT_EQ(current->engine, "server");
}

TEST_F(EngineListTest, EachWindowStartingCreatesTheTrialEngineOnlyOnce) {
  run(AIEngineManager::instance().createTrialEngine());
  otherWindow().makeCurrent();
  run(AIEngineManager::instance().createTrialEngine());
  mainWindow().makeCurrent();
  auto onFile = ai_engine::AIEngineListEntity::fromJson(Json::parse(readBytes("ai_cfg.json").toStdString()));
  EXPECT_EQ(listShape(onFile), "-9*");
}

TEST_F(EngineListTest, TwoWindowsKeepEachOthersEntries) {
  AIEngineManager& mine = AIEngineManager::instance();
  run(mine.createTrialEngine());
  otherWindow().makeCurrent();
  AIEngineManager& theirs = AIEngineManager::instance();
  run(theirs.loadFromFile());
  mainWindow().makeCurrent();

  run(mine.add(sdItem("x")));  // the other window has not seen x
  otherWindow().makeCurrent();
  run(theirs.add(sdItem("y")));
  EXPECT_EQ(listShape(theirs.data), "y* x -9");
  mainWindow().makeCurrent();

  // Still believing x is current, this window deletes it: y, now current, stays the only current one.
  run(mine.del(sdItem("x"), true));
  EXPECT_EQ(listShape(mine.data), "y* -9");
  otherWindow().makeCurrent();
  run(theirs.modify(sdItem("-9", "renamed")));  // stale copy still holds x
  mainWindow().makeCurrent();

  auto onFile = ai_engine::AIEngineListEntity::fromJson(Json::parse(readBytes("ai_cfg.json").toStdString()));
  EXPECT_EQ(listShape(onFile), "y* -9");
  EXPECT_EQ(onFile.list.last().nickname, QStringLiteral("renamed"));
  EXPECT_EQ(run(mine.use(sdItem("-9"))), AIEngineManager::UseResult::switched);
  EXPECT_EQ(run(mine.getCurrent())->id, "-9");
}

TEST_F(EngineListTest, AChangeThatCannotBeWrittenSaysSoAndLeavesTheFileAsItWas) {
  writeBytes("ai_cfg.json", QByteArray::fromStdString(listFromShape("a* b").dump(2)));
  const QByteArray before = readBytes("ai_cfg.json");
  AIEngineManager& manager = AIEngineManager::instance();
  run(manager.loadFromFile());
  manager.setLockTimeoutMs(50);
  QLockFile otherWindow(file("ai_cfg.json.lock"));
  ASSERT_TRUE(otherWindow.tryLock(0));
  EXPECT_FALSE(run(manager.add(sdItem("n"))));
  EXPECT_FALSE(run(manager.modify(sdItem("b", "renamed"))));
  EXPECT_FALSE(run(manager.del(sdItem("b"), false)));
  run(manager.loadFromFile(true));
  EXPECT_EQ(run(manager.use(sdItem("a"))), AIEngineManager::UseResult::unchanged) << "nothing to write";
  EXPECT_EQ(run(manager.use(sdItem("b"))), AIEngineManager::UseResult::notSaved);
  EXPECT_EQ(readBytes("ai_cfg.json"), before);
  otherWindow.unlock();
  EXPECT_TRUE(run(manager.del(sdItem("gone"), false))) << "an entry already gone needs no write";
  EXPECT_EQ(readBytes("ai_cfg.json"), before);
}

TEST_F(EngineListTest, ADamagedFileIsMovedAsideAndTheListStartsAgain) {
  const auto aside = [this] { return QDir(usrFolder()).entryList({"ai_cfg.json.damaged-*"}, QDir::Files); };
  const auto onFile = [this] {
    return listShape(ai_engine::AIEngineListEntity::fromJson(Json::parse(readBytes("ai_cfg.json").toStdString())));
  };
  // Found at the start of the main window: the built-in engine is there again.
  const QByteArray damaged = "{\"list\": [ broken";
  writeBytes("ai_cfg.json", damaged);
  AIEngineManager& manager = AIEngineManager::instance();
  run(manager.createTrialEngine());
  EXPECT_EQ(onFile(), "-9*");
  ASSERT_TRUE(run(manager.getCurrent()).has_value());
  EXPECT_EQ(run(manager.getCurrent())->id, "-9");
  ASSERT_EQ(aside().size(), 1);
  EXPECT_EQ(readBytes(aside().first()), damaged);

  // Found when a change is written: the change goes onto an empty list.
  const QByteArray badEntry = R"({"list": [{"id": "a", "engine": 5}]})";
  writeBytes("ai_cfg.json", badEntry);
  run(manager.add(sdItem("b")));
  EXPECT_EQ(onFile(), "b*");
  EXPECT_EQ(aside().size(), 2);

  // Found by a reader: it answers the list it starts again with.
  writeBytes("ai_cfg.json", damaged);
  EXPECT_EQ(run(manager.getCurrent()), std::nullopt);
  EXPECT_FALSE(QFileInfo::exists(file("ai_cfg.json")));
  EXPECT_EQ(aside().size(), 3);
}

TEST_F(EngineListTest, TwoProcessesAddingAtOnceLoseNoEntry) {
  constexpr int kEach = 25;
  auto start = [&](const QString& prefix) {
    auto process = std::make_unique<QProcess>();
    process->setProgram(QStringLiteral(ENGINE_LIST_WRITER_PATH));
    process->setArguments({usrFolder(), prefix, QString::number(kEach)});
    process->start();
    return process;
  };
  auto a = start(QStringLiteral("a"));
  auto b = start(QStringLiteral("b"));
  for (QProcess* writer : {a.get(), b.get()}) {
    ASSERT_TRUE(writer->waitForFinished(180000));
    EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().toStdString();
  }
  AIEngineManager& manager = AIEngineManager::instance();
  run(manager.loadFromFile(true));
  QSet<QString> ids;
  int current = 0;
  for (const auto& entry : manager.data.list) {
    ids.insert(entry.id);
    current += entry.curUse ? 1 : 0;
  }
  EXPECT_EQ(manager.data.list.size(), ids.size());  // no duplicates, the trial entry included
  EXPECT_TRUE(ids.contains("-9"));
  for (const char* prefix : {"a", "b"})
    for (int i = 0; i < kEach; ++i) EXPECT_TRUE(ids.contains(QStringLiteral("%1%2").arg(prefix).arg(i)));
  EXPECT_EQ(current, 1);
}

}  // namespace
}  // namespace ai_engine_test
