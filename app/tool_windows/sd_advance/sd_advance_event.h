#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include <QString>

#include "app/tool_windows/sd_advance/sd_advance_state.h"
#include "foundation/bramble/i_event.h"

namespace sd_advance {

struct SdAdvanceEvent : bramble::IEvent {
  static constexpr std::string_view kTypeName = "SdAdvanceEvent";

 protected:
  SdAdvanceEvent() = default;
};

// The page's first event, and again when another window says the engine changed.
struct SdAdvanceInitEvent : SdAdvanceEvent {
  static constexpr std::string_view kTypeName = "SdAdvanceInitEvent";
};

struct SdAdvanceRefreshEvent : SdAdvanceEvent {
  static constexpr std::string_view kTypeName = "SdAdvanceRefreshEvent";
};

// Runs its callback when the last holder lets it go: a save's event is held until its handler ends.
struct SaveTicket {
  explicit SaveTicket(std::function<void()> onGone) : onGone(std::move(onGone)) {}
  ~SaveTicket() {
    if (onGone) onGone();
  }
  SaveTicket(const SaveTicket&) = delete;
  SaveTicket& operator=(const SaveTicket&) = delete;
  std::function<void()> onGone;
};

// The close icon: the engine's settings file is written before the window closes.
struct SdAdvanceSaveEvent : SdAdvanceEvent {
  static constexpr std::string_view kTypeName = "SdAdvanceSaveEvent";
  // Tells whoever waits for the save that it has ended; none when nobody waits.
  std::shared_ptr<SaveTicket> ticket;
};

struct ModelOptionEvent : SdAdvanceEvent {
  static constexpr std::string_view kTypeName = "ModelOptionEvent";
  explicit ModelOptionEvent(QString name) : name(std::move(name)) {}
  QString name;  // a model_name of the engine's model list
};

struct SamplingEvent : SdAdvanceEvent {
  static constexpr std::string_view kTypeName = "SamplingEvent";
  explicit SamplingEvent(QString name) : name(std::move(name)) {}
  QString name;
};

struct SliderEvent : SdAdvanceEvent {
  static constexpr std::string_view kTypeName = "SliderEvent";
  SliderEvent(AdvancedInputType type, double value) : type(type), value(value) {}
  AdvancedInputType type;
  double value;
};

struct UpDownButtonEvent : SdAdvanceEvent {
  static constexpr std::string_view kTypeName = "UpDownButtonEvent";
  UpDownButtonEvent(AdvancedInputType type, bool isUp, double min, double max, double step = 1)
      : type(type), isUp(isUp), max(max), min(min), step(step) {}
  AdvancedInputType type;
  bool isUp;
  double max;
  double min;
  double step;
};

struct InputChangedEvent : SdAdvanceEvent {
  static constexpr std::string_view kTypeName = "InputChangedEvent";
  InputChangedEvent(AdvancedInputType type, QString text, double min, double max, double step = 1)
      : type(type), text(std::move(text)), max(max), min(min), step(step) {}
  AdvancedInputType type;
  QString text;
  double max;
  double min;
  double step;
};

}  // namespace sd_advance
