#pragma once

#include <optional>

#include <QString>

namespace base {

// Moves a file that cannot be used out of the way, to "<path>.damaged-<UTC time>", so that its
// owner can start afresh while the user's content survives beside it. Answers the new path, or
// none when the file could not be moved (it is then left as it is).
std::optional<QString> moveDamagedFileAside(const QString& path);

}  // namespace base
