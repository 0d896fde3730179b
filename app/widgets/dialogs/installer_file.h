#pragma once

#include <optional>

#include <QString>

#include "app/plateform_adapter/os_kind.h"

// The downloaded installer of a new version: its local name and its digest.
namespace dialogs::installer_file {

// The name used when the server's address gives no safe one.
QString fallbackName(OsKind os);

// The installer's file name from the server's address: what follows the last "/" or "\" of the part
// before the last "?". Empty, ".", "..", a name with ":" or a control character, or one that Windows
// would trim (trailing dot or blank), gives the fallback name, so the file always lands inside the
// downloads folder under a name of its own.
QString nameFromUrl(const QString& url, OsKind os);

// MD5 of the whole file as 32 lower-case hexadecimal digits; none when it cannot be read.
std::optional<QString> md5Of(const QString& path);

// The folder the installer goes into: the system's downloads folder, else the user folder's
// "Download" folder.
QString downloadFolder();

}  // namespace dialogs::installer_file
