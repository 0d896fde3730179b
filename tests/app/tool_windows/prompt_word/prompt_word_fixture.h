#pragma once

#include <memory>

#include "app/tool_windows/prompt_word/prompt_word_edit_bloc.h"
#include "app/tool_windows/prompt_word/prompt_word_edit_view.h"
#include "testing/fake_account_service/fake_account_service.h"
#include "tests/support/tool_window_fixture.h"

namespace prompt_word_test {

using window_test::HubCall;
using window_test::kWaitMs;
inline constexpr int kWindowId = 50;

// The main window's answers with categories the test chooses.
class CategoryProvider : public grpc_test::RecordingProvider {
 public:
  Json categories;
  Json promptTypeList() const override { return categories; }
};

// The editor window as its process has it, whose main window answers with the test's categories
// (and common parameters and the usage log), with the stand-in account service for word pages,
// search and translation.
class PromptWordFixture : public window_test::ToolWindowFixture {
 protected:
  PromptWordFixture() : ToolWindowFixture(kWindowId, QSize(1271, 900)) {}
  void SetUp() override;
  void TearDown() override;
  void setUpMainWindow() override;

  // The categories: A (id 1: subs 11 "a1", 12 "a2"), B (id 2: no subs), C (id 3: sub 31 "c1").
  static Json defaultCategories();
  // A page of the word library: `count` words with ids from `firstId`, keys "w<id>", page size `pageSize`.
  static Json wordPage(int firstId, int count, int pageSize);

  // A bloc made from the launch arguments (null: none), its first event run to the end.
  std::unique_ptr<prompt_word::PromptWordEditBloc> openBloc(const Json& arguments = Json::object());
  // The page in the test's window, started and drawn.
  prompt_word::PromptWordEditPage* openPage(const Json& arguments = Json::object());

  // The requests to an account-service path so far.
  int requestCount(const char* apiPath) const;
  QString lastField(const char* apiPath, const QString& key) const;
  // The usage events the main window received, as "event=value".
  QStringList usageEvents() const;

  std::shared_ptr<CategoryProvider> categories_;
  fake_account_service::FakeAccountService service_;
  prompt_word::PromptWordEditPage* page_ = nullptr;
  int closeCount_ = 0;
};

}  // namespace prompt_word_test
