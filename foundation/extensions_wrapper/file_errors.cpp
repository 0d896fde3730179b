#include "foundation/extensions_wrapper/file_errors.h"

namespace extensions_wrapper {

FileError::FileError(QString path, QString detail)
    : std::runtime_error((path + QStringLiteral(": ") + detail).toStdString()),
      path_(std::move(path)),
      detail_(std::move(detail)) {}

}  // namespace extensions_wrapper
