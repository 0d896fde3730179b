#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QWidget>

#include "app/multi_window/hub/frame_codec.h"
#include "app/multi_window/hub/tool_window_client.h"
#include "app/multi_window/prompt_word/prompt_word_edit_bloc.h"
#include "app/multi_window/prompt_word/prompt_word_edit_view.h"
#include "app/utils/overlay_host.h"
#include "foundation/base/window_scope.h"
#include "testing/fake_account_service/fake_account_service.h"
#include "tests/app/grpc/grpc_test_support.h"

namespace prompt_word_test {

inline constexpr int kWaitMs = 30000;
inline constexpr int kWindowId = 50;

// The main window's answers with categories the test chooses.
class CategoryProvider : public grpc_test::RecordingProvider {
 public:
  Json categories;
  Json promptTypeList() const override { return categories; }
};

// A call that reached the hub from the editor window.
struct HubCall {
  int to = -1;
  QString method;
  Json arguments;
};

// The editor window as its process has it: its own window scope (id 50) with the user folder in a
// temporary directory, the main window's event server over real gRPC (categories, common parameters,
// usage log), the stand-in account service for word pages, search and translation, and the hub's end
// of the window's real local-socket connection, where its calls arrive.
class PromptWordFixture : public grpc_test::MainWindowFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The categories: A (id 1: subs 11 "a1", 12 "a2"), B (id 2: no subs), C (id 3: sub 31 "c1").
  static Json defaultCategories();
  // A page of the word library: `count` words with ids from `firstId`, keys "w<id>", page size `pageSize`.
  static Json wordPage(int firstId, int count, int pageSize);

  // A bloc made from the launch arguments (null: none), its first event run to the end.
  std::unique_ptr<prompt_word::PromptWordEditBloc> openBloc(const Json& arguments = Json::object());
  // The page in the test's window, started and drawn.
  prompt_word::PromptWordEditPage* openPage(const Json& arguments = Json::object());

  static bool waitUntil(const std::function<bool()>& done, int ms = kWaitMs);
  static void settle();
  // The calls the window made on other windows since the last look, in order.
  std::vector<HubCall> hubCalls();
  void deliver(const QString& method, const Json& arguments);
  // The requests to an account-service path so far.
  int requestCount(const char* apiPath) const;
  QString lastField(const char* apiPath, const QString& key) const;
  QString toastText() const;
  void clearToast();
  // The usage events the main window received, as "event=value".
  QStringList usageEvents() const;

  QTemporaryDir dir_;
  std::shared_ptr<CategoryProvider> categories_;
  fake_account_service::FakeAccountService service_;
  std::unique_ptr<base::WindowScope> toolScope_;
  QLocalServer hubServer_;
  QLocalSocket* hubSide_ = nullptr;
  multi_window::FrameReader reader_;
  std::shared_ptr<multi_window::ToolWindowClient> client_;
  std::unique_ptr<QWidget> root_;
  OverlayHost* overlay_ = nullptr;
  prompt_word::PromptWordEditPage* page_ = nullptr;
  int closeCount_ = 0;
};

}  // namespace prompt_word_test
