#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QString>

#include "foundation/base/plain_text_error.h"
#include "foundation/base/type_name.h"
#include "foundation/base/window_scope.h"

namespace services_factory {

// One registered service: its builder runs at the first lookup and its result is kept for the window.
class ServiceBuilderFactory {
 public:
  using Builder = std::function<std::shared_ptr<void>()>;
  explicit ServiceBuilderFactory(Builder builder) : builder_(std::move(builder)) {}

  bool isSingleton = true;

  std::shared_ptr<void> getInstance() {
    if (!instance_) instance_ = builder_();
    return instance_;
  }
  bool isBuilt() const { return instance_ != nullptr; }

 private:
  std::shared_ptr<void> instance_;
  Builder builder_;
};

// The window's registry, keyed by the services' type names.
struct Registry {
  std::map<std::string, std::unique_ptr<ServiceBuilderFactory>> serviceBuilderFactories;
};

Registry& registry();

// Text raised when a service was never registered; fixed, callers compare it.
QString notFoundText(std::string_view typeName);

// Stores a builder for T unless one is already stored: the first registration wins.
// The builder answers a shared instance so start-up can hand over one it made earlier.
template <class T>
void register_(std::function<std::shared_ptr<T>()> builder) {
  const std::string name(base::TypeName<T>::value);
  auto& factories = registry().serviceBuilderFactories;
  if (factories.count(name)) return;
  factories.emplace(name, std::make_unique<ServiceBuilderFactory>(
                              [b = std::move(builder)]() -> std::shared_ptr<void> { return b(); }));
}

// Registers an instance that already exists.
template <class T>
void registerInstance(std::shared_ptr<T> instance) {
  register_<T>([instance] { return instance; });
}

template <class T>
std::shared_ptr<T> ofShared() {
  const std::string_view name = base::TypeName<T>::value;
  auto& factories = registry().serviceBuilderFactories;
  auto it = factories.find(std::string(name));
  if (it == factories.end()) throw base::PlainTextError(notFoundText(name));
  return std::static_pointer_cast<T>(it->second->getInstance());
}

// The window's one instance of T, built at its first lookup.
template <class T>
T& of() {
  return *ofShared<T>();
}

template <class T>
bool isRegistered() {
  return registry().serviceBuilderFactories.count(std::string(base::TypeName<T>::value)) > 0;
}

}  // namespace services_factory
