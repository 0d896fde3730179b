#pragma once

#include <string_view>

namespace base {

// The registry and the bus key services and events by a stable name of our choosing:
// typeid names are mangled and differ between compilers, and the registry's error texts quote the name.
// A type either carries `static constexpr std::string_view kTypeName` or specialises TypeName.
template <class T>
struct TypeName {
  static constexpr std::string_view value = T::kTypeName;
};

}  // namespace base

// Names a type that cannot carry a kTypeName member of its own (third-party or plain types).
#define LUMETRA_TYPE_NAME(Type, Text)               \
  template <>                                       \
  struct base::TypeName<Type> {                     \
    static constexpr std::string_view value = Text; \
  }
