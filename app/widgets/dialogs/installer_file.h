#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "app/plateform_adapter/os_kind.h"

// The downloaded installer of a new version: its local name and its digest.
namespace dialogs::installer_file {

// The largest installer the upgrade downloads. The version record announces no size, so the bound is
// fixed: installers are a few hundred MB, and a host sending an endless body must not fill the disk.
inline constexpr qint64 kMaxInstallerBytes = qint64(2) * 1024 * 1024 * 1024;

// The name used when the server's address gives no safe one.
QString fallbackName(OsKind os);

// The installer's file name from the server's address: what follows the last "/" or "\" of the part
// before the last "?". A name that Windows cannot store gives the fallback name, so the file always
// lands inside the downloads folder under a name of its own and the download can succeed: empty,
// ".", "..", a name with a control character or one of < > : " | ? * , one that Windows would trim
// (trailing dot or blank), a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9) with any extension, or
// one over 255 characters.
QString nameFromUrl(const QString& url, OsKind os);

// MD5 of the whole file as 32 lower-case hexadecimal digits; none when it cannot be read.
std::optional<QString> md5Of(const QString& path);
// The same, read and hashed on a worker thread: an installer of a few hundred megabytes takes
// longer than a window's UI thread may be busy.
QCoro::Task<std::optional<QString>> md5OfInWorker(QString path);

// The folder the installer goes into: the system's downloads folder, else the user folder's
// "Download" folder.
QString downloadFolder();

}  // namespace dialogs::installer_file
