#pragma once

#include <optional>
#include <string_view>

#include <QString>

namespace platform_wrapper {

// What ad reporting needs of the window's key-value store: text entries read from the window's cache
// and written without waiting. Start-up registers an implementation over the store as a service.
class AdKeyValueStore {
 public:
  static constexpr std::string_view kTypeName = "AdKeyValueStore";

  virtual ~AdKeyValueStore() = default;
  // None when there is no entry under `key`.
  virtual std::optional<QString> getText(const QString& key) = 0;
  // Changes the window's cache at once; persisting is not awaited.
  virtual void setText(const QString& key, const QString& value) = 0;
};

}  // namespace platform_wrapper
