#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "bench/ui_stall/data_maker.h"
#include "bench/ui_stall/stall_meter.h"

namespace ui_stall {

// What one action measured; `note` says when the measure is not the whole action (it failed, or did
// not end within its wait).
struct Outcome {
  double stallMs = 0;
  QString note;
};

struct Context {
  DataMaker& data;
  StallMeter& meter;
};

// One table row: an action on one data set. Each runs in a process of its own, stopped after
// `timeoutS` (the UI thread cannot be interrupted, only its process).
struct ScriptedAction {
  QString id;
  QString action;
  QString data;
  int timeoutS = 60;
  std::function<Outcome(Context&)> run;
};

// How long an action may take to reach its end before it is given up on, and how long its queued
// after-work (pictures arriving, late layouts) is given to run inside the measure.
inline constexpr int kActionWaitMs = 120000;
inline constexpr int kAfterWorkMs = 300;

// Starts the action with `trigger`, runs the event loop until `done` holds and then for the after-work,
// all inside the measure.
Outcome measureUntil(Context& context, const std::function<void()>& trigger, const std::function<bool()>& done,
                     int afterWorkMs = kAfterWorkMs);
// Runs the event loop until `done` holds (or kActionWaitMs passed); answers whether it held.
bool waitFor(const std::function<bool()>& done, int waitMs = kActionWaitMs);
// Runs the event loop for `ms`, so that queued work (pictures arriving, late layouts) runs.
void runFor(int ms);
// The note of an action that did not reach its end.
QString unfinishedNote();
// The window process's peak resident memory so far, for rows where a hostile peer could have grown it.
QString peakMemoryText();

void addCoreActions(std::vector<ScriptedAction>& actions);
void addStylePanelActions(std::vector<ScriptedAction>& actions);
void addCanvasExtensionActions(std::vector<ScriptedAction>& actions);
void addIndexActions(std::vector<ScriptedAction>& actions);
void addPromptWordActions(std::vector<ScriptedAction>& actions);

}  // namespace ui_stall
