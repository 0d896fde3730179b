#pragma once

#include <QString>

// Where one window's generation stands. Every value but Normal is a generation in progress.
enum class EnumAIState { Normal, GetImage, PushImage, Generating, Uploading, Sorting };

// "EnumAIState.<name>", the form log lines use.
QString enumAIStateText(EnumAIState state);

// The prompt tab of the generation panel.
enum class PromptType { prompt, negative_prompt };
