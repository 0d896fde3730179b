#include "app/entity/ps/params.h"

namespace {
Json numberList(const Json& list) {
  Json out = Json::array();
  for (const Json& element : list) {
    // Texts and booleans from older writers still become numbers rather than break the size.
    out.push_back(element.is_number() ? element : Json(safe_convert::toDouble(element)));
  }
  return out;
}

Json optionalText(const QString& text) { return text.toStdString(); }
}  // namespace

Json Params::toJson() const {
  Json json = Json::object();
  json["pid"] = optionalText(pid);
  json["type"] = aiOperateKeyName(type).toStdString();
  json["include_folder"] = optionalText(include_folder);
  json["callback_tag"] = optionalText(callback_tag);
  json["padding"] = padding;
  json["is_follow_size"] = is_follow_size;
  json["input_size"] = input_size;
  json["amplify"] = amplify ? Json(*amplify) : Json(nullptr);
  json["output_folder"] = optionalText(output_folder);
  json["callback_file_name"] = optionalText(callback_file_name);
  json["config_file_name"] = optionalText(config_file_name);
  json["origin_file_name"] = optionalText(origin_file_name);
  json["mask_file_name"] = optionalText(mask_file_name);
  json["extend_file_name"] = optionalText(extend_file_name);
  json["extend_ori_file_name"] = optionalText(extend_ori_file_name);
  json["ai_file_name"] = optionalText(ai_file_name);
  return json;
}

Params Params::fromJson(const Json& json) {
  using namespace safe_convert;
  Params p;
  p.pid = asString(json, "pid");
  p.type = aiOperateKeyFromName(asString(json, "type")).value_or(AIOperateKey::repaint);
  p.include_folder = asString(json, "include_folder");
  p.callback_tag = asString(json, "callback_tag");
  p.padding = asDouble(json, "padding");
  p.is_follow_size = static_cast<int>(asInt(json, "is_follow_size"));
  p.input_size = numberList(asList(json, "input_size"));
  p.amplify = static_cast<int>(asInt(json, "amplify"));
  p.output_folder = asString(json, "output_folder");
  p.callback_file_name = asString(json, "callback_file_name");
  p.config_file_name = asString(json, "config_file_name");
  p.origin_file_name = asString(json, "origin_file_name");
  p.mask_file_name = asString(json, "mask_file_name");
  p.extend_file_name = asString(json, "extend_file_name");
  p.extend_ori_file_name = asString(json, "extend_ori_file_name");
  p.ai_file_name = asString(json, "ai_file_name");
  return p;
}
