#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace netx_wrapper {

// A download's file under a part name of its own, "<path>.part-<process id>-<n>", until commit()
// moves it over the final path in one step. Every window is a process of its own and one process
// may fetch the same file twice at once, so no two downloads ever share a part file. Destroyed
// uncommitted (failure, cancel, time-out), it removes its part file; the final path then still
// holds whatever it held before.
class PartFile {
 public:
  explicit PartFile(const QString& finalPath);
  // What every part name of `finalPath` starts with.
  static QString partPrefix(const QString& finalPath) { return finalPath + QStringLiteral(".part-"); }
  // Removes the part files of `finalPath` left by processes that no longer run; those of running
  // processes (this one included) are theirs and stay.
  static void removeOrphans(const QString& finalPath);
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // Makes the folder when missing and starts an empty part file. Throws NetXUnknownError.
  void open();
  bool write(const QByteArray& chunk);
  // Hands what is written so far to the file, so that a reader of partPath() sees all of it.
  bool flush() { return file_.flush(); }
  // The bytes written so far.
  qint64 size() const { return written_; }
  QString errorText() const;
  // Throws NetXUnknownError when the file cannot be completed or moved into place.
  void commit();

  QString partPath() const { return file_.fileName(); }

 private:
  QString finalPath_;
  QFile file_;
  qint64 written_ = 0;
  bool committed_ = false;
};

}  // namespace netx_wrapper
