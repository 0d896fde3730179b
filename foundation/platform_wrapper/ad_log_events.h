#pragma once

#include <utility>

#include <QString>

#include "foundation/event_wrapper/event_wrapper.h"

namespace platform_wrapper {

// One usage-log line about ads, for the usage log to send under `event`.
struct AdLogEvents : event_wrapper::BusEvent {
  AdLogEvents(QString event, QString text) : event(std::move(event)), text(std::move(text)) {}
  QString event;
  QString text;
};

}  // namespace platform_wrapper
