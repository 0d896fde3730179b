#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

namespace cloud {

// Local file operations of the user's folders and HTTP downloads; subclasses add the upload.
class AssetsCloudStorage {
 public:
  // Makes the "Download" folder under the application-support directory.
  AssetsCloudStorage();
  virtual ~AssetsCloudStorage() = default;

  QString downloadPath;

  // Downloads a generated picture into dir/fileName through a part file of its own
  // ("<file>.part-<process id>-<n>"); false when no answer came, or the answer is larger than
  // NetXAbsRequest::kMaxPictureAnswerBytes or no picture of a result's size (logged). A failed download
  // leaves no partial file behind and the file there as it was.
  QCoro::Task<bool> downloadFile(QString url, QString dir, QString fileName) const;
  // A generated image into its generation's export folder under the name the URL gives it. The
  // answer is the file's path; nothing when the name is unsafe as a local file name or the
  // download failed.
  QCoro::Task<std::optional<QString>> downloadToFolder(QString url, QString dir) const;

  QCoro::Task<std::optional<QString>> readFromLocal(QString path) const;
  QCoro::Task<bool> writeStringToLocal(QString dir, QString fileName, QString content) const;
  QCoro::Task<bool> deleteFile(QString path) const;
  // Copies the files and folders directly inside `from` into `to`, recursively. Links to folders are
  // skipped so a link loop cannot recurse forever. Raises extensions_wrapper::FileError on a failed copy.
  void copyFolderSync(const QString& from, const QString& to) const;

  virtual QCoro::Task<bool> uploadFile(QString key, QString filePath) = 0;
};

}  // namespace cloud
