#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "foundation/base/json.h"

namespace extensions_wrapper {

// Operations on a text that holds a file path, a directory path or a URL. File I/O runs on the
// calling thread; the asynchronous ones keep the task shape so callers need not change when it moves.
class StringExtensions {
 public:
  // Replaces the file atomically (a crash mid-write never leaves a half file) and answers whether
  // it exists afterwards. Creates a missing parent folder, but only that one level. Never raises:
  // failures are logged and answered with false.
  static QCoro::Task<bool> writeFile(QString path, QString content);

  // The empty text for a missing file, else the file's UTF-8 text. An existing file that cannot be
  // read or decoded is logged and raised as FileReadError, so callers can tell it from a missing one.
  static QCoro::Task<QString> readFromFileAsString(QString path);

  // An empty object for a missing or empty file. Raises FileReadError as above, and JsonFormatError
  // when the text is not a JSON object.
  static QCoro::Task<Json> readFromFileAsJson(QString path);

  // The folder `folder` under the user's application data directory, created when missing.
  static QCoro::Task<QString> getNativePath(QString folder);

  // Creates the directory with its missing ancestors unless something of that path exists; answers
  // the path. Raises FileError when it cannot be created.
  static QString NewDir(const QString& path);
  static bool Exist(const QString& path);

  // The text after the last "/" of the part before the last "?". Exact and unchecked: use
  // safeFileNameFromUrl before naming a local file after it.
  static QString getUrlFileName(const QString& url);

  // getUrlFileName's answer when it is safe as one local file name inside a folder of ours; nothing
  // when it is empty, a relative step, holds a separator, a drive colon or a control character, or
  // would be changed by Windows' trimming of trailing dots and spaces.
  static std::optional<QString> safeFileNameFromUrl(const QString& url);
};

}  // namespace extensions_wrapper
