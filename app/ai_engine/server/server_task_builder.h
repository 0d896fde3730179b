#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "app/ai/ai_operate_key.h"
#include "app/ai_engine/sd/stable_diffusion_global_cfg.h"
#include "foundation/base/json.h"

namespace ai_engine {

// One input file and where it goes in cloud storage.
struct ServerUpload {
  QString key;
  QString filePath;
};

// What one server generation hands the service: the task kind, its data (input URLs already in
// place) and the files that must be in storage, in upload order, before the task is submitted.
struct ServerTask {
  QString kind;
  Json data = Json::object();
  std::vector<ServerUpload> uploads;
};

// Turns a screen's request map into the service's task. Keys and URLs are fixed before anything
// is uploaded, so building is pure and the engine only runs the uploads and the submit.
class ServerTaskBuilder {
 public:
  // The map keys each operation reads, in the order its task uses them; nothing for an
  // operation the service cannot run.
  static std::optional<QStringList> keysFor(AIOperateKey key);
  // Whether the operation takes its upload folder from the map's "folder_id" and the stored
  // login's storage domains (the tool windows' operations).
  static bool isToolWindowTask(AIOperateKey key);
  // A fresh upload folder: successive generations never share one.
  static QString freshFolder();
  // The folder of one generation: the map's "folder_id" when the operation reads it, else fresh.
  static QString folderFor(AIOperateKey key, const Json& map);

  // `map` is already reduced to keysFor(key); `entry` is the operation's settings, nothing when
  // the settings have none (raises RecordReadError for the operations that need them).
  static ServerTask build(AIOperateKey key, const Json& map, const StableDiffusionAdvanceCfg* entry,
                          const QString& folder);

  // The control model of a style-fusion module word.
  static QString styleControlModel(const QString& module);
};

}  // namespace ai_engine
