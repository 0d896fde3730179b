#pragma once

#include <optional>

#include <QString>

#include "app/ai/ai_operate_key.h"
#include "foundation/base/json.h"

// The parameters of one Photoshop command. It travels inside history items and launch arguments
// through its JSON form, so every key is always written, in this order.
struct Params {
  QString pid;
  AIOperateKey type = AIOperateKey::repaint;
  QString include_folder;
  QString callback_tag;
  double padding = 0.0;
  int is_follow_size = 0;
  // Numbers kept as they came, so an integer size stays an integer on the wire.
  Json input_size = Json::array();
  std::optional<int> amplify;
  QString output_folder;
  QString callback_file_name;
  QString config_file_name;
  QString origin_file_name;
  QString mask_file_name;
  QString extend_file_name;
  QString extend_ori_file_name;
  QString ai_file_name;

  Json toJson() const;
  // Tolerant: never fails; an unknown or missing operation reads as repaint.
  static Params fromJson(const Json& json);

  bool operator==(const Params&) const = default;
};
