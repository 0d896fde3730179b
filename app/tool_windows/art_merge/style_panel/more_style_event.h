/*
 * Declares the events the style panel's bloc handles. Each one derives from MoreStyleEvent, whose
 * protected constructor keeps the base from being created alone, and each carries its own
 * kTypeName. The typed-input and step events carry their own min, max and step, so a single
 * handler serves both strengths with whatever bounds the sender chose.
 */
#pragma once

#include <string_view>

#include <QString>

#include "app/manager/art_style_manager.h"
#include "app/tool_windows/art_merge/style_panel/more_style_state.h"
#include "foundation/bramble/i_event.h"

namespace art_merge {

struct MoreStyleEvent : bramble::IEvent {
  static constexpr std::string_view kTypeName = "MoreStyleEvent";

 protected:
  MoreStyleEvent() = default;
};

struct MoreStyleInitEvent : MoreStyleEvent {
  static constexpr std::string_view kTypeName = "MoreStyleInitEvent";
};

struct MoreStyleRefreshEvent : MoreStyleEvent {
  static constexpr std::string_view kTypeName = "MoreStyleRefreshEvent";
};

// currentState is the tab index: 0 shows the styles, any other value shows the records.
struct ChangePanelEvent : MoreStyleEvent {
  static constexpr std::string_view kTypeName = "ChangePanelEvent";
  explicit ChangePanelEvent(int currentState) : currentState(currentState) {}
  int currentState;
};

struct CustomStylePicEvent : MoreStyleEvent {
  static constexpr std::string_view kTypeName = "CustomStylePicEvent";
};

// value is the slider's raw value; the bloc truncates it when it is a detail strength.
struct SliderEvent : MoreStyleEvent {
  static constexpr std::string_view kTypeName = "SliderEvent";
  SliderEvent(AdvancedInputType type, double value) : type(type), value(value) {}
  AdvancedInputType type;
  double value;
};

struct InputChangedEvent : MoreStyleEvent {
  static constexpr std::string_view kTypeName = "InputChangedEvent";
  // The argument order here is max, min, step, unlike rangeText's min, max, step.
  InputChangedEvent(AdvancedInputType type, QString text, double max, double min, double step)
      : type(type), text(std::move(text)), max(max), min(min), step(step) {}
  AdvancedInputType type;
  QString text;
  double max;
  double min;
  double step;
};

struct UpDownButtonEvent : MoreStyleEvent {
  static constexpr std::string_view kTypeName = "UpDownButtonEvent";
  // isUp picks the direction; the handler refuses to step once the stored value is at max going up
  // or at min going down.
  UpDownButtonEvent(AdvancedInputType type, bool isUp, double max, double min, double step)
      : type(type), isUp(isUp), max(max), min(min), step(step) {}
  AdvancedInputType type;
  bool isUp;
  double max;
  double min;
  double step;
};

struct SelectModelTypeEvent : MoreStyleEvent {
  static constexpr std::string_view kTypeName = "SelectModelTypeEvent";
  explicit SelectModelTypeEvent(ArtFusionModel model) : model(model) {}
  ArtFusionModel model;
};

}  // namespace art_merge
