#pragma once

#include <vector>

#include <QString>

#include "foundation/base/json.h"

// The geometry of the selection that the configuration script writes and the tool windows edit.
struct PSConfig {
  QString type;
  QString sizeType;
  double padding = 0.0;
  double zoom = 0.0;
  std::vector<double> bounds;
  std::vector<double> doc_size;
  std::vector<double> size;
  std::vector<double> size_ai;
  std::vector<double> size_expend;
  std::vector<double> size_expend_ori;
  std::vector<double> size_final;
  std::vector<double> pos_ui;
  std::vector<double> pos_ui_size;
  std::vector<double> pos_center;
  std::vector<double> pos_lt;
  std::vector<double> pos_rb;
  std::vector<double> pos_lt_ai;
  std::vector<double> pos_rb_ai;
  std::vector<double> pos_lt_final;
  std::vector<double> pos_rb_final;
  Json extra_data = Json::object();

  Json toJson() const;
  // Tolerant: never fails; list elements that do not read as numbers become 0.
  static PSConfig fromJson(const Json& json);

  bool operator==(const PSConfig&) const = default;
};
