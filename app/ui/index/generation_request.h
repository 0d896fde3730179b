#pragma once

#include <cstdint>
#include <optional>

#include <QSizeF>
#include <QString>

#include "app/ai_engine/panel/ai_params_entity.h"
#include "app/entity/ps/params.h"
#include "app/entity/ps/ps_config.h"
#include "foundation/base/json.h"

// What one generation of the index screen hands to Photoshop, to an engine and to a tool window,
// built from the parameters it started with.
namespace generation_request {

// The files of a generation's export folder, as the scripts write and read them.
inline constexpr const char* kConfigFile = "config.json";
inline constexpr const char* kOriginFile = "ori.png";
inline constexpr const char* kMaskFile = "mask.jpg";
inline constexpr const char* kExtendFile = "extend.jpg";
inline constexpr const char* kExtendOriginFile = "extend_ori.png";
inline constexpr const char* kAiFile = "ai.png";
inline constexpr double kPadding = 20.0;
inline constexpr const char* kUpscaler = "SwinIR_4x";

// The Photoshop command parameters of generation `pid`, whose export folder is `folder`.
Params makeParams(const AIParamsEntity& params, const QString& pid, const QString& folder);

// Width and height of the selection from its bounds [left, top, right, bottom]; bounds with fewer
// than four numbers give an empty size.
QSizeF selectionSize(const PSConfig& config);
// The toast of a selection outside 10 x 10 .. 2048 x 2048 (both ends allowed); nothing inside.
std::optional<QString> selectionLimitMessage(const PSConfig& config);

// The request map an engine takes its keys from. `prompt` is already filtered; the default
// negative prompt always follows the user's own.
Json requestMap(const QString& folder, const PSConfig& config, const QString& prompt, const QString& negativePrompt,
                int amplify);

// The launch arguments of the style-fusion and canvas-extension windows.
Json toolWindowArgs(const Json& map, const Params& params, const PSConfig& config);

// A server task's expected queue wait, as the screen tells it.
struct QueueWait {
  // Two minutes or less in all: shown as generating rather than as a queue.
  bool isShort = true;
  std::int64_t hours = 0;
  // Of the part under an hour; 0 counts as 1.
  std::int64_t minutes = 1;
};
QueueWait queueWaitOf(std::int64_t seconds);
// "<hours>" (only with an hour or more) followed by "<minutes>", in the current language.
QString queueText(const QueueWait& wait);

}  // namespace generation_request
