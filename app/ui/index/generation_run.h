#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "app/ai_engine/abs_ai_engine.h"
#include "app/ai_engine/panel/ai_params_entity.h"
#include "app/ai_engine/server/ai_task_info.h"
#include "app/entity/ps/params.h"
#include "app/entity/ps/ps_config.h"
#include "foundation/netx_wrapper/netx_cancel_token.h"

// One generation of the index screen, from the press of generate to its result. It keeps what it
// started with (the engine, a copy of the panel's parameters) so that a connection check or a
// change of the controls while it runs cannot redirect it, and every answer that comes back is
// checked against it before it may change the screen.
struct GenerationRun {
  enum class Stage {
    preparing,  // Photoshop commands and the selection's configuration
    running,    // the engine call, or the server task being uploaded, queued and produced
    fetching,   // the server reported the result; it is being downloaded
    ended,      // succeeded or failed
    cancelled,
  };

  int id = 0;
  std::shared_ptr<ai_engine::AbsAIEngine> engine;
  bool isServer = false;
  AIParamsEntity params;
  QString pid;
  Params psParams;
  std::optional<PSConfig> config;
  // The local engine call's token.
  std::shared_ptr<netx_wrapper::NetXCancelToken> cancelToken;
  // The server task this generation submitted.
  std::optional<ai_engine::AiTaskInfo> taskInfo;
  Stage stage = Stage::preparing;

  // Not yet ended or cancelled: a cancel still applies.
  bool isActive() const { return stage != Stage::ended && stage != Stage::cancelled; }
  // Still waiting for its server task's result: a progress answer still applies.
  bool isPolling() const { return stage == Stage::running; }
};
