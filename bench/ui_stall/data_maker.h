#pragma once

#include <QColor>
#include <QDir>
#include <QString>

#include "app/ai/ai_operate_key.h"

namespace ui_stall {

// The realistic data of the actions, made in one folder shared by every action's process. Each maker
// writes its file once and answers its path; a later action finds it made.
class DataMaker {
 public:
  explicit DataMaker(const QString& folder) : dir_(folder) {}

  QString folder() const { return dir_.absolutePath(); }
  QString path(const QString& name) const { return dir_.filePath(name); }

  // A flat-colour square PNG (flat so that a 5600 px picture is about 100 KB, as style pictures are).
  QString png(int side, QColor colour = QColor(40, 90, 140));
  // `count` generation records of `side` px results under records/<store>/<pid>/, newest first, in the
  // history file's format; answers the store's text.
  QByteArray historyStore(const QString& store, AIOperateKey type, int count, int side);
  // An installer of `megabytes` MiB of varied bytes.
  QString installer(int megabytes);
  // A JSON object of about `bytes` bytes with that many distinct keys as fit ("k<n>": 1).
  QByteArray objectOfKeys(qsizetype bytes, const QByteArray& prefix = {});

 private:
  QDir dir_;
};

}  // namespace ui_stall
