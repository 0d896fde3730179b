#pragma once

#include <string_view>

#include <QString>

#include "foundation/bramble/i_event.h"

// What the index screen's user and its window ask of IndexBloc.
struct IndexEvent : bramble::IEvent {
  static constexpr std::string_view kTypeName = "IndexEvent";

 protected:
  IndexEvent() = default;
};

// The page's first event, and again whenever the engine list changed.
struct IndexInitEvent : IndexEvent {
  static constexpr std::string_view kTypeName = "IndexInitEvent";
};

struct IndexRefreshEvent : IndexEvent {
  static constexpr std::string_view kTypeName = "IndexRefreshEvent";
};

// The generate button.
struct AICreateEvent : IndexEvent {
  static constexpr std::string_view kTypeName = "AICreateEvent";
};

// The again row: the last generation once more, on the pictures it already read.
struct AICreateAgainEvent : IndexEvent {
  static constexpr std::string_view kTypeName = "AICreateAgainEvent";
};

struct IndexAdvancedEvent : IndexEvent {
  static constexpr std::string_view kTypeName = "IndexAdvancedEvent";
};

struct RefreshSizeEvent : IndexEvent {
  static constexpr std::string_view kTypeName = "RefreshSizeEvent";
};

struct CancelAITaskEvent : IndexEvent {
  static constexpr std::string_view kTypeName = "CancelAITaskEvent";
};

struct ChangeAIOperationEvent : IndexEvent {
  static constexpr std::string_view kTypeName = "ChangeAIOperationEvent";
  explicit ChangeAIOperationEvent(QString label) : label(std::move(label)) {}
  // The chosen operation's label in the current language.
  QString label;
};

struct ChangeAmplifyEvent : IndexEvent {
  static constexpr std::string_view kTypeName = "ChangeAmplifyEvent";
  explicit ChangeAmplifyEvent(QString value) : value(std::move(value)) {}
  // "2x" or "4x".
  QString value;
};

// The prompt-word editor button and its key.
struct PromptDialogEvent : IndexEvent {
  static constexpr std::string_view kTypeName = "PromptDialogEvent";
};
