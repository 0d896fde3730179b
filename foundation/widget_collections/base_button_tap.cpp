#include "foundation/widget_collections/base_button_tap.h"

#include <exception>

#include "foundation/base/window_scope.h"
#include "foundation/log_wrapper/log_x.h"

namespace widget_collections::base_button_tap {
namespace {
struct TapDebounce {
  std::optional<QDateTime> mark;
  Clock clock;
};

TapDebounce& windowDebounce() { return base::WindowScope::current().slot<TapDebounce>(); }

QDateTime readClock(const TapDebounce& debounce) {
  return debounce.clock ? debounce.clock() : QDateTime::currentDateTime();
}

void runReportingErrors(const std::function<void()>& onPressed) {
  if (!onPressed) return;
  try {
    onPressed();
  } catch (const std::exception& error) {
    LogX::e(QString::fromUtf8(error.what()));
  } catch (...) {
    LogX::e(QStringLiteral("unknown error"));
  }
}
}  // namespace

void ValidHit(const std::function<void()>& onPressed) {
  TapDebounce& debounce = windowDebounce();
  const QDateTime tappedAt = readClock(debounce);
  if (debounce.mark && tappedAt <= *debounce.mark && tappedAt.msecsTo(*debounce.mark) <= kClockSetBackMs) {
    LogX::d(QStringLiteral("无效时间"));
    return;
  }
  runReportingErrors(onPressed);
  debounce.mark = tappedAt.addMSecs(kQuietAfterTapMs);
}

std::optional<QDateTime> nextAcceptedTime() { return windowDebounce().mark; }

void setClock(Clock clock) { windowDebounce().clock = std::move(clock); }

}  // namespace widget_collections::base_button_tap
