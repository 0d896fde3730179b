#pragma once

#include <QByteArray>
#include <QDir>
#include <QSize>
#include <QString>

#include "app/ai/ai_operate_key.h"

namespace ui_stall {

// The realistic data of the actions, made in one folder shared by every action's process. Each maker
// writes its file once and answers its path; a later action finds it made. Pictures are made once per
// machine in a cache folder (they take seconds to encode at 8192 px) and copied or linked from there.
class DataMaker {
 public:
  // PNG, as results are written; JPEG at quality 90, as photographs often come.
  enum class Format { png, jpeg };

  DataMaker(const QString& folder, const QString& cacheFolder);

  QString folder() const { return dir_.absolutePath(); }
  QString path(const QString& name) const { return dir_.filePath(name); }

  // A photo-like PNG of `size` (smooth colour fields under per-pixel noise, RGB, deterministic per
  // size and variant): it costs what a generated picture costs to inflate and decode, and its file is
  // about as large (3.1 MB at 1024 px, the most an RGB PNG of that size holds).
  QString photo(QSize size, int variant = 0, Format format = Format::png);
  QString photo(int side, int variant = 0) { return photo(QSize(side, side), variant); }
  QByteArray photoBytes(QSize size, int variant = 0, Format format = Format::png);
  // `count` generation records of `side` px photo-like pictures (result and source) under
  // records/<store>/<pid>/, newest first, in the history file's format; answers the store's text.
  QByteArray historyStore(const QString& store, AIOperateKey type, int count, int side);
  // An installer of `megabytes` MiB of varied bytes.
  QString installer(int megabytes);
  // A JSON object of about `bytes` bytes with that many distinct keys as fit ("k<n>": 1).
  QByteArray objectOfKeys(qsizetype bytes, const QByteArray& prefix = {});

 private:
  QDir dir_;
  QDir cache_;
};

// Prompt words as designers write them, English and Chinese, a few to a few dozen characters.
QString realisticWord(int n);

}  // namespace ui_stall
