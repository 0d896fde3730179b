#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "foundation/base/json.h"

namespace fake_sd_webui {

struct Checkpoint {
  QString title;       // "sd15-base.safetensors [6ce0161689]", or the bare name when never hashed
  QString name;        // file name below the models folder
  QString modelName;   // name without extension, folders joined by "_"
  QString legacyHash;  // eight hex digits
  QString sha256;      // empty when never hashed
  QString filename;    // full path on the WebUI's machine

  Json toJson() const;
};

// The checkpoints the WebUI knows, and the many names it accepts for each.
class CheckpointList {
 public:
  void setTitles(const QStringList& titles);
  const std::vector<Checkpoint>& all() const { return checkpoints_; }
  // Looks a checkpoint up by any of its aliases (title, file name, model name, hashes).
  std::optional<Checkpoint> find(const QString& alias) const;

 private:
  std::vector<Checkpoint> checkpoints_;
};

}  // namespace fake_sd_webui
