#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "app/multi_window/detached_process.h"
#include "foundation/base/async.h"

namespace multi_window {

// The first argument of a spare tool-window process.
inline constexpr char kSpareWindowArgument[] = "multi_window_spare";
// The first argument of a tool-window process started for a window at once, with no spare to hand
// it to. It hears its window as a spare does; only its hub does not wait for it to be ready.
inline constexpr char kHandedWindowArgument[] = "multi_window_handed";
// The descriptor on which a spare hears which window it is to be.
inline constexpr int kSpareAssignmentFd = kPassedDescriptor;

// Whether a process's first argument makes it wait for its window on kSpareAssignmentFd.
bool waitsForItsWindow(const char* firstArgument);
// How long after the main window's start, or a window's opening, the main window starts its spare:
// long enough that the spare's own start does not slow them down.
inline constexpr int kSpareWindowDelayMs = 1500;

// How long the main window gives its spare to be waiting, take its window and say so. A waiting spare
// answers at once; one that has hung must not hold the main window long: the window then starts as a
// new process.
inline constexpr int kSpareHandTimeoutMs = 1000;

// What a window process is handed on its socket, never on its command line or in its environment:
// both stand in /proc for the window's whole life, the command line for every user to read. The start
// text carries the designer's prompts; the secret and the token are what make a process a window.
struct SpareAssignment {
  QStringList arguments;  // "multi_window", the window id, the start text
  QProcessEnvironment environment;
  QString windowSecret;       // the event server's secret for the window-only requests
  QString registrationToken;  // the one-time token the window registers with
};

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
  // is no spare, it is being handed another window, it has gone away, or it is not waiting and has not
  // acknowledged the window within the hand time-out. A spare not taken is ended, unless it has gone
  // already; a fresh process must then be started. Every wait is on the event loop: a spare that is
  // stopped or hung never holds up the window. -1 too when this object goes meanwhile.
  QCoro::Task<qint64> hand(SpareAssignment assignment);
  // Whether a hand is under way; the spare is no one else's until it ends.
  bool isHanding() const { return isHanding_; }

 private:
  enum class HandOutcome { done, gone, hung };
  QCoro::Task<HandOutcome> send(std::string text, QDeadlineTimer deadline);
  // Waits for the spare's next byte, which must be `expected`.
  QCoro::Task<HandOutcome> receive(char expected, QDeadlineTimer deadline);
  void release();

  int handTimeoutMs_;
  int fd_ = -1;
  std::shared_ptr<DetachedChild> child_;
  bool waiting_ = false;
  bool isHanding_ = false;
  base::Lifetime lifetime_;
};

// Starts `program multi_window_handed` and hands it `assignment` as a spare would be handed it, without
// waiting for the process: its end of the socket is written as the process reads and then held, as
// a child of `parent`, until the process acknowledges, goes away or `holdMs` has passed. Answers the
// process id, or -1 with the reason in `error`.
qint64 startHandedWindow(const QString& program, const SpareAssignment& assignment, int holdMs, QObject* parent,
                         QString* error);

// The first thing a spare process does: its socket to the hub passes to no program it starts, before or
// after it becomes a window.
void keepSpareSocketPrivate(int fd = kSpareAssignmentFd);

// The spare's end: tells the hub it is ready, waits for its window and acknowledges it. Nothing when
// the hub went away without handing one, handed something that does not read, or gave up on the spare
// before it could acknowledge.
std::optional<SpareAssignment> waitForSpareAssignment(int fd = kSpareAssignmentFd);

// A process started as a spare or handed window: waits for its window, takes on the environment it was
// handed when it is a spare (before anything reads it), keeps the registration token for its hub client (see
// takeRegistrationToken) and answers what it was handed; the caller keeps the window secret. Nothing
// when no window came.
std::optional<SpareAssignment> becomeHandedWindow();

}  // namespace multi_window
