#pragma once

#include <memory>
#include <string_view>

#include <QList>
#include <QString>

#include "app/entity/prompt_word_list.h"
#include "foundation/bramble/i_event.h"
#include "foundation/bramble/i_state.h"

namespace crop_image {

// The text of the panel's prompt box, shared by every copy of the panel's state.
struct PromptText {
  QString text;
};

class ExtendImagePanelState : public bramble::CloneableState<ExtendImagePanelState> {
 public:
  // The word records of the two prompts as last exchanged with the prompt-word editor.
  QList<PromptWordListItem> promptWords;
  QList<PromptWordListItem> negativePromptWords;
  bool showNegative = false;
  std::shared_ptr<PromptText> promptController = std::make_shared<PromptText>();
  // The history record under the pointer; -1 for none.
  int hoverIndex = -1;
};

struct ExtendImagePanelEvent : bramble::IEvent {};

struct ExtendImagePanelInitEvent : ExtendImagePanelEvent {
  static constexpr std::string_view kTypeName = "ExtendImagePanelInitEvent";
};

struct ExtendImagePanelRefreshEvent : ExtendImagePanelEvent {
  static constexpr std::string_view kTypeName = "ExtendImagePanelRefreshEvent";
};

// Opens the prompt-word editor on the two prompts.
struct ExtendImageHintEvent : ExtendImagePanelEvent {
  static constexpr std::string_view kTypeName = "ExtendImageHintEvent";
};

}  // namespace crop_image
