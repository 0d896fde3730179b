#pragma once

#include <array>

#include <QString>

#include "app/ai/ai_operate_key.h"
#include "app/ai_engine/panel/enum_ai_state.h"

// The choices of a window's generation panel.
struct AIParamsEntity {
  // The generation's id; the export folder is named after it. Epoch milliseconds at creation.
  QString pid;
  PromptType promptType = PromptType::prompt;
  AIOperateKey operation = AIOperateKey::text_to_pic;
  QString prompt;
  // The user's own part only; the default negative prompt joins it when a request is built.
  QString negativePrompt;
  // Text to picture only: take the Photoshop selection's size instead of width x height.
  bool followSelection = false;
  int width = 512;
  int height = 512;
  // Width and height of the Photoshop selection.
  std::array<int, 2> selectionSize = {0, 0};
  // Factor of lossless upscaling.
  int amplify = 2;

  AIParamsEntity();

  int generateWidth() const;
  int generateHeight() const;
  // Whether the operation works on a Photoshop selection.
  bool needRect() const;

 private:
  bool usesSelectionSize() const;
};
