#pragma once

#include <stdexcept>
#include <string>

#include <QString>

#include "foundation/base/json.h"

namespace fake_sd_webui {

// An answer other than success, thrown from deep inside a handler and turned into the reply at
// the top, the way the WebUI's exception handlers do it.
struct WebUiError : std::runtime_error {
  WebUiError(int status, Json body);

  // The WebUI's own failure body: {"error", "detail", "body", "errors"}.
  static WebUiError failure(int status, const QString& errorType, const QString& detail, const QString& errors);
  // An HTTPException raised by the API layer ("Init image not found", "Sampler not found", ...).
  static WebUiError http(int status, const QString& detail);
  // An exception escaping the generation, always a 500.
  static WebUiError crash(const QString& errorType, const QString& message);
  // A request validation failure: 422 {"detail": [...]}.
  static WebUiError validation(Json detail);

  int status;
  Json body;
};

}  // namespace fake_sd_webui
