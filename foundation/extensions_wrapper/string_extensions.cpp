#include "foundation/extensions_wrapper/string_extensions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include "foundation/base/json_limits.h"
#include "foundation/extensions_wrapper/file_errors.h"
#include "foundation/log_wrapper/log_x.h"

namespace extensions_wrapper {
namespace {

struct ReadOutcome {
  enum class Status { missing, ok, failed };
  Status status = Status::missing;
  QString text;
  QString error;
};

ReadOutcome readUtf8File(const QString& path) {
  using Status = ReadOutcome::Status;
  if (!QFileInfo::exists(path)) return {Status::missing, {}, {}};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    // It may have been removed between the two checks; that is still just "no file".
    if (!QFileInfo::exists(path)) return {Status::missing, {}, {}};
    return {Status::failed, {}, file.errorString()};
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return {Status::failed, {}, file.errorString()};
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return {Status::failed, {}, QStringLiteral("the file is not valid UTF-8 text")};
  return {Status::ok, std::move(text), {}};
}

bool logWriteFailure(const QString& path, const QString& error) {
  LogX::e(QStringLiteral("文件写入失败：") + path + QStringLiteral(" | e = ") + error);
  return false;
}

// Creates the missing parent folder, one level only: a deeper miss usually means a wrong path,
// which should fail rather than grow a tree somewhere unexpected.
std::optional<QString> ensureParentFolder(const QString& path) {
  const QString parent = QFileInfo(path).absolutePath();
  if (QFileInfo(parent).isDir()) return std::nullopt;
  if (QDir().mkdir(parent)) return std::nullopt;
  const QString grandParent = QFileInfo(parent).absolutePath();
  if (!QFileInfo(grandParent).isDir()) {
    return QStringLiteral("Cannot create directory %1: its parent %2 does not exist").arg(parent, grandParent);
  }
  return QStringLiteral("Cannot create directory %1").arg(parent);
}

}  // namespace

QCoro::Task<bool> StringExtensions::writeFile(QString path, QString content) {
  if (auto error = ensureParentFolder(path)) co_return logWriteFailure(path, *error);

  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) co_return logWriteFailure(path, file.errorString());
  const QByteArray bytes = content.toUtf8();
  if (file.write(bytes) != bytes.size()) {
    const QString error = file.errorString();
    file.cancelWriting();
    co_return logWriteFailure(path, error);
  }
  // commit() syncs the temporary file to disk before renaming it over the old one.
  if (!file.commit()) co_return logWriteFailure(path, file.errorString());
  co_return QFileInfo::exists(path);
}

QCoro::Task<QString> StringExtensions::readFromFileAsString(QString path) {
  ReadOutcome outcome = readUtf8File(path);
  if (outcome.status == ReadOutcome::Status::failed) {
    LogX::e(QStringLiteral("ReadFromFileAsString 操作失败：") + path + QStringLiteral(" | e = ") + outcome.error);
    throw FileReadError(path, outcome.error);
  }
  co_return std::move(outcome.text);
}

QCoro::Task<Json> StringExtensions::readFromFileAsJson(QString path) {
  const QString text = co_await readFromFileAsString(path);
  if (text.isEmpty()) co_return Json::object();
  Json json;
  try {
    json = base::parseJsonOrThrow(text);
  } catch (const base::JsonTextError& e) {
    throw JsonFormatError(path, QString::fromUtf8(e.what()));
  }
  if (!json.is_object()) {
    throw JsonFormatError(path,
                          QStringLiteral("expected a JSON object, found %1").arg(QString::fromUtf8(json.type_name())));
  }
  co_return json;
}

QCoro::Task<QString> StringExtensions::getNativePath(QString folder) {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  const QString joined = base.isEmpty() ? folder : QDir::toNativeSeparators(QDir(base).filePath(folder));
  NewDir(joined);
  co_return joined;
}

QString StringExtensions::NewDir(const QString& path) {
  if (Exist(path)) return path;
  if (!QDir().mkpath(path)) throw FileError(path, QStringLiteral("Cannot create directory"));
  return path;
}

bool StringExtensions::Exist(const QString& path) { return QFileInfo::exists(path); }

QString StringExtensions::getUrlFileName(const QString& url) {
  const qsizetype query = url.lastIndexOf(QLatin1Char('?'));
  const QString withoutQuery = query < 0 ? url : url.left(query);
  const qsizetype slash = withoutQuery.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? withoutQuery : withoutQuery.mid(slash + 1);
}

std::optional<QString> StringExtensions::safeFileNameFromUrl(const QString& url) {
  const QString name = getUrlFileName(url);
  if (name.isEmpty()) return std::nullopt;
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    const bool control = u < 0x20 || (u >= 0x7f && u <= 0x9f);
    // ':' makes a drive-relative path or an alternate data stream on Windows.
    if (control || u == u'/' || u == u'\\' || u == u':') return std::nullopt;
  }
  // Windows drops trailing dots and spaces, so ".. " would still climb; this also covers "." and "..".
  if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))) return std::nullopt;
  return name;
}

}  // namespace extensions_wrapper
