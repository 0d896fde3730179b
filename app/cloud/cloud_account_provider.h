#pragma once

#include <optional>
#include <string_view>

#include <QCoroTask>
#include <QString>

#include "foundation/base/json.h"

namespace cloud {

// What cloud storage needs from the login state. The account service implements it; storage keeps
// no account state of its own. Tokens travel as the Qiniu token record:
// {"token", "expired" (seconds since the epoch), "domain_base", "domain_dir"}.
class CloudAccountProvider {
 public:
  static constexpr std::string_view kTypeName = "CloudAccountProvider";

  virtual ~CloudAccountProvider() = default;

  // The window's current Qiniu token record; "expired" is 0 when nobody is logged in.
  virtual Json getQiniuToken() const = 0;
  virtual void setQiniuToken(const Json& token) = 0;
  virtual QString getUUID() const = 0;
  // The Qiniu token record inside the login record stored under "login_entity"; an empty object
  // when that entry is absent or holds an empty object. Tool windows read it: they have no login.
  virtual Json storedLoginQiniuToken() const = 0;
  // Asks the service for a fresh token record; nothing when the answer is not data-OK.
  virtual QCoro::Task<std::optional<Json>> fetchQiniuToken() = 0;
};

}  // namespace cloud
