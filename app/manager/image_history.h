#pragma once

#include <QList>

#include "app/entity/image_list_item.h"
#include "foundation/base/json.h"

// A history file's content: {"list": [ImageListItem, ...]}, newest first. Strict: "list" must be a
// list of objects, each a valid ImageListItem; raises RecordReadError otherwise.
struct ImageHistory {
  QList<ImageListItem> list;

  Json toJson() const;
  static ImageHistory fromJson(const Json& json);

  // Index of the first entry with this pid, or -1.
  qsizetype indexOfPid(const QString& pid) const;
  // Removes the first entry with this pid; answers whether there was one.
  bool removePid(const QString& pid);

  bool operator==(const ImageHistory&) const = default;
};

// The style-fusion history ("mix_history.json") and the canvas-extension history
// ("extends_history.json") share the format.
struct GenerateHistory : ImageHistory {
  static GenerateHistory fromJson(const Json& json) { return {ImageHistory::fromJson(json)}; }
};
struct ExtendImageData : ImageHistory {
  static ExtendImageData fromJson(const Json& json) { return {ImageHistory::fromJson(json)}; }
};
