#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include <QLatin1String>
#include <QString>

namespace l10n {

// Names of an enum's values in declaration order; both key kinds are looked up the same way.
template <class Key, std::size_t N>
class KeyNameTable {
 public:
  constexpr explicit KeyNameTable(std::array<std::string_view, N> names) : names_(names) {}

  QString name(std::optional<Key> key) const {
    if (!key) return QString();
    const auto index = static_cast<std::size_t>(*key);
    if (index >= N) return QString();
    return latin1(index);
  }

  std::optional<Key> fromName(const QString& name) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (name == latin1(i)) return static_cast<Key>(i);
    }
    return std::nullopt;
  }

  std::vector<Key> values() const {
    std::vector<Key> keys;
    keys.reserve(N);
    for (std::size_t i = 0; i < N; ++i) keys.push_back(static_cast<Key>(i));
    return keys;
  }

 private:
  QLatin1String latin1(std::size_t index) const {
    return QLatin1String(names_[index].data(), static_cast<qsizetype>(names_[index].size()));
  }

  std::array<std::string_view, N> names_;
};

}  // namespace l10n
