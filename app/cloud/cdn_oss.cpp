#include "app/cloud/cdn_oss.h"

#include <QDateTime>

#include "app/cloud/cloud_account_provider.h"
#include "app/cloud/url_utils.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"

namespace cloud {

CDNOss::CDNOss(std::shared_ptr<CloudAccountProvider> account, QiniuUploadClient client)
    : account_(std::move(account)), client_(std::move(client)) {}

QCoro::Task<bool> CDNOss::uploadFile(QString key, QString filePath) {
  // Locals only from here: the storage may be gone when the upload resumes.
  const std::shared_ptr<CloudAccountProvider> account =
      account_ ? account_ : services_factory::ofShared<CloudAccountProvider>();
  const QiniuUploadClient client = client_;

  Json token = account->getQiniuToken();
  if (QDateTime::currentMSecsSinceEpoch() >= safe_convert::asInt(token, "expired") * 1000) {
    const std::optional<Json> fresh = co_await account->fetchQiniuToken();
    if (!fresh) co_return false;
    token = *fresh;
    account->setQiniuToken(token);
  }

  auto succeeded = std::make_shared<bool>(false);
  QiniuPutOptions options;
  options.key = key;
  options.forceBySingle = false;
  options.partSizeMb = kPartSizeMb;
  options.maxPartRequests = kMaxPartRequests;
  options.statusListener = [succeeded](QiniuUploadStatus status) {
    if (status == QiniuUploadStatus::success) *succeeded = true;
    if (status == QiniuUploadStatus::error || status == QiniuUploadStatus::cancel) *succeeded = false;
  };
  const QiniuPutResponse response =
      co_await client.putFile(filePath, safe_convert::asString(token, "token"), std::move(options));
  // Only a stored file is reported as uploaded.
  if (*succeeded) LogX::d(QStringLiteral("七牛上传成功 => ") + UrlUtils::getBaseDomain() + response.key);
  co_return *succeeded;
}

}  // namespace cloud
