#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "app/multi_window/hub/detached_process.h"

namespace multi_window {

// The first argument of a spare tool-window process.
inline constexpr char kSpareWindowArgument[] = "multi_window_spare";
// The descriptor on which a spare hears which window it is to be.
inline constexpr int kSpareAssignmentFd = kPassedDescriptor;
// How long after the main window's start, or a window's opening, the main window starts its spare:
// long enough that the spare's own start does not slow them down.
inline constexpr int kSpareWindowDelayMs = 1500;

// How long the main window gives its spare to be waiting, take its window and say so. A waiting spare
// answers at once; one that has hung must not hold the main window long: the window then starts as a
// new process.
inline constexpr int kSpareHandTimeoutMs = 1000;

// A tool-window process the main window starts ahead of need. It loads the program and its libraries,
// connects to the display and registers the fonts, then waits; when a window is opened it is handed
// the command line and environment a fresh window process would have had and carries on as that
// window. Nothing it has done by then depends on the user's settings or on which window it becomes.
// Without the spare, a tool window spends about twice a bare Qt window's start-up before its page.
//
// The hub end: one spare at a time. Gone with this object, the spare's socket closes and the spare ends.
class SpareWindow {
 public:
  explicit SpareWindow(int handTimeoutMs = kSpareHandTimeoutMs) : handTimeoutMs_(handTimeoutMs) {}
  SpareWindow(const SpareWindow&) = delete;
  SpareWindow& operator=(const SpareWindow&) = delete;
  ~SpareWindow();

  // Starts `program multi_window_spare` with `environment`; false (see `error`) when it cannot start.
  bool start(const QString& program, const QProcessEnvironment& environment, QString* error);
  bool started() const { return fd_ >= 0; }
  qint64 pid() const { return child_ ? child_->pid() : -1; }
  // Whether the started spare has finished its preparations and is waiting.
  bool waiting();

  // Hands the spare its window and lets it go: from then on it is that window's process and no longer
  // the hub's spare. Answers its process id once the spare has acknowledged the window; -1 when there
  // is no spare, it has gone away, or it is not waiting and has not acknowledged the window within
  // the hand time-out. A spare not taken is ended, unless it has gone already; a fresh process must
  // then be started.
  qint64 hand(const QStringList& arguments, const QProcessEnvironment& environment);

 private:
  enum class HandOutcome { done, gone, hung };
  HandOutcome send(const std::string& text, const QDeadlineTimer& deadline);
  // Waits for the spare's next byte, which must be `expected`.
  HandOutcome receive(char expected, const QDeadlineTimer& deadline);
  void release();

  int handTimeoutMs_;
  int fd_ = -1;
  std::shared_ptr<DetachedChild> child_;
  bool waiting_ = false;
};

// What a spare is handed.
struct SpareAssignment {
  QStringList arguments;
  QProcessEnvironment environment;
};

// The first thing a spare process does: its socket to the hub passes to no program it starts, before or
// after it becomes a window.
void keepSpareSocketPrivate(int fd = kSpareAssignmentFd);

// The spare's end: tells the hub it is ready, waits for its window and acknowledges it. Nothing when
// the hub went away without handing one, handed something that does not read, or gave up on the spare
// before it could acknowledge.
std::optional<SpareAssignment> waitForSpareAssignment(int fd = kSpareAssignmentFd);

// A process started as a spare: waits for its window, takes on the environment it was handed (before
// anything reads it) and answers the window's command line. Nothing when no window came.
std::optional<QStringList> becomeHandedWindow();

}  // namespace multi_window
