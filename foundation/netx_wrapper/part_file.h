#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace netx_wrapper {

// A download's file under its "<path>.part" name until commit() moves it over the final path in
// one step. Destroyed uncommitted (failure, cancel, time-out), it removes the part file; the final
// path then still holds whatever it held before.
class PartFile {
 public:
  explicit PartFile(const QString& finalPath);
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // Makes the folder when missing and starts an empty part file. Throws NetXUnknownError.
  void open();
  bool write(const QByteArray& chunk);
  QString errorText() const;
  // Throws NetXUnknownError when the file cannot be completed or moved into place.
  void commit();

  QString partPath() const { return file_.fileName(); }

 private:
  QString finalPath_;
  QFile file_;
  bool committed_ = false;
};

}  // namespace netx_wrapper
