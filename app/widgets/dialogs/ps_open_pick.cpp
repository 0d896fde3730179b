#include "app/widgets/dialogs/ps_open_pick.h"

namespace dialogs {
namespace {
int firstWithName(const QList<photoshop::PhotoshopItem>& items, const QString& name) {
  for (int i = 0; i < items.size(); ++i)
    if (items[i].name == name) return i;
  return -1;
}
}  // namespace

PsOpenPick::PsOpenPick(const photoshop::PhotoshopSettingConfig& config)
    : items_(config.photoshops.value_or(QList<photoshop::PhotoshopItem>())), name_(config.current_name) {
  QStringList names;
  for (const auto& item : items_) names.append(item.name);
  for (const auto& item : items_) {
    QString label = item.name;
    // A suffixed label that is some installation's own name would make two entries alike again.
    for (int n = 2; labels_.contains(label) || (n > 2 && names.contains(label)); ++n)
      label = QStringLiteral("%1 (%2)").arg(item.name).arg(n);
    labels_.append(label);
  }
  const int current = config.current_index;
  index_ =
      current >= 0 && current < items_.size() && items_[current].name == name_ ? current : firstWithName(items_, name_);
}

void PsOpenPick::pickLabel(const QString& label) {
  const int i = int(labels_.indexOf(label));
  if (i >= 0) pick(i);
}

void PsOpenPick::pick(int index) {
  if (index < 0 || index >= items_.size()) return;
  index_ = index;
  name_ = items_[index].name;
}

std::optional<QString> PsOpenPick::pathToStart(const photoshop::PhotoshopSettingConfig& config) const {
  const QList<photoshop::PhotoshopItem> now = config.photoshops.value_or(QList<photoshop::PhotoshopItem>());
  if (index_ >= 0 && index_ < now.size() && now[index_].name == name_) return now[index_].path;
  const int i = firstWithName(now, name_);
  if (i < 0) return std::nullopt;
  return now[i].path;
}

}  // namespace dialogs
