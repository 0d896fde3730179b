#pragma once

#include <cstddef>
#include <optional>

#include <QByteArray>
#include <QString>

#include "foundation/base/json.h"

// How parameters become a request body and how an answer's body is decoded.
namespace netx_wrapper::netx_body {

// Deeper answers are refused: our JSON walkers recurse, and a hostile peer must not be able to
// exhaust the stack with a few kilobytes of brackets.
inline constexpr int kMaxJsonDepth = 512;
// Values (and elements of one list) an answer may hold.
inline constexpr std::size_t kMaxJsonValues = 1'000'000;

// A parameter's text in a form body and in the log: texts as they stand, numbers as the product
// writes them, booleans "true"/"false", null empty, lists and maps as compact JSON.
QString paramValueText(const Json& value);

// The POST body: the JSON text of the params when the content type names JSON; otherwise a
// text params as it stands and a map form-encoded.
QByteArray encode(const Json& params, const QString& contentType);

// application/json and the "+json" family, parameters and case ignored.
bool isJsonContentType(const QString& contentType);

// The parsed value, or nothing when the text is not JSON, nests deeper than kMaxJsonDepth or holds
// more members per object than base::JsonLimits allows or more than kMaxJsonValues values (parsed in
// linear time, see there).
std::optional<Json> parseJson(const QByteArray& text, QString* error = nullptr);

}  // namespace netx_wrapper::netx_body
