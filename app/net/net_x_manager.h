#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "app/plateform_adapter/os_kind.h"
#include "foundation/base/json.h"

// The parameters every account-service call of this window carries. Taken once when the window
// starts; afterwards only a login changes the token.
class NetXManager {
 public:
  using TokenSource = std::function<QString()>;
  // What the main window answers when a tool window asks for its common parameters; nothing when
  // it did not answer.
  using MainParamsSource = std::function<QCoro::Task<std::optional<Json>>()>;

  // The current window's manager.
  static NetXManager& current();

  Json commonParams = Json::object();

  // The system the "platform" and "os" entries describe (the running one unless set).
  void setOs(OsKind os) { os_ = os; }
  // Where the stored token comes from (the login state installs itself; none gives "").
  void setTokenSource(TokenSource source) { tokenSource_ = std::move(source); }
  void setMainParamsSource(MainParamsSource source) { mainParamsSource_ = std::move(source); }

  // Fills commonParams: "appversion", "version_name", "platform", "os", "lang", "token".
  QCoro::Task<void> initParams();
  // A missing token changes nothing.
  void updateToken(const std::optional<QString>& token);
  // The main window's common parameters, or nothing (no source installed, or no answer).
  QCoro::Task<std::optional<Json>> mainWindowParams() const;

 private:
  OsKind os_ = currentOs();
  TokenSource tokenSource_;
  MainParamsSource mainParamsSource_;
};
