/*
 * Turns a type_info into a class name for logs and error texts: demangled through the C++ ABI
 * where available, otherwise the raw implementation name.
 */
#include "foundation/bramble/readable_type_name.h"

#include <cstdlib>
#include <memory>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

namespace bramble::detail {

QString readableTypeName(const std::type_info& type) {
#if __has_include(<cxxabi.h>)
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so std::free releases it.
  const std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                    std::free);
  if (status == 0 && name) return QString::fromUtf8(name.get());
#endif
  return QString::fromUtf8(type.name());
}

}  // namespace bramble::detail
