#pragma once

#include <functional>
#include <optional>

#include <QDateTime>

namespace widget_collections::base_button_tap {

// After an accepted tap every tap in the window is dropped until this much later.
constexpr int kQuietAfterTapMs = 200;
// A tap further than this before the mark can only come from a clock set back; it passes.
constexpr int kClockSetBackMs = 1000;

using Clock = std::function<QDateTime()>;

// The window-wide debounce every tap control passes its tap through: runs onPressed unless the
// tap comes too soon after the last accepted one. An error onPressed raises is logged, not passed on.
void ValidHit(const std::function<void()>& onPressed);

// The current window's mark: the first time a tap is accepted again (none before any tap).
std::optional<QDateTime> nextAcceptedTime();

// The clock the current window's debounce reads; an empty clock restores local time. Tests use it
// to place taps at exact distances.
void setClock(Clock clock);

}  // namespace widget_collections::base_button_tap
