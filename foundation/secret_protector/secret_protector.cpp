/*
 * Picks the sealing scheme at build time: Windows gets a DpapiProtector, other systems a
 * FileKeyProtector over the key file at its default path. The default prepare has nothing to
 * fetch.
 */
#include "foundation/secret_protector/secret_protector.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include "foundation/secret_protector/dpapi_protector.h"
#else
#include "foundation/secret_protector/file_key_protector.h"
#include "foundation/secret_protector/key_file.h"
#endif

namespace secret_protector {

QCoro::Task<void> SecretProtector::prepare() const { co_return; }

std::shared_ptr<const SecretProtector> SecretProtector::forCurrentUser() {
#ifdef Q_OS_WIN
  return std::make_shared<DpapiProtector>();
#else
  return std::make_shared<FileKeyProtector>(KeyFile(KeyFile::defaultPath()));
#endif
}

}  // namespace secret_protector
