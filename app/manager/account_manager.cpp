#include "app/manager/account_manager.h"

#include <exception>

#include <QFile>
#include <QRegularExpression>

#include "app/event/global_events.h"
#include "app/global/constants.h"
#include "app/l10n/asset_x.h"
#include "app/manager/art_style_manager.h"
#include "app/manager/usr_path.h"
#include "app/net/index_apis.h"
#include "app/net/net_x_manager.h"
#include "foundation/base/json_limits.h"
#include "foundation/extensions_wrapper/string_extensions.h"
#include "foundation/log_wrapper/log_x.h"
#include "foundation/services_wrapper/services_factory.h"
#include "foundation/storage_wrapper/sp.h"

namespace {
using extensions_wrapper::StringExtensions;

storage_wrapper::SP& sp() { return services_factory::of<storage_wrapper::SP>(); }

// Blanks as the prompt editor's users type them: every Unicode white space, the ideographic one
// and the byte-order mark included, plus full-width and ASCII commas.
const QRegularExpression& promptSeparators() {
  static const QRegularExpression pattern(
      QStringLiteral("[\\t\\n\\x{000B}\\f\\r \\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}"
                     "\\x{3000}\\x{FEFF}\\x{FF0C},]+"));
  return pattern;
}

QString promptTypesText(const std::vector<PromptTypeItem>& items) {
  Json list = Json::array();
  for (const auto& item : items) list.push_back(item.toJson());
  return QString::fromStdString(list.dump());
}
}  // namespace

AccountManager::AccountManager(QString folder) : folder_(folder.isEmpty() ? usrPath() : std::move(folder)) {}

void AccountManager::setLoginData(std::optional<LoginEntity> entity) {
  loginEntity_ = std::move(entity);
  if (!loginEntity_) return;
  const LoginEntity& login = *loginEntity_;
  LogX::d(QStringLiteral("=>prompt_type: ") + promptTypesText(login.prompt_type));
  NetXManager::current().updateToken(login.userInfo.token);
  ArtStyleManager::instance().setMixTypeList(login.mix_type);
  base::launch(sp().set(kLoginEntityKey, QString::fromStdString(login.toJson().dump())),
               QStringLiteral("login entry write"));
  saveUserInfo(login.userInfo);
}

void AccountManager::saveUserInfo(const UserInfo& info) {
  LocalUserInfo local;
  local.token = info.token;
  local.uuid = info.uuid;
  local.create_time = info.create_time;
  userInfo_ = local;
  base::launch(sp().set(kUserInfoKey, local.toJson()), QStringLiteral("user entry write"));
  event_wrapper::sendEvent(UpdateUserInfo());
}

QCoro::Task<void> AccountManager::signOut() {
  const base::LifetimeGuard alive = lifetime_.guard();
  userInfo_.reset();
  if (loginEntity_) loginEntity_->userInfo.token.clear();
  NetXManager::current().updateToken(QString());
  std::optional<Json> stored = storedLogin();
  if (stored) {
    Json& user = (*stored)["userInfo"];
    if (user.is_object()) {
      user["token"] = "";
    } else {
      user = Json::object();
    }
  }
  co_await sp().remove(kUserInfoKey);
  if (!alive || !stored) co_return;
  co_await sp().set(kLoginEntityKey, QString::fromStdString(stored->dump()));
}

std::optional<LocalUserInfo> AccountManager::getUserInfo() {
  if (userInfo_) return userInfo_;
  const QString text = sp().get<QString>(kUserInfoKey).value_or(QString());
  if (text.isEmpty()) return std::nullopt;
  userInfo_ = LocalUserInfo::fromJson(text);
  if (!userInfo_) LogX::w(QStringLiteral("the stored user information is not a JSON object; it is ignored"));
  return userInfo_;
}

std::optional<QString> AccountManager::getToken() {
  if (loginEntity_) return loginEntity_->userInfo.token;
  const std::optional<LocalUserInfo> info = getUserInfo();
  if (!info) return std::nullopt;
  return info->token;
}

QString AccountManager::getUUID() {
  if (loginEntity_ && !loginEntity_->userInfo.uuid.isEmpty()) return loginEntity_->userInfo.uuid;
  const std::optional<LocalUserInfo> info = getUserInfo();
  return info ? info->uuid : QString();
}

std::optional<Json> AccountManager::storedLogin() const {
  const QString text = sp().get<QString>(kLoginEntityKey).value_or(QString());
  if (text.isEmpty()) return std::nullopt;
  Json json = base::parseJsonOrDiscarded(text);
  if (!json.is_object()) {
    LogX::w(QStringLiteral("the stored login is not a JSON object; it is ignored"));
    return std::nullopt;
  }
  return json;
}

BaseInfo AccountManager::getBaseInfo() const {
  if (loginEntity_) return loginEntity_->baseInfo;
  const std::optional<Json> stored = storedLogin();
  return BaseInfo::fromJson(stored ? safe_convert::asMap(*stored, "baseInfo") : Json::object());
}

QiniuToken AccountManager::getQiniuToken() const {
  if (loginEntity_) return loginEntity_->qiniu_token;
  return QiniuToken::fromJson(storedLoginQiniuToken());
}

void AccountManager::setQiniuToken(const QiniuToken& token) {
  if (loginEntity_) loginEntity_->qiniu_token = token;
}

Json AccountManager::storedLoginQiniuToken() const {
  const std::optional<Json> stored = storedLogin();
  return stored ? safe_convert::asMap(*stored, "qiniu_token") : Json::object();
}

QString AccountManager::getWebHost() const {
  if (loginEntity_ && !loginEntity_->baseInfo.web_url.isEmpty()) return loginEntity_->baseInfo.web_url;
  return Constants::webUrl();
}

std::vector<MixType> AccountManager::getMixStyleList() const {
  return loginEntity_ ? loginEntity_->mix_type : std::vector<MixType>{};
}

std::vector<PromptTypeItem> AccountManager::getPromptType() const {
  return loginEntity_ ? loginEntity_->prompt_type : std::vector<PromptTypeItem>{};
}

std::optional<std::int64_t> AccountManager::getForbiddenVersion() const {
  if (!loginEntity_) return std::nullopt;
  return loginEntity_->baseInfo.forbidden_word_v;
}

QString AccountManager::forbiddenFilePath() const { return folder_ + QLatin1Char('/') + kForbiddenFileName; }

QCoro::Task<void> AccountManager::loadMinGanCiKu() {
  std::int64_t stored = 0;
  try {
    stored = sp().get<std::int64_t>(kForbiddenVersionKey, 0).value_or(0);
  } catch (const storage_wrapper::FormatError&) {
    // A damaged entry counts as no version, so the list is fetched again and the entry repaired.
    LogX::w(QStringLiteral("the stored sensitive-word version is not an integer"));
  }
  const std::optional<std::int64_t> online = getForbiddenVersion();
  const QString path = forbiddenFilePath();

  if (!online) {
    // Without a login there is no version to compare with: fetch the list, keep the entry.
    base::launch(getNetForbidden(path), QStringLiteral("sensitive-word download"));
    co_return;
  }
  if (stored == *online) {
    const base::LifetimeGuard alive = lifetime_.guard();
    LogX::d(QStringLiteral("敏感词版本没有更新 本地版本%1, 线上版本%2").arg(stored).arg(*online));
    std::optional<QString> text;
    if (QFile::exists(path)) {
      try {
        text = co_await StringExtensions::readFromFileAsString(path);
      } catch (const std::exception&) {
        // Logged by the reader; the list is downloaded again as for a missing file.
      }
    }
    if (!alive) co_return;
    if (text) {
      LogX::d(QStringLiteral("本地已有敏感词文本，无需下载"));
      minGanCi_ = text->split(QLatin1Char('\n'));
    } else {
      LogX::d(QStringLiteral("本地没有敏感词文本，需要重新下载"));
      base::launch(getNetForbidden(path), QStringLiteral("sensitive-word download"));
    }
    co_return;
  }
  LogX::d(QStringLiteral("敏感词版本有更新 本地版本%1, 线上版本%2").arg(stored).arg(*online));
  base::launch(getNetForbidden(path, *online), QStringLiteral("sensitive-word download"));
}

QCoro::Task<void> AccountManager::getNetForbidden(QString path, std::optional<std::int64_t> version) {
  const base::LifetimeGuard alive = lifetime_.guard();
  std::optional<QStringList> words;
  try {
    const BaseResponse<ForbiddenWord> response = co_await IndexApis::getForbiddenWord();
    if (response.isDataOK()) words = response.data->word;
  } catch (const std::exception& e) {
    LogX::w(QStringLiteral("the sensitive-word answer cannot be read: ") + QString::fromUtf8(e.what()));
  }
  if (!alive) co_return;
  if (!words) {
    useFallbackWords();
    co_return;
  }
  minGanCi_ = *words;
  const bool written = co_await StringExtensions::writeFile(path, words->join(QLatin1Char('\n')));
  // The stored version names the file's list, so it follows the file, never runs ahead of it.
  if (!written || !version || !alive) co_return;
  co_await sp().set(kForbiddenVersionKey, *version);
}

void AccountManager::useFallbackWords() {
  try {
    const QString text = QString::fromUtf8(AssetX::read(kFallbackWordsAsset));
    // CR and LF each separate on their own, so a CR LF pair leaves an empty entry between them.
    minGanCi_ = text.split(QRegularExpression(QStringLiteral("[\\r\\n]")));
  } catch (const std::exception& e) {
    LogX::e(QStringLiteral("the built-in sensitive-word list cannot be read: ") + QString::fromUtf8(e.what()));
    minGanCi_.clear();
  }
}

QString AccountManager::checkMinGanCi(const QString& prompt) const {
  QStringList parts = prompt.split(promptSeparators());
  for (QString& part : parts) {
    if (minGanCi_.contains(part)) part.clear();
  }
  return parts.join(QLatin1Char(','));
}

std::function<QString()> accountTokenSource(std::weak_ptr<AccountManager> account) {
  return [account = std::move(account)] {
    const std::shared_ptr<AccountManager> manager = account.lock();
    if (!manager) return QString();
    return manager->getToken().value_or(QString());
  };
}
