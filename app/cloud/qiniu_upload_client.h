#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include "foundation/base/json.h"
#include "foundation/netx_wrapper/netx_cancel_token.h"

namespace cloud {

enum class QiniuUploadStatus { init, request, success, error, cancel };

struct QiniuPutOptions {
  QString key;
  // Sends the whole file in one form request whatever its size.
  bool forceBySingle = false;
  // Part size in MiB; files up to one part go by form upload, larger ones in parts.
  int partSizeMb = 4;
  int maxPartRequests = 5;
  std::function<void(QiniuUploadStatus)> statusListener;
  std::shared_ptr<netx_wrapper::NetXCancelToken> cancelToken;
};

struct QiniuPutResponse {
  QString key;
  QString hash;
};

// Every failure of an upload: refused or wrong answers, transport failures, cancels, unreadable
// files and unusable tokens.
class QiniuUploadError : public std::runtime_error {
 public:
  enum class Kind { local, server, transport, wrongAnswer, cancelled };

  QiniuUploadError(Kind kind, const QString& message, std::optional<int> status = std::nullopt,
                   const QByteArray& reqId = QByteArray());

  Kind kind() const { return kind_; }
  QString message() const { return message_; }
  std::optional<int> status() const { return status_; }
  // The X-Reqid the storage stamped on its answer, for tracing a failure with the provider.
  QByteArray reqId() const { return reqId_; }

 private:
  Kind kind_;
  QString message_;
  std::optional<int> status_;
  QByteArray reqId_;
};

// Our client of Qiniu's upload API: form upload for small files, multipart upload (v2) in parts
// for larger ones. Runs on the window's event loop through its one network manager.
class QiniuUploadClient {
 public:
  static constexpr int kDefaultTimeoutMs = 30000;
  static inline const QString kDefaultUploadHost = QStringLiteral("https://upload.qiniup.com");

  explicit QiniuUploadClient(QString host = uploadHostSetting(), int timeoutMs = kDefaultTimeoutMs);

  // The "uploadHost" build setting, else the default; a host without a scheme gets https.
  static QString uploadHostSetting();
  // The bucket named by an upload token's put policy; nothing when the token is not one.
  static std::optional<QString> bucketOfToken(const QString& token);

  // Reports statuses to the listener and raises QiniuUploadError (after the error or cancel status)
  // on any failure. The client may be dropped while an upload runs.
  QCoro::Task<QiniuPutResponse> putFile(QString filePath, QString token, QiniuPutOptions options) const;

  QString host() const { return host_; }

 private:
  QString host_;
  int timeoutMs_;
};

}  // namespace cloud
