/*
 * Gives each window its own service registry from its scope slot, and the fixed text thrown when
 * an unregistered type is looked up.
 */
#include "foundation/services_wrapper/services_factory.h"

namespace services_factory {

Registry& registry() { return base::WindowScope::current().slot<Registry>(); }

QString notFoundText(std::string_view typeName) {
  const QString name = QString::fromUtf8(typeName.data(), static_cast<qsizetype>(typeName.size()));
  return QStringLiteral("\"%1\" not found. You need to call \"register(Function0<%1> builder)\")\"").arg(name);
}

}  // namespace services_factory
