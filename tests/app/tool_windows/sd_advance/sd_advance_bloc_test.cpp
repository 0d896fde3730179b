// The advanced settings window's rules over its real peers: the stand-in WebUI behind the current
// engine, the main window's event server over gRPC, the hub's end of the window's socket and the
// engine's settings file in a temporary user folder.
#include <QFile>

#include "app/ai_engine/ai_engine_manager.h"
#include "app/ai_engine/ai_factory.h"
#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "app/l10n/i18n.h"
#include "app/widgets/ui_services/loading_manager.h"
#include "foundation/base/async.h"
#include "tests/app/tool_windows/sd_advance/sd_advance_fixture.h"

namespace sd_advance_test {
namespace {

using sd_advance::AdvancedInputType;
using sd_advance::boundsOf;
using sd_advance::InputChangedEvent;
using sd_advance::SdAdvanceBloc;
using sd_advance::SliderEvent;
using sd_advance::UpDownButtonEvent;

// Helpers that send events the way the view does, each followed by settle() so the bloc has
// handled the event before the test reads its state.
class SdAdvanceBlocTest : public SdAdvanceFixture {
 protected:
  // Sends an edit with the field's own bounds from boundsOf, as the view does on each change of a
  // field's text.
  void type(SdAdvanceBloc& bloc, AdvancedInputType input, const QString& text) {
    const auto b = boundsOf(input);
    bloc.add(InputChangedEvent(input, text, b.min, b.max, b.step));
    settle();
  }
  // Sends an up or down press with the same bounds as the field, so the bloc can refuse a step
  // past min or max.
  void step(SdAdvanceBloc& bloc, AdvancedInputType input, bool up) {
    const auto b = boundsOf(input);
    bloc.add(UpDownButtonEvent(input, up, b.min, b.max, b.step));
    settle();
  }
  // Reads the current operation's record through the state's pointer, so it shows each edit at
  // once.
  static const ai_engine::StableDiffusionAdvanceCfg& record(const SdAdvanceBloc& bloc) {
    return *bloc.state()->record();
  }
};

// The fixture's WebUI entry gives the repaint record 30 steps, strength 7, seed -1 and picture
// difference 0.75, and its two checkpoint titles become the model list.
TEST_F(SdAdvanceBlocTest, OpeningFillsTheFieldsFromTheRecordAndTakesTheWebUisLoadedModel) {
  auto bloc = openWindow(QStringLiteral("repaint"));
  const auto& s = *bloc->state();
  EXPECT_EQ(s.curOperate, AIOperateKey::repaint);
  EXPECT_EQ(s.samplingStepEditCtrl->text(), "30");
  EXPECT_EQ(s.textStrengthEditCtrl->text(), "7");
  EXPECT_EQ(s.randomSeedCtrl->text(), "-1");
  EXPECT_EQ(s.picDiffEditCtrl->text(), "0.75");
  // The WebUI's checkpoint is the first title; the model list was refreshed from it.
  EXPECT_EQ(record(*bloc).model, "alpha");
  // Each name is the title without its file extension and bracketed tag, so "beta.safetensors
  // [bbbb2222]" is listed as "beta".
  ASSERT_EQ(s.globalCfg->stable_diffusion.modelList.size(), 2u);
  EXPECT_EQ(s.globalCfg->stable_diffusion.modelList[1].model_name, "beta");
  // The record is the engine's own: an edit through the state is an edit of the engine's settings.
  EXPECT_EQ(s.globalCfg.get(), s.aiEngine->getConfig().get());
}

// The empty word makes openWindow pass no launch arguments at all, so both a wrong word and a
// missing one are covered.
TEST_F(SdAdvanceBlocTest, AnUnknownOrMissingOperationWordEditsRepaint) {
  for (const QString& word : {QStringLiteral("no_such_operation"), QString()}) {
    auto bloc = openWindow(word);
    EXPECT_EQ(bloc->state()->curOperate, AIOperateKey::repaint) << word.toStdString();
  }
}

// Each typed text is clamped to its field's range. For example, "200" on steps (1 to 150) stores
// 150 with the range toast, empty text stores the minimum 1, and " 75 " is trimmed to 75 with no
// toast.
TEST_F(SdAdvanceBlocTest, TypedValuesAreBoundedWithTheRangeToastWhileTheFieldKeepsTheText) {
  struct Case {
    AdvancedInputType input;
    QString text;
    double stored;
    QString toast;  // "" = none
  };
  const QString steps = QStringLiteral("请输入1~150范围的数");
  const QString strength = QStringLiteral("请输入1~30范围的数");
  const QString diff = QStringLiteral("请输入0.01~1.0范围的数");
  const std::vector<Case> cases = {
      {AdvancedInputType::sampling_step, QStringLiteral("200"), 150, steps},
      {AdvancedInputType::sampling_step, QString(), 1, steps},
      {AdvancedInputType::sampling_step, QStringLiteral(" 75 "), 75, QString()},
      {AdvancedInputType::text_strength, QStringLiteral("0"), 1, strength},
      {AdvancedInputType::text_strength, QStringLiteral("45"), 30, strength},
      {AdvancedInputType::pic_diff, QStringLiteral("0"), 0.01, diff},
      {AdvancedInputType::pic_diff, QStringLiteral("0.5"), 0.5, QString()},
      {AdvancedInputType::pic_diff, QStringLiteral("1.5"), 1.0, diff},
  };
  auto bloc = openWindow(QStringLiteral("repaint"));
  // Drains the calls made while opening, so each case counts only its own message.
  callsToMain();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // The bloc must not rewrite the field's text after an edit; the widget keeps what was typed
    // even when the stored value was clamped.
    const QString fieldBefore = bloc->state()->controllerOf(c.input)->text();
    // Cleared per case so a toast from the previous case can't satisfy an empty expectation.
    clearToast();
    type(*bloc, c.input, c.text);
    EXPECT_DOUBLE_EQ(bloc->state()->valueOf(c.input), c.stored);
    EXPECT_EQ(toastText(), c.toast);
    EXPECT_EQ(bloc->state()->controllerOf(c.input)->text(), fieldBefore);
    // Every case, whether clamped or not, sends exactly one advanced_changed to the main window.
    EXPECT_EQ(callsToMain(), QStringList{kChanged});
  }
}

// The similarity_graph record starts at 0.4. Neither "." nor "0.3." parses as a number, so the
// value stays, no toast shows and the main window hears nothing.
TEST_F(SdAdvanceBlocTest, APictureDifferenceTextThatIsNoNumberStoresAndSendsNothing) {
  auto bloc = openWindow(QStringLiteral("similarity_graph"));
  callsToMain();
  for (const QString& text : {QStringLiteral("."), QStringLiteral("0.3.")}) {
    clearToast();
    type(*bloc, AdvancedInputType::pic_diff, text);
    EXPECT_DOUBLE_EQ(record(*bloc).pic_diff, 0.4);
    EXPECT_EQ(toastText(), QString());
  }
  EXPECT_TRUE(callsToMain().isEmpty());
}

// "0" parses but lies below 0.01, so it is corrected to 0.01 with the toast; the next keystroke's
// text "0.5" is in range and stored as typed.
TEST_F(SdAdvanceBlocTest, TypingAPictureDifferenceKeyByKeyCorrectsOnlyTheIncompleteTexts) {
  auto bloc = openWindow(QStringLiteral("repaint"));
  type(*bloc, AdvancedInputType::pic_diff, QStringLiteral("0"));
  EXPECT_EQ(toastText(), QStringLiteral("请输入0.01~1.0范围的数"));
  EXPECT_DOUBLE_EQ(record(*bloc).pic_diff, 0.01);
  clearToast();
  type(*bloc, AdvancedInputType::pic_diff, QStringLiteral("0.5"));
  EXPECT_DOUBLE_EQ(record(*bloc).pic_diff, 0.5);
  EXPECT_EQ(toastText(), QString());
}

// Seven slider events are queued before one settle; each sends its own message. The last move per
// field wins: steps 150, strength 29, picture difference 1.0.
TEST_F(SdAdvanceBlocTest, SliderSequencesStoreWholeNumbersAndWriteTheFieldTexts) {
  auto bloc = openWindow(QStringLiteral("repaint"));
  callsToMain();
  // The steps slider's divisions give even values; text strength's give fractions cut toward zero.
  const std::vector<std::tuple<AdvancedInputType, double, double, QString>> moves = {
      {AdvancedInputType::sampling_step, 2.0, 2, "2"},       {AdvancedInputType::sampling_step, 148.0, 148, "148"},
      {AdvancedInputType::sampling_step, 150.0, 150, "150"}, {AdvancedInputType::text_strength, 1.58, 1, "1"},
      {AdvancedInputType::text_strength, 29.42, 29, "29"},   {AdvancedInputType::pic_diff, 0.03, 0.03, "0.03"},
      {AdvancedInputType::pic_diff, 1.0, 1.0, "1.0"},
  };
  // No settle between adds, so the bloc must handle the queued events in order for the last value
  // to win.
  for (const auto& [input, value, stored, text] : moves) {
    bloc->add(SliderEvent(input, value));
  }
  settle();
  EXPECT_EQ(callsToMain().size(), static_cast<qsizetype>(moves.size()));
  EXPECT_EQ(record(*bloc).sampling_step, 150);
  EXPECT_EQ(record(*bloc).text_strength, 29);
  EXPECT_DOUBLE_EQ(record(*bloc).pic_diff, 1.0);
  EXPECT_EQ(bloc->state()->samplingStepEditCtrl->text(), "150");
  EXPECT_EQ(bloc->state()->textStrengthEditCtrl->text(), "29");
  EXPECT_EQ(bloc->state()->picDiffEditCtrl->text(), "1.0");

  // One value at a time, each drawn as the field's text.
  for (const auto& [input, value, stored, text] : moves) {
    bloc->add(SliderEvent(input, value));
    settle();
    EXPECT_DOUBLE_EQ(bloc->state()->valueOf(input), stored);
    EXPECT_EQ(bloc->state()->controllerOf(input)->text(), text);
  }
}

TEST_F(SdAdvanceBlocTest, UpAndDownStepWithinTheBoundsAndStopSilentlyAtThem) {
  auto bloc = openWindow(QStringLiteral("repaint"));
  // Picture difference steps land exactly on two decimals.
  bloc->add(SliderEvent(AdvancedInputType::pic_diff, 0.35));
  settle();
  step(*bloc, AdvancedInputType::pic_diff, true);
  // Compared with exact equality, so the step from 0.35 must land on the two-decimal value itself.
  EXPECT_EQ(record(*bloc).pic_diff, 0.36);
  EXPECT_EQ(bloc->state()->picDiffEditCtrl->text(), "0.36");
  // One step down from the default 30 steps gives 29, in both the record and the field.
  step(*bloc, AdvancedInputType::sampling_step, false);
  EXPECT_EQ(record(*bloc).sampling_step, 29);
  EXPECT_EQ(bloc->state()->samplingStepEditCtrl->text(), "29");
  // Drains the messages of the moves above before the bound checks count theirs.
  callsToMain();

  struct AtBound {
    AdvancedInputType input;
    double value;
    bool up;
  };
  // For each bound, the slider puts the value on it (one message). A step beyond it leaves value,
  // field text and main window untouched, and the opposite step moves off it with one message.
  for (const AtBound& c : std::vector<AtBound>{{AdvancedInputType::sampling_step, 150, true},
                                               {AdvancedInputType::sampling_step, 1, false},
                                               {AdvancedInputType::text_strength, 30, true},
                                               {AdvancedInputType::text_strength, 1, false},
                                               {AdvancedInputType::pic_diff, 1.0, true},
                                               {AdvancedInputType::pic_diff, 0.01, false}}) {
    SCOPED_TRACE(c.value);
    bloc->add(SliderEvent(c.input, c.value));
    settle();
    EXPECT_EQ(callsToMain(), QStringList{kChanged});
    // Captured to prove the refused step also leaves the field's text as it was.
    const QString field = bloc->state()->controllerOf(c.input)->text();
    step(*bloc, c.input, c.up);
    EXPECT_DOUBLE_EQ(bloc->state()->valueOf(c.input), c.value);
    EXPECT_EQ(bloc->state()->controllerOf(c.input)->text(), field);
    EXPECT_TRUE(callsToMain().isEmpty());
    // The other direction moves away from the bound.
    step(*bloc, c.input, !c.up);
    EXPECT_NE(bloc->state()->valueOf(c.input), c.value);
    EXPECT_EQ(callsToMain(), QStringList{kChanged});
  }
}

// The text_to_pic record already holds "DPM++ 2M Karras", so choosing it again sends no message.
// "Euler a" is stored and sends one.
TEST_F(SdAdvanceBlocTest, ChoosingTheSamplerAlreadySetDoesNothing) {
  auto bloc = openWindow(QStringLiteral("text_to_pic"));
  callsToMain();
  bloc->add(sd_advance::SamplingEvent(QStringLiteral("DPM++ 2M Karras")));
  settle();
  EXPECT_TRUE(callsToMain().isEmpty());
  bloc->add(sd_advance::SamplingEvent(QStringLiteral("Euler a")));
  settle();
  EXPECT_EQ(record(*bloc).sampling, "Euler a");
  EXPECT_EQ(callsToMain(), QStringList{kChanged});
}

// The main window's answer decides the switch: while it reports generating, the generating toast
// shows and both record and WebUI stay on alpha. Once it reports idle, the WebUI loads beta, the
// success toast shows, the loading overlay is gone and one message is sent.
TEST_F(SdAdvanceBlocTest, AModelSwitchReachesTheWebUiAtOnceAndIsRefusedWhileTheMainWindowGenerates) {
  auto bloc = openWindow(QStringLiteral("text_to_pic"));
  callsToMain();

  provider_->generating = true;
  bloc->add(sd_advance::ModelOptionEvent(QStringLiteral("beta")));
  // The switch asks the main window and then the WebUI, both asynchronously, so the test waits for
  // the toast that ends it.
  ASSERT_TRUE(base::processEventsUntil([&] { return !toastText().isEmpty(); }, kWaitMs));
  EXPECT_EQ(toastText(), SdAdvanceBloc::kGeneratingToast);
  EXPECT_EQ(record(*bloc).model, "alpha");
  // Matched by prefix because the WebUI reports the full checkpoint title, not the short name.
  EXPECT_TRUE(webui_.currentModel().startsWith("alpha"));
  EXPECT_TRUE(callsToMain().isEmpty());

  provider_->generating = false;
  clearToast();
  bloc->add(sd_advance::ModelOptionEvent(QStringLiteral("beta")));
  ASSERT_TRUE(base::processEventsUntil([&] { return !toastText().isEmpty(); }, kWaitMs));
  EXPECT_EQ(toastText(), l10n::I18N::text(l10n::LangKey::model_change_suc));
  EXPECT_EQ(record(*bloc).model, "beta");
  EXPECT_TRUE(webui_.currentModel().startsWith("beta"));
  EXPECT_FALSE(LoadingManager::instance().showing);
  EXPECT_EQ(callsToMain(), QStringList{kChanged});
}

// A 500 from the WebUI's options call gives the failure toast. The record keeps alpha, the loading
// overlay is hidden again and no change is announced.
TEST_F(SdAdvanceBlocTest, AModelSwitchTheWebUiRefusesKeepsThePreviousModel) {
  auto bloc = openWindow(QStringLiteral("repaint"));
  callsToMain();
  webui_.setFault(QStringLiteral("/sdapi/v1/options"), fake_sd_webui::Fault::Fail500);
  bloc->add(sd_advance::ModelOptionEvent(QStringLiteral("beta")));
  ASSERT_TRUE(base::processEventsUntil([&] { return !toastText().isEmpty(); }, kWaitMs));
  EXPECT_EQ(toastText(), l10n::I18N::text(l10n::LangKey::model_change_fail));
  EXPECT_EQ(record(*bloc).model, "alpha");
  EXPECT_FALSE(LoadingManager::instance().showing);
  EXPECT_TRUE(callsToMain().isEmpty());
}

// A settings file with its own two models and 42 steps for repaint is written before opening, and
// the WebUI is then set to fail.
TEST_F(SdAdvanceBlocTest, WithoutAnAnsweringWebUiTheWindowStillOpensWithTheStoredModelList) {
  ai_engine::StableDiffusionGlobalCfg cfg = ai_engine::StableDiffusionGlobalCfg::defCfg();
  cfg.stable_diffusion.host = webui_.baseUrl();
  cfg.stable_diffusion.modelList = {{"gamma.ckpt [cccc]", "gamma", ""}, {"delta.ckpt [dddd]", "delta", ""}};
  cfg.advance(QStringLiteral("repaint"))->sampling_step = 42;
  QFile file(settingsPath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QByteArray::fromStdString(cfg.toJson().dump()));
  file.close();
  webui_.setFault(QString(), fake_sd_webui::Fault::Fail500);

  auto bloc = openWindow(QStringLiteral("repaint"));
  // With no model list from the WebUI, the record takes the first stored entry, "gamma", and the
  // stored 42 is shown.
  EXPECT_EQ(record(*bloc).model, "gamma");
  EXPECT_EQ(bloc->state()->samplingStepEditCtrl->text(), "42");
}

TEST_F(SdAdvanceBlocTest, SavingWritesThisWindowsEditsOverWhatAnotherWindowSavedMeanwhile) {
  auto bloc = openWindow(QStringLiteral("repaint"));
  // The typed 88 lives only in memory until a save.
  type(*bloc, AdvancedInputType::sampling_step, QStringLiteral("88"));
  // Nothing is written before the window closes.
  EXPECT_EQ(advanceInFile("repaint")["sampling_step"], 30);

  // Another window's engine object saves a different field of the same file.
  auto other = ai_engine::AIFactory::obtainEngine(std::make_shared<ai_engine::AIEngineItemEntity>(entry_));
  // A second engine object for the same entry reads the file, changes fields this window never
  // edited, and flushes them.
  auto otherCfg = base::runToCompletion(other->loadConfig(true), kWaitMs);
  otherCfg->advance(QStringLiteral("repaint"))->text_strength = 12;
  otherCfg->advance(QStringLiteral("text_to_pic"))->sampling = QStringLiteral("Heun");
  base::runToCompletion(other->flushConfig(), kWaitMs);

  // Afterwards the file holds this window's 88 next to the other window's 12 and "Heun". The save
  // must not write back the window's whole record, whose text strength is still 7.
  base::runToCompletion(bloc->saveAndWait(), kWaitMs);
  const Json repaint = advanceInFile("repaint");
  EXPECT_EQ(repaint["sampling_step"], 88);
  EXPECT_EQ(repaint["text_strength"], 12);
  EXPECT_EQ(advanceInFile("text_to_pic")["sampling"], "Heun");
  // The save ends by telling the main window, so the last call is advanced_changed.
  EXPECT_TRUE(callsToMain().endsWith(kChanged));
}

TEST_F(SdAdvanceBlocTest, SaveOfAClosedBlocStillCompletes) {
  auto bloc = openWindow(QStringLiteral("repaint"));
  // Closing first, so saveAndWait meets a bloc that no longer handles events.
  bloc->close();
  // The closed bloc drops the save; whoever waits on it (the window's close) is let go all the same.
  EXPECT_NO_THROW(base::runToCompletion(bloc->saveAndWait(), kWaitMs)) << "the save of a closed bloc never ended";
}

// The unsaved 99 must survive a reload. A message addressed to window 10 is ignored, while one to
// window 20 replaces the engine object, and the file and record then both hold 99.
TEST_F(SdAdvanceBlocTest, ReloadingOnAdvancedChangedKeepsTheEditsNotYetSaved) {
  auto bloc = openWindow(QStringLiteral("repaint"));
  type(*bloc, AdvancedInputType::sampling_step, QStringLiteral("99"));
  const auto firstEngine = bloc->state()->aiEngine;

  // A message for another window changes nothing.
  deliver(kChanged, Json{{"windowId", 10}}, kEngineListWindowId);
  callsToMain();
  // Settling after the ignored message gives any reload it might start the time to show up.
  settle();
  EXPECT_EQ(bloc->state()->aiEngine, firstEngine);

  deliver(kChanged, Json{{"windowId", 20}}, kEngineListWindowId);
  // The new engine object comes first, and the view state is INITED only after the record is in
  // place, so the test waits for both.
  ASSERT_TRUE(base::processEventsUntil([&] { return bloc->state()->aiEngine != firstEngine; }, kWaitMs));
  ASSERT_TRUE(waitInited(*bloc));
  // The file holds 99 because the reload wrote the unsaved edit before reading the file again.
  EXPECT_EQ(advanceInFile("repaint")["sampling_step"], 99);
  EXPECT_EQ(record(*bloc).sampling_step, 99);
  EXPECT_EQ(bloc->state()->samplingStepEditCtrl->text(), "99");
}

// During the slow reload, edits must not touch the record being replaced. They send no message,
// leave the first engine's record at 99, and the new record shows 99 and strength 7.
TEST_F(SdAdvanceBlocTest, WhileAReloadRunsNoEditIsTakenIntoTheRecordBeingReplaced) {
  auto bloc = openWindow(QStringLiteral("repaint"));
  type(*bloc, AdvancedInputType::sampling_step, QStringLiteral("99"));
  const auto firstEngine = bloc->state()->aiEngine;
  callsToMain();
  // A slow WebUI: the reload's connection check and model read take a while after its flush.
  webui_.setFault(QString(), fake_sd_webui::Fault::Delay, 1200);
  deliver(kChanged, Json{{"windowId", 20}}, kEngineListWindowId);
  // Waiting for the file to hold 99 shows the flush has run, and the delayed WebUI calls are still
  // pending.
  ASSERT_TRUE(base::processEventsUntil([&] { return advanceInFile("repaint")["sampling_step"] == 99; }, kWaitMs));

  type(*bloc, AdvancedInputType::sampling_step, QStringLiteral("42"));
  bloc->add(sd_advance::SamplingEvent(QStringLiteral("Euler")));
  step(*bloc, AdvancedInputType::text_strength, true);
  settle();
  EXPECT_TRUE(callsToMain().isEmpty()) << "the main window hears of no change that would be lost";
  // The first engine's record kept 99 although 42 was typed meanwhile.
  EXPECT_EQ(firstEngine->getConfig()->advance("repaint")->sampling_step, 99);

  ASSERT_TRUE(base::processEventsUntil([&] { return bloc->state()->aiEngine != firstEngine; }, kWaitMs));
  ASSERT_TRUE(waitInited(*bloc));
  EXPECT_EQ(record(*bloc).sampling_step, 99);
  EXPECT_EQ(record(*bloc).text_strength, 7);
  EXPECT_EQ(bloc->state()->samplingStepEditCtrl->text(), "99");
  // Edits are taken again once the new engine is in.
  type(*bloc, AdvancedInputType::sampling_step, QStringLiteral("42"));
  EXPECT_EQ(record(*bloc).sampling_step, 42);
  EXPECT_EQ(callsToMain(), QStringList{kChanged});
}

// After the switch, the WebUI engine's file keeps the typed 21. The server engine brings its one
// model "Lumetra-Model" and its own default strength 7, and later edits go to its own file.
TEST_F(SdAdvanceBlocTest, AfterAnEngineSwitchTheWindowEditsTheNewEngineAndThePreviousKeepsItsEdits) {
  auto bloc = openWindow(QStringLiteral("text_to_pic"));
  type(*bloc, AdvancedInputType::text_strength, QStringLiteral("21"));

  // The engine list window makes the built-in server engine current, then tells this window.
  auto& manager = ai_engine::AIEngineManager::instance();
  auto server = ai_engine::AIEngineItemEntity::newDefEntity(
      true, QString::fromLatin1(ai_engine::AIEngineItemEntity::kEngineServer),
      QString::fromLatin1(ai_engine::AIEngineItemEntity::kTrialEngineId));
  base::runToCompletion(manager.add(server), kWaitMs);
  deliver(kChanged, Json{{"windowId", 20}}, kEngineListWindowId);
  ASSERT_TRUE(base::processEventsUntil(
      [&] { return bloc->state()->aiEngine && bloc->state()->aiEngine->entity->id == "-9"; }, kWaitMs));
  ASSERT_TRUE(waitInited(*bloc));

  // The switch flushed the previous engine's pending edit before leaving it.
  EXPECT_EQ(advanceInFile("text_to_pic")["text_strength"], 21);
  const auto& models = bloc->state()->globalCfg->stable_diffusion.modelList;
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0].model_name, "Lumetra-Model");
  EXPECT_EQ(record(*bloc).model, "Lumetra-Model");
  EXPECT_EQ(bloc->state()->textStrengthEditCtrl->text(), "7");

  // The server engine's parameters are edited and saved into its own settings file.
  type(*bloc, AdvancedInputType::sampling_step, QStringLiteral("64"));
  base::runToCompletion(bloc->saveAndWait(), kWaitMs);
  // The server engine's own settings file, read back to find the 64 under text_to_pic.
  QFile file(bloc->state()->aiEngine->_getCfgFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const Json saved = Json::parse(file.readAll().toStdString());
  EXPECT_EQ(saved["advanceds"]["text_to_pic"]["sampling_step"], 64);
}

// Removing the engine list file and resetting the manager leaves no engine. Opening then makes the
// server entity current, and getCurrent reports id "-9" afterwards.
TEST_F(SdAdvanceBlocTest, WithoutAnyEngineTheBuiltInServerEngineBecomesCurrent) {
  QFile::remove(dir_.filePath("Usr/ai_cfg.json"));
  ai_engine::AIEngineManager::instance().resetState();
  auto bloc = openWindow(QStringLiteral("repaint"));
  EXPECT_EQ(bloc->state()->aiEngine->entity->engine, "server");
  const auto current = base::runToCompletion(ai_engine::AIEngineManager::instance().getCurrent(), kWaitMs);
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(current->id, "-9");
}

TEST_F(SdAdvanceBlocTest, WindowMessagesActOnlyWhenAddressedToThisWindow) {
  auto bloc = openWindow(QStringLiteral("repaint"));
  const auto engine = bloc->state()->aiEngine;
  // Null arguments, a JSON text inside a string, windowId given as a string, and an empty object:
  // none of them counts as addressed to window 20.
  for (const Json& arguments : {Json(nullptr), Json("{\"windowId\": 20}"), Json{{"windowId", "20"}}, Json::object()}) {
    deliver(kChanged, arguments, kEngineListWindowId);
  }
  callsToMain();
  settle();
  // The same engine object and the INITED state show that no reload started.
  EXPECT_EQ(bloc->state()->aiEngine, engine);
  EXPECT_EQ(bloc->state()->viewStat, bramble::ViewStat::INITED);
}

}  // namespace
}  // namespace sd_advance_test
