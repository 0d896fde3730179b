#pragma once

#include <QCoroTask>
#include <QString>

#include "app/entity/image_list_item.h"
#include "app/manager/image_history.h"
#include "app/manager/shared_json_store.h"

// The canvas-extension window's history of results ("extends_history.json") and its last prompts.
class ExtendImageManager : public SharedJsonStore {
 public:
  static constexpr int kMaxHistory = 50;

  ExtendImageManager();

  // The window's store; the file is read at its first use here.
  static ExtendImageManager& instance();

  ExtendImageData data;
  QString prompt;
  QString negativePrompt;

  bool isEmpty() const { return data.list.isEmpty(); }

  // Puts the item first and keeps the 50 newest.
  QCoro::Task<bool> insertHistory(ImageListItem item);
  // Removes the first entry with the item's pid; nothing happens when this window has none.
  QCoro::Task<bool> deleteHistoryItem(ImageListItem item);

  Json toJson() const override { return data.toJson(); }
  void init() override { data = ExtendImageData(); }
  void parseJson(const Json& json) override { data = ExtendImageData::fromJson(json); }
};
