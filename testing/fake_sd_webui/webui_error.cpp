#include "testing/fake_sd_webui/webui_error.h"

namespace fake_sd_webui {

WebUiError::WebUiError(int status, Json body)
    : std::runtime_error("WebUI answers " + std::to_string(status)), status(status), body(std::move(body)) {}

WebUiError WebUiError::failure(int status, const QString& errorType, const QString& detail, const QString& errors) {
  return WebUiError(status, Json{{"error", errorType.toStdString()},
                                 {"detail", detail.toStdString()},
                                 {"body", ""},
                                 {"errors", errors.toStdString()}});
}

WebUiError WebUiError::http(int status, const QString& detail) {
  return failure(status, QStringLiteral("HTTPException"), detail, QStringLiteral("%1: %2").arg(status).arg(detail));
}

WebUiError WebUiError::crash(const QString& errorType, const QString& message) {
  return failure(500, errorType, QString(), message);
}

WebUiError WebUiError::validation(Json detail) { return WebUiError(422, Json{{"detail", std::move(detail)}}); }

}  // namespace fake_sd_webui
