#include "foundation/extensions_wrapper/i_data_operation.h"

#include <exception>

#include "foundation/extensions_wrapper/file_errors.h"
#include "foundation/extensions_wrapper/string_extensions.h"
#include "foundation/log_wrapper/log_x.h"

namespace extensions_wrapper {
namespace {

QString errorText(const std::exception& e) {
  if (const auto* fileError = dynamic_cast<const FileError*>(&e)) return fileError->detail();
  return QString::fromUtf8(e.what());
}

}  // namespace

QCoro::Task<bool> IDataOperation::loadFromFile(bool reload) {
  if (loaded_ && !reload) co_return true;
  Json json;
  try {
    json = co_await StringExtensions::readFromFileAsJson(path_);
  } catch (const FileError&) {
    failedLoad_ = true;
    throw;
  }
  if (json.empty()) {
    init();
    markLoaded();
    co_return false;
  }
  try {
    parseJson(json);
  } catch (...) {
    // The content did not make a record: saving now would replace the user's file with whatever
    // this object held before.
    failedLoad_ = true;
    throw;
  }
  markLoaded();
  co_return true;
}

void IDataOperation::markLoaded() {
  loaded_ = true;
  failedLoad_ = false;
}

QCoro::Task<bool> IDataOperation::saveToFile() {
  const QString path = path_;
  QString text;
  try {
    if (failedLoad_) {
      throw FileWriteError(path, QStringLiteral("the file could not be read when last loaded; it is kept as it is"));
    }
    const Json content = mergeBeforeSave(toJson());
    // Anything but an object would be a file the next load rejects.
    if (!content.is_object()) throw FileWriteError(path, QStringLiteral("the content to save is not a JSON object"));
    text = QString::fromStdString(content.dump());
  } catch (const std::exception& e) {
    LogX::e(QStringLiteral("文件写入失败：") + path + QStringLiteral(" | e = ") + errorText(e));
    co_return false;
  }
  if (text.isEmpty()) co_return false;
  co_return co_await StringExtensions::writeFile(path, text);
}

}  // namespace extensions_wrapper
