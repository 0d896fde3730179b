#pragma once

#include <vector>

#include <QStringList>

#include "foundation/base/json.h"

namespace sd_test {

// The WebUI's field lists, in the order our bodies send them.
const QStringList& txt2imgFields();  // 50
const QStringList& img2imgFields();  // 52
const QStringList& upscaleFields();  // 14

QStringList keysOf(const Json& object);

}  // namespace sd_test
