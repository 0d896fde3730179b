#pragma once

#include <typeinfo>

#include <QString>

namespace bramble::detail {

// A class name as its reader wrote it, for error texts and log lines.
QString readableTypeName(const std::type_info& type);

}  // namespace bramble::detail
