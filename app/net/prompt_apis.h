#pragma once

#include <cstdint>

#include <QCoroTask>
#include <QString>

#include "app/entity/prompt_word_list.h"
#include "app/net/base_response.h"

// Calls of the prompt-word editor's tool window. Each first takes the main window's common
// parameters, so the keys reach the service in the main window's order with this window's values.
class PromptApis {
 public:
  static QCoro::Task<BaseResponse<PromptWordList>> getPromptList(std::int64_t tid, std::int64_t page);
  static QCoro::Task<BaseResponse<PromptWordList>> searchPrompt(QString search, std::int64_t page);
  static QCoro::Task<BaseResponse<PromptTranslate>> translatePrompt(QString text);

  // "en" when the text holds a CJK ideograph (U+4E00 to U+9FA5), else "zh".
  static QString targetLangFor(const QString& text);
};
