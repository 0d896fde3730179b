#pragma once

#include <memory>

#include "app/cloud/assets_cloud_storage.h"
#include "app/cloud/qiniu_upload_client.h"

namespace cloud {

class CloudAccountProvider;

// Uploads to Qiniu with the token the account service hands out.
class CDNOss : public AssetsCloudStorage {
 public:
  static constexpr int kPartSizeMb = 4;
  static constexpr int kMaxPartRequests = 5;

  // Without an account the window's registered CloudAccountProvider is used at each upload.
  explicit CDNOss(std::shared_ptr<CloudAccountProvider> account = nullptr,
                  QiniuUploadClient client = QiniuUploadClient());

  // True when the storage took the file. False without contacting the storage when the token has
  // expired and no fresh one came; false when the upload failed or was cancelled.
  // QiniuUploadError is raised to the caller after it is logged.
  QCoro::Task<bool> uploadFile(QString key, QString filePath) override;

 private:
  std::shared_ptr<CloudAccountProvider> account_;
  QiniuUploadClient client_;
};

}  // namespace cloud
