#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include <QCoroTask>
#include <QString>

#include "foundation/base/json.h"
#include "foundation/storage_wrapper/entry_codec.h"
#include "foundation/storage_wrapper/storage_errors.h"

namespace storage_wrapper {

// The window's key-value store. Values are kept as text. Every SP object of a window works on that
// window's one cache, which init loads from the preferences file all windows share; reads answer
// from the cache, writes change the cache and then the file.
class SP {
 public:
  static constexpr std::string_view kTypeName = "SP";

  // Loads the window's entries; later calls do nothing. `key` is the build's store key text, which
  // the entries do not use.
  static QCoro::Task<void> init(QString key);
  // Only before init: the cache holds decoded texts from the start.
  static void setEntryCodec(std::shared_ptr<const EntryCodec> codec);

  // bool, text, floating-point and integer types read the stored text; any other type reads only a
  // missing entry (as the default).
  template <class T>
  std::optional<T> get(const QString& key, std::optional<T> defaultValue = std::nullopt) const;

  // Writes never raise once the store is initialised: a file that cannot be written is logged and
  // the change stays in this window's cache.
  template <class V>
  QCoro::Task<void> set(const QString& key, const V& value) {
    return setText(key, textOf(value));
  }
  QCoro::Task<void> remove(QString key);
  QCoro::Task<void> removeAll();

 private:
  template <class V>
  static QString textOf(const V& value);
  QCoro::Task<void> setText(QString key, QString text);
  std::optional<QString> cachedText(const QString& key) const;
  [[noreturn]] static void throwUnsupportedType(const QString& key);
  [[noreturn]] static void throwFormat(const char* what, const QString& text);
};

template <class T>
std::optional<T> SP::get(const QString& key, std::optional<T> defaultValue) const {
  const std::optional<QString> text = cachedText(key);
  if (!text) return defaultValue;
  if constexpr (std::is_same_v<T, bool>) {
    return text->toLower() == QLatin1String("true");
  } else if constexpr (std::is_same_v<T, QString>) {
    return *text;
  } else if constexpr (std::is_floating_point_v<T>) {
    const std::optional<double> parsed = base::parseDoubleText(*text);
    if (!parsed) throwFormat("Invalid double", *text);
    return static_cast<T>(*parsed);
  } else if constexpr (std::is_integral_v<T>) {
    const std::optional<std::int64_t> parsed = base::parseIntText(*text);
    if (!parsed || !std::in_range<T>(*parsed)) throwFormat("Invalid integer", *text);
    return static_cast<T>(*parsed);
  } else {
    throwUnsupportedType(key);
  }
}

template <class V>
QString SP::textOf(const V& value) {
  if constexpr (std::is_same_v<V, bool>) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
  } else if constexpr (std::is_integral_v<V>) {
    return base::dartNumText(static_cast<std::int64_t>(value));
  } else if constexpr (std::is_floating_point_v<V>) {
    return base::dartNumText(static_cast<double>(value));
  } else {
    static_assert(std::is_convertible_v<const V&, QString>, "SP stores booleans, numbers and texts");
    return QString(value);
  }
}

}  // namespace storage_wrapper
