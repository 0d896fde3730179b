#include "app/ai_engine/server/server_task_builder.h"

#include <algorithm>
#include <random>

#include <QDateTime>
#include <QHash>
#include <QUuid>

#include "app/cloud/url_utils.h"
#include "app/entity/strict_json.h"

namespace ai_engine {
namespace {

const QStringList kServerBaseKeys = {"ai", "w", "h", "prompt", "negative_prompt"};

Json serverMapValue(const Json& map, const char* key) {
  if (!map.is_object()) return Json();
  const auto it = map.find(key);
  return it == map.end() ? Json() : *it;
}

bool serverMapHolds(const Json& map, const char* key) { return !serverMapValue(map, key).is_null(); }

// The file of one map key, uploaded under a name in the generation's folder.
class ServerTaskFiles {
 public:
  ServerTaskFiles(QString folder, bool sub) : folder_(std::move(folder)), sub_(sub) {}

  // The URL the service will read the file from; `upload` false when the file is already there.
  QString add(const QString& name, const Json& map, const char* pathKey, bool upload = true) {
    const QString key = cloud::UrlUtils::getTrialUrl(name, folder_, sub_);
    if (upload) uploads.push_back({key, safe_convert::asString(map, pathKey)});
    return cloud::UrlUtils::getAIGCUploadUrl(key, sub_);
  }

  std::vector<ServerUpload> uploads;

 private:
  QString folder_;
  bool sub_;
};

const StableDiffusionAdvanceCfg& serverEntryOf(const StableDiffusionAdvanceCfg* entry, AIOperateKey key) {
  if (!entry) throw RecordReadError("no settings for \"" + aiOperateKeyName(key).toStdString() + "\"");
  return *entry;
}

QString serverSampler(const StableDiffusionAdvanceCfg& entry) {
  return entry.sampling.isEmpty() ? QStringLiteral("Euler") : entry.sampling;
}

// The eight fields every image task shares, in their usual order.
Json serverCommonFields(const Json& map, const StableDiffusionAdvanceCfg& entry) {
  Json data = Json::object();
  data["prompt"] = serverMapValue(map, "prompt");
  data["negative_prompt"] = serverMapValue(map, "negative_prompt");
  data["width"] = serverMapValue(map, "w");
  data["height"] = serverMapValue(map, "h");
  data["sampler_name"] = serverSampler(entry).toStdString();
  data["steps"] = std::max<std::int64_t>(entry.sampling_step, 10);
  data["cfg_scale"] = std::max<std::int64_t>(entry.text_strength, 1);
  data["sampler_index"] = serverSampler(entry).toStdString();
  return data;
}

Json serverControlNet(Json units) { return {{"controlnet", {{"args", std::move(units)}}}}; }

bool serverIsUrl(const Json& map, const char* key) {
  return safe_convert::asString(map, key).startsWith(QStringLiteral("http"));
}

ServerTask serverTxt2Img(const Json& map, const StableDiffusionAdvanceCfg& entry) {
  return ServerTask{QStringLiteral("lumetra_txt2img"), serverCommonFields(map, entry), {}};
}

ServerTask serverInpaint(const Json& map, const StableDiffusionAdvanceCfg& entry, ServerTaskFiles& files) {
  const Json common = serverCommonFields(map, entry);
  Json data = Json::object();
  data["prompt"] = common["prompt"];
  data["negative_prompt"] = common["negative_prompt"];
  data["resize_mode"] = serverMapValue(map, "resize_mode");
  data["width"] = common["width"];
  data["height"] = common["height"];
  data["init_images"] = Json::array();
  data["mask"] = nullptr;
  data["sampler_name"] = common["sampler_name"];
  data["steps"] = common["steps"];
  data["cfg_scale"] = common["cfg_scale"];
  data["denoising_strength"] = entry.pic_diff;
  data["sampler_index"] = common["sampler_index"];
  if (serverMapHolds(map, "mask")) data["mask"] = files.add(QStringLiteral("mask.jpg"), map, "mask").toStdString();
  data["init_images"].push_back(files.add(QStringLiteral("img.png"), map, "img").toStdString());
  return ServerTask{QStringLiteral("lumetra_inpaint"), std::move(data), {}};
}

ServerTask serverSketch(const Json& map, const StableDiffusionAdvanceCfg& entry, ServerTaskFiles& files) {
  Json data = serverCommonFields(map, entry);
  Json unit = Json::object();
  unit["input_image"] = files.add(QStringLiteral("img.png"), map, "img").toStdString();
  unit["module"] = "canny";
  unit["model"] = "diff_control_sd15_canny_fp16 [ea6e3b9c]";
  data["alwayson_scripts"] = serverControlNet(Json::array({unit}));
  return ServerTask{QStringLiteral("lumetra_sketch"), std::move(data), {}};
}

ServerTask serverOutpaint(const Json& map, const StableDiffusionAdvanceCfg& entry, ServerTaskFiles& files) {
  Json data = serverCommonFields(map, entry);
  const QString imgUrl = files.add(QStringLiteral("img.png"), map, "img");
  // A reference picture that already lives online is used where it is rather than pointing the
  // service at a copy this call never made.
  const bool img1Online = serverIsUrl(map, "img1");
  const QString img1Url =
      img1Online ? safe_convert::asString(map, "img1") : files.add(QStringLiteral("img1.jpg"), map, "img1");
  const QString maskUrl = files.add(QStringLiteral("mask.jpg"), map, "img1_mask");
  const QString initUrl = files.add(QStringLiteral("init_images.jpg"), map, "img");

  Json unit0 = Json::object();
  unit0["input_image"] = img1Url.toStdString();
  unit0["mask"] = maskUrl.toStdString();
  unit0["module"] = "inpaint_only";
  unit0["model"] = "control_v11p_sd15_inpaint [ebff9138]";
  unit0["pixel_perfect"] = true;
  unit0["control_mode"] = "ControlNet is more important";
  Json unit1 = Json::object();
  unit1["input_image"] = imgUrl.toStdString();
  unit1["module"] = "reference_only";
  unit1["model"] = nullptr;
  unit1["pixel_perfect"] = true;
  unit1["control_mode"] = "Balanced";
  data["alwayson_scripts"] = serverControlNet(Json::array({unit0, unit1}));
  data["init_images"] = initUrl.toStdString();
  return ServerTask{QStringLiteral("lumetra_outpainting"), std::move(data), {}};
}

ServerTask serverStyle(const Json& map, const StableDiffusionAdvanceCfg& entry, ServerTaskFiles& files) {
  const QString module = safe_convert::asString(map, "module");
  Json data = serverCommonFields(map, entry);
  Json unit0 = Json::object();
  unit0["input_image"] = "";
  unit0["module"] = "ip-adapter_clip_sd15";
  unit0["model"] = "ip-adapter-plus_sd15 [c817b455]";
  unit0["pixel_perfect"] = true;
  unit0["control_mode"] = "Balanced";
  unit0["weight"] = serverMapValue(map, "weight");
  Json unit1 = Json::object();
  unit1["input_image"] = "";
  unit1["module"] = serverMapValue(map, "module");
  unit1["model"] = ServerTaskBuilder::styleControlModel(module).toStdString();
  unit1["pixel_perfect"] = true;
  unit1["threshold_a"] = 100;
  unit1["threshold_b"] = serverMapValue(map, "threshold_b");
  unit1["control_mode"] = "Balanced";

  unit1["input_image"] = files.add(QStringLiteral("img.png"), map, "img").toStdString();
  // Styles of the library are online already; only a picture of the user's own is uploaded.
  const bool styleOnline = serverIsUrl(map, "img1");
  const QString styleUrl = files.add(QStringLiteral("img1.png"), map, "img1", !styleOnline);
  unit0["input_image"] = (styleOnline ? safe_convert::asString(map, "img1") : styleUrl).toStdString();
  data["alwayson_scripts"] = serverControlNet(Json::array({unit0, unit1}));
  return ServerTask{QStringLiteral("lumetra_style"), std::move(data), {}};
}

ServerTask serverUpscale(const Json& map, ServerTaskFiles& files) {
  Json data = Json::object();
  data["upscaling_resize"] = serverMapValue(map, "upscaling_resize");
  data["upscaler_1"] = serverMapValue(map, "upscaler_1");
  data["image"] = files.add(QStringLiteral("img.png"), map, "img").toStdString();
  return ServerTask{QStringLiteral("lumetra_upscale"), std::move(data), {}};
}

// A time-based (version 1) UUID with a random clock sequence and node: unique across windows
// without a hardware address.
QUuid serverTimeUuid() {
  static std::random_device seedSource;
  static std::mt19937_64 random(seedSource());
  static std::uint64_t lastTicks = 0;
  constexpr std::uint64_t kGregorianToEpochTicks = 0x01B21DD213814000ULL;
  std::uint64_t ticks = std::uint64_t(QDateTime::currentMSecsSinceEpoch()) * 10000 + kGregorianToEpochTicks;
  if (ticks <= lastTicks) ticks = lastTicks + 1;
  lastTicks = ticks;
  const std::uint64_t bits = random();
  const auto byte = [bits](int i) { return uchar((bits >> (8 * i)) & 0xFF); };
  return QUuid(uint(ticks & 0xFFFFFFFF), ushort((ticks >> 32) & 0xFFFF), ushort(((ticks >> 48) & 0x0FFF) | 0x1000),
               uchar((byte(0) & 0x3F) | 0x80), byte(1), uchar(byte(2) | 0x01), byte(3), byte(4), byte(5), byte(6),
               byte(7));
}

}  // namespace

std::optional<QStringList> ServerTaskBuilder::keysFor(AIOperateKey key) {
  switch (key) {
    case AIOperateKey::text_to_pic:
      return kServerBaseKeys;
    case AIOperateKey::repaint:
      return QStringList{"img", "mask"} + kServerBaseKeys;
    case AIOperateKey::similarity_graph:
    case AIOperateKey::line_draft_coloring:
      return QStringList{"img"} + kServerBaseKeys;
    case AIOperateKey::expand_pic:
      return QStringList{"img", "mask"} + kServerBaseKeys +
             QStringList{"resize_mode", "img1", "img1_mask", "folder_id"};
    case AIOperateKey::non_destructive:
      return QStringList{"img", "ai", "upscaling_resize", "upscaler_1"};
    case AIOperateKey::art_fusion:
      return QStringList{
          "w",          "h",           "img",         "ai",     "prompt", "negative_prompt", "upscaling_resize",
          "upscaler_1", "threshold_a", "threshold_b", "module", "model",  "weight",          "folder_id",
          "img1"};
    case AIOperateKey::ai_matting:
      return std::nullopt;
  }
  return std::nullopt;
}

bool ServerTaskBuilder::isToolWindowTask(AIOperateKey key) {
  return key == AIOperateKey::expand_pic || key == AIOperateKey::art_fusion;
}

QString ServerTaskBuilder::freshFolder() {
  return QString::number(qHash(serverTimeUuid().toString(QUuid::WithoutBraces)));
}

QString ServerTaskBuilder::folderFor(AIOperateKey key, const Json& map) {
  // Tool windows pass their generation id so that generating one picture again reuses its uploads.
  if (isToolWindowTask(key)) {
    const QString folder = safe_convert::asString(map, "folder_id");
    if (!folder.isEmpty()) return folder;
  }
  return freshFolder();
}

ServerTask ServerTaskBuilder::build(AIOperateKey key, const Json& map, const StableDiffusionAdvanceCfg* entry,
                                    const QString& folder) {
  ServerTaskFiles files(folder, isToolWindowTask(key));
  ServerTask task;
  switch (key) {
    case AIOperateKey::text_to_pic:
      task = serverTxt2Img(map, serverEntryOf(entry, key));
      break;
    case AIOperateKey::repaint:
    case AIOperateKey::similarity_graph:
      task = serverInpaint(map, serverEntryOf(entry, key), files);
      break;
    case AIOperateKey::line_draft_coloring:
      task = serverSketch(map, serverEntryOf(entry, key), files);
      break;
    case AIOperateKey::expand_pic:
      task = serverOutpaint(map, serverEntryOf(entry, key), files);
      break;
    case AIOperateKey::art_fusion:
      task = serverStyle(map, serverEntryOf(entry, key), files);
      break;
    case AIOperateKey::non_destructive:
      task = serverUpscale(map, files);
      break;
    case AIOperateKey::ai_matting:
      throw RecordReadError("no server task for \"ai_matting\"");
  }
  task.uploads = std::move(files.uploads);
  return task;
}

QString ServerTaskBuilder::styleControlModel(const QString& module) {
  if (module == QLatin1String("canny")) return QStringLiteral("diff_control_sd15_canny_fp16 [ea6e3b9c]");
  if (module == QLatin1String("depth")) return QStringLiteral("diff_control_sd15_depth_fp16 [978ef0a1]");
  if (module == QLatin1String("softedge_pidinet")) return QStringLiteral("control_v11p_sd15_softedge [a8575a2a]");
  return QString();
}

}  // namespace ai_engine
