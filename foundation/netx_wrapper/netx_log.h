#pragma once

#include <QByteArray>
#include <QString>

#include "foundation/base/json.h"

// The network log's texts. Secrets never reach the log: the values of every "password" and "token"
// key are blanked wherever they stand (nested JSON, form text, URL queries, error texts).
namespace netx_wrapper::netx_log {

// The tag every network line carries.
QString netTag();

// Logs one network line at info level with the net tag.
void line(const QString& message);

bool isSecretKey(std::string_view key);

// A copy of `value` with the value of every secret key, at any depth, replaced by "".
Json redactSecrets(const Json& value);

// What of `value` reaches the log: secret values blanked as above, and every text longer than a few
// hundred bytes cut to its start with its length (pictures travel as base64 text).
Json forLog(const Json& value);

// Blanks secret values in query-like text: URLs, form bodies, error descriptions.
QString redactQueryText(const QString& text);

// A text that holds a JSON object or array comes back as its redacted JSON text; any other text
// has its query-like secrets blanked.
QString redactText(const QString& text);

// The POST line's parameters: key=value joined by "&", unencoded, secret keys left out, long texts cut.
QString paramsText(const Json& params);

// The answer line's body: the JSON text of a decoded body, else its text; redacted and long texts cut.
QString answerText(const Json& data);
QString answerText(const QByteArray& raw);

}  // namespace netx_wrapper::netx_log
