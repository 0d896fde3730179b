#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "app/photoshop/photoshop_config.h"

namespace dialogs {

// Which installation the Photoshop-open dialog starts. The pick is kept by position as well as by
// name, so that two installations whose folders share a name start the one the user chose.
class PsOpenPick {
 public:
  // Starts from the current installation of `config`: its position when the entry there carries
  // the current name, else the first entry with that name.
  explicit PsOpenPick(const photoshop::PhotoshopSettingConfig& config);

  // The dropdown's entries, one per installation in list order: the names, a name that occurs
  // more than once followed by " (2)", " (3)", ... from its second occurrence on, so every
  // entry can be told apart.
  const QStringList& labels() const { return labels_; }
  // The user chose the entry with this label; an unknown label changes nothing.
  void pickLabel(const QString& label);
  void pick(int index);

  const QString& name() const { return name_; }
  // -1 while no entry carries the name.
  int index() const { return index_; }

  // The path to start from `config` as it is now: the entry at the kept position when it still
  // carries the kept name, else the first entry with that name; none when no entry has it.
  std::optional<QString> pathToStart(const photoshop::PhotoshopSettingConfig& config) const;

 private:
  QList<photoshop::PhotoshopItem> items_;
  QStringList labels_;
  QString name_;
  int index_ = -1;
};

}  // namespace dialogs
