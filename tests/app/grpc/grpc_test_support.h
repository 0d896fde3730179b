#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <QString>

#include "app/grpc/ps_event_data_provider.h"
#include "foundation/base/window_scope.h"

namespace grpc_test {

// Events and requests wait for delivery, never for a time; this only bounds a broken run.
inline constexpr int kWaitMs = 20000;
inline const QString kLoopback = QStringLiteral("127.0.0.1");

// A loopback port nothing listens on right now.
int freePort();

// A provider whose every answer differs from the defaults, and that records usage events.
class RecordingProvider : public ps_link::PsEventDataProvider {
 public:
  struct AliLog {
    QString event;
    std::optional<QString> value;
  };

  bool generating = true;
  QString operate = QStringLiteral("expand_pic");
  Json commonParams_ = Json{{"appversion", "4"}, {"token", "user-token"}, {"lang", "en"}};
  // As the main window sends them: each category in its record's key order.
  Json mixStyles_ = Json::array({Json{{"name", "ink"}, {"id", 1}}, Json{{"name", "oil"}, {"id", 2}}});
  std::vector<AliLog> aliLogs;

  bool isAIGenerating() const override { return generating; }
  Json mixStyleList() const override;
  QString currentAIOperate() const override { return operate; }
  Json promptTypeList() const override;
  Json commonParams() const override { return commonParams_; }
  void sendAliLog(const QString& event, const std::optional<QString>& value) override;
};

// Serves the main window's events in the current scope on a free loopback port; 0 when none was free.
int startEventServer();

// The main window: its own scope, the event server on a free port and a recording provider.
class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<base::WindowScope> mainScope_;
  std::shared_ptr<RecordingProvider> provider_;
  int port_ = 0;
};

}  // namespace grpc_test
