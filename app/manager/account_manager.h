#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include "app/entity/login_entity.h"
#include "app/manager/local_user_info.h"
#include "foundation/base/async.h"

// A window's login state: the login answer (main window only), the user kept between runs, and
// the sensitive-word list that prompts are cleaned with. Tool windows never log in; their getters
// read what the main window stored when the tool window loaded its store.
class AccountManager {
 public:
  static constexpr std::string_view kTypeName = "AccountManager";
  static inline const QString kLoginEntityKey = QStringLiteral("login_entity");
  static inline const QString kUserInfoKey = QStringLiteral("key_user_info");
  // The trailing blank is part of the stored key.
  static inline const QString kForbiddenVersionKey = QStringLiteral("forbidden_word_v ");
  static inline const QString kForbiddenFileName = QStringLiteral("forbidden.txt");
  static inline const QString kFallbackWordsAsset = QStringLiteral("assets/json/SenserWords.txt");

  // `folder` holds the downloaded word list; the user folder unless given.
  explicit AccountManager(QString folder = QString());

  // Keeps the login answer; nothing clears the stored entries when it is missing.
  void setLoginData(std::optional<LoginEntity> entity);
  void saveUserInfo(const UserInfo& info);

  // Ends the login on this machine: the stored user information goes, the stored and the in-memory
  // login keep everything but the token (readers still need its base information), and the common
  // parameters this window hands to requests and to tool windows carry no token any more.
  QCoro::Task<void> signOut();

  std::optional<LocalUserInfo> getUserInfo();
  std::optional<QString> getToken();
  QString getUUID();
  BaseInfo getBaseInfo() const;
  QiniuToken getQiniuToken() const;
  // Only the login answer's token changes; the stored login keeps the token of the login.
  void setQiniuToken(const QiniuToken& token);
  // The "qiniu_token" object of the stored login; empty when there is none.
  Json storedLoginQiniuToken() const;
  QString getWebHost() const;
  std::vector<MixType> getMixStyleList() const;
  std::vector<PromptTypeItem> getPromptType() const;
  // Nothing without a login answer.
  std::optional<std::int64_t> getForbiddenVersion() const;
  const std::optional<LoginEntity>& loginEntity() const { return loginEntity_; }

  // Loads the sensitive words from the file of the current version, else from the service; the
  // download runs on after this returns.
  QCoro::Task<void> loadMinGanCiKu();
  // Downloads the list and writes it to `path`. With `version`, that version is stored once the
  // file holds the new list, and only then: a download that fails or is cut short, or a file that
  // cannot be written, leaves the older version stored, so the next start downloads again.
  QCoro::Task<void> getNetForbidden(QString path, std::optional<std::int64_t> version = std::nullopt);
  // Splits at blanks, line breaks and commas, blanks listed words and joins the parts with ",".
  QString checkMinGanCi(const QString& prompt) const;
  const QStringList& minGanCi() const { return minGanCi_; }
  QString forbiddenFilePath() const;

 private:
  std::optional<Json> storedLogin() const;
  void useFallbackWords();

  std::optional<LocalUserInfo> userInfo_;
  std::optional<LoginEntity> loginEntity_;
  QStringList minGanCi_;
  QString folder_;
  base::Lifetime lifetime_;
};

// What start-up hands to NetXManager::setTokenSource: the stored token, "" without one.
std::function<QString()> accountTokenSource(std::weak_ptr<AccountManager> account);
