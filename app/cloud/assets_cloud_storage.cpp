#include "app/cloud/assets_cloud_storage.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "app/cloud/picture_header.h"
#include "foundation/extensions_wrapper/file_errors.h"
#include "foundation/extensions_wrapper/string_extensions.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/netx_wrapper/netx_exception.h"
#include "foundation/netx_wrapper/netx_http_client.h"

namespace cloud {
namespace {

using extensions_wrapper::StringExtensions;

// A generated result: a picture of at most the raw answer cap, whose header is checked before it
// takes its place, since the plug-in places whatever lies there into the document whole.
class FileDownloadRequest : public netx_wrapper::NetXAbsRequest {
 public:
  FileDownloadRequest(QString url, QString path) : url_(std::move(url)), path_(std::move(path)) {
    isAbsoluteUrl = true;
    isPublicFile = true;
  }
  netx_wrapper::HttpMethod httpMethod() const override { return netx_wrapper::HttpMethod::DOWNLOAD; }
  QString path() const override { return url_; }
  QString downloadPath() const override { return path_; }
  std::optional<QString> downloadFault(const QString& partPath) const override {
    return picture_header::resultFault(picture_header::declaredSizeOfFile(partPath), picture_header::maxResultSide(),
                                       QStringLiteral("the downloaded result"));
  }

 private:
  QString url_;
  QString path_;
};

}  // namespace

AssetsCloudStorage::AssetsCloudStorage() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  downloadPath = QDir::toNativeSeparators(QDir(base).filePath(QStringLiteral("Download")));
  try {
    StringExtensions::NewDir(downloadPath);
  } catch (const extensions_wrapper::FileError& e) {
    // The folder is made again by each download into it; a start-up without it stays usable.
    LogX::e(QStringLiteral("文件写入失败：") + downloadPath + QStringLiteral(" | e = ") + e.detail());
  }
}

namespace {
// Makes the folder a file is about to be written into; a failure is logged and answered false.
bool ensureFolder(const QString& dir) {
  try {
    StringExtensions::NewDir(dir);
    return true;
  } catch (const extensions_wrapper::FileError& e) {
    LogX::e(QStringLiteral("文件写入失败：") + dir + QStringLiteral(" | e = ") + e.detail());
    return false;
  }
}
}  // namespace

QCoro::Task<bool> AssetsCloudStorage::downloadFile(QString url, QString dir, QString fileName) const {
  if (!ensureFolder(dir)) co_return false;
  const QString path = dir + QStringLiteral("/") + fileName;
  netx_wrapper::NetXHttpClient client;
  try {
    co_await client.download(std::make_shared<FileDownloadRequest>(url, path));
  } catch (const netx_wrapper::NetXException& e) {
    LogX::e(QStringLiteral("文件下载失败：") + path + QStringLiteral(" | e = ") + e.message());
    co_return false;
  }
  co_return true;
}

QCoro::Task<std::optional<QString>> AssetsCloudStorage::downloadToFolder(QString url, QString dir) const {
  const std::optional<QString> name = StringExtensions::safeFileNameFromUrl(url);
  if (!name) {
    LogX::e(QStringLiteral("文件下载失败：") + url + QStringLiteral(" | e = unsafe file name"));
    co_return std::nullopt;
  }
  if (!co_await downloadFile(url, dir, *name)) co_return std::nullopt;
  co_return dir + QStringLiteral("/") + *name;
}

QCoro::Task<std::optional<QString>> AssetsCloudStorage::readFromLocal(QString path) const {
  QFile file(path);
  if (!file.exists()) co_return std::nullopt;
  if (!file.open(QIODevice::ReadOnly)) {
    LogX::e(QStringLiteral("文件读取失败：") + path + QStringLiteral(" | e = ") + file.errorString());
    co_return std::nullopt;
  }
  co_return QString::fromUtf8(file.readAll());
}

QCoro::Task<bool> AssetsCloudStorage::writeStringToLocal(QString dir, QString fileName, QString content) const {
  if (!ensureFolder(dir)) co_return false;
  const QString path = dir + QStringLiteral("/") + fileName;
  // Whole or not at all: an interrupted write never leaves a half settings file.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(content.toUtf8()) < 0 || !file.commit()) {
    LogX::e(QStringLiteral("文件写入失败：") + path + QStringLiteral(" | e = ") + file.errorString());
    co_return false;
  }
  co_return QFileInfo::exists(path);
}

QCoro::Task<bool> AssetsCloudStorage::deleteFile(QString path) const {
  QFile file(path);
  if (!file.exists()) co_return true;
  if (!file.remove()) {
    LogX::e(QStringLiteral("文件删除失败：") + path + QStringLiteral(" | e = ") + file.errorString());
    co_return false;
  }
  co_return true;
}

void AssetsCloudStorage::copyFolderSync(const QString& from, const QString& to) const {
  StringExtensions::NewDir(to);
  const QFileInfoList entries =
      QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& entry : entries) {
    const QString target = to + QDir::separator() + entry.fileName();
    if (entry.isDir()) {
      if (!entry.isSymLink()) copyFolderSync(entry.filePath(), target);
    } else if (entry.isFile()) {
      // Copying over an older copy replaces it, as a repeated generation expects.
      if (QFileInfo::exists(target)) QFile::remove(target);
      QFile source(entry.filePath());
      if (!source.copy(target)) throw extensions_wrapper::FileError(target, source.errorString());
    }
  }
}

}  // namespace cloud
