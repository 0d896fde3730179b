#pragma once

#include <memory>

#include <QList>

#include "app/ai_engine/abs_ai_engine.h"
#include "app/ai_engine/ai_engine_item_entity.h"
#include "app/entity/prompt_word_list.h"
#include "app/widgets/conn_state/ai_conn_state.h"
#include "app/widgets/text_field/text_edit_controller.h"
#include "foundation/bramble/i_state.h"
#include "foundation/netx_wrapper/netx_cancel_token.h"

// What the index screen shows that is its own; the generation itself is in the window's
// AIPanelManager. Clones share the controllers, the engine objects and the tokens, so text typed
// after an emission is seen through every clone.
class IndexState : public bramble::CloneableState<IndexState> {
 public:
  using TextCtrl = std::shared_ptr<widgets::TextEditController>;
  using CancelToken = std::shared_ptr<netx_wrapper::NetXCancelToken>;

  TextCtrl promptEditCtrl = std::make_shared<widgets::TextEditController>();
  TextCtrl negativePromptEditCtrl = std::make_shared<widgets::TextEditController>();
  // "-" while the size follows the selection.
  TextCtrl widthEditCtrl = std::make_shared<widgets::TextEditController>();
  TextCtrl heightEditCtrl = std::make_shared<widgets::TextEditController>();
  AIConnState connState = AIConnState::connecting;
  // The current engine entry and its engine as of the last connection check. A generation keeps
  // the engine it started with, so a later check may replace these while it runs.
  std::shared_ptr<ai_engine::AIEngineItemEntity> curEngineCfg;
  std::shared_ptr<ai_engine::AbsAIEngine> aiEngine;
  // The local engine call in progress.
  CancelToken aiCancelToken;
  // The connection check in progress.
  CancelToken connCancelToken;
  bool isClickPromptEdit = false;
  // The prompts as word lists, as last handed to or received from the prompt-word editor.
  QList<PromptWordListItem> promptArr;
  QList<PromptWordListItem> negativePromptArr;

  // A ready engine: one was made and its last check connected.
  bool isEngineReady() const { return aiEngine && connState == AIConnState::connected; }
};
