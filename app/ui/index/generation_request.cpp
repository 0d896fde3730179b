/*
 * Builds what a generation hands on: Photoshop command parameters from the panel's settings, the
 * engine's request map from the export folder and the selection's configuration, and tool-window
 * arguments that wrap both. It also checks the selection against the global size limits and splits
 * a queue wait given in seconds into hours and minutes for display. The functions keep no state.
 * File names come from the header's constants, so the command parameters and the request map name
 * the same files.
 */
#include "app/ui/index/generation_request.h"

#include "app/global/constants.h"
#include "app/l10n/i18n.h"
#include "foundation/base/json.h"

namespace generation_request {
namespace {

// Missing entries read as 0 rather than failing, so a configuration without size_ai gives a width
// and height of 0.
double numberAt(const std::vector<double>& list, std::size_t index) { return index < list.size() ? list[index] : 0.0; }

// The key's text, a space, then the limit as width*height, each number formatted by dartNumText.
QString limitText(LangKey key, const QSizeF& limit) {
  return I18N::text(key) + QStringLiteral(" ") + base::dartNumText(limit.width()) + QStringLiteral("*") +
         base::dartNumText(limit.height());
}

// Integer division rounded toward negative infinity. C++ `/` truncates toward zero, so for a = -61
// and b = 60 the quotient -1 is lowered to -2.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

Params makeParams(const AIParamsEntity& params, const QString& pid, const QString& folder) {
  // Only text-to-picture can opt out of following the selection's size; every other operation
  // follows it.
  const bool follows = params.operation != AIOperateKey::text_to_pic || params.followSelection;
  Params p;
  p.type = params.operation;
  p.pid = pid;
  p.padding = kPadding;
  p.is_follow_size = follows ? 1 : 0;
  p.input_size =
      Json::array({static_cast<double>(params.generateWidth()), static_cast<double>(params.generateHeight())});
  p.amplify = params.amplify;
  p.output_folder = folder;
  p.config_file_name = QString::fromLatin1(kConfigFile);
  p.origin_file_name = QString::fromLatin1(kOriginFile);
  p.mask_file_name = QString::fromLatin1(kMaskFile);
  p.extend_file_name = QString::fromLatin1(kExtendFile);
  p.extend_ori_file_name = QString::fromLatin1(kExtendOriginFile);
  p.ai_file_name = QString::fromLatin1(kAiFile);
  return p;
}

QSizeF selectionSize(const PSConfig& config) {
  // `{}` is an invalid QSizeF of -1 by -1, which falls below any positive minimum in
  // selectionLimitMessage.
  if (config.bounds.size() < 4) return {};
  return {config.bounds[2] - config.bounds[0], config.bounds[3] - config.bounds[1]};
}

std::optional<QString> selectionLimitMessage(const PSConfig& config) {
  const QSizeF size = selectionSize(config);
  const QSizeF min = GlobalConst::minAreaSize;
  const QSizeF max = GlobalConst::maxAreaSize;
  // Too small is checked before too large, and the limits themselves pass because both comparisons
  // are strict.
  if (size.width() < min.width() || size.height() < min.height()) return limitText(LangKey::selection_small, min);
  if (size.width() > max.width() || size.height() > max.height()) return limitText(LangKey::selection_big, max);
  return std::nullopt;
}

Json requestMap(const QString& folder, const PSConfig& config, const QString& prompt, const QString& negativePrompt,
                int amplify) {
  Json map = Json::object();
  // The folder and the file name are joined with no separator, so the folder must already end with
  // one.
  map["img"] = (folder + QString::fromLatin1(kOriginFile)).toStdString();
  map["ai"] = (folder + QString::fromLatin1(kAiFile)).toStdString();
  map["mask"] = (folder + QString::fromLatin1(kMaskFile)).toStdString();
  map["w"] = numberAt(config.size_ai, 0);
  map["h"] = numberAt(config.size_ai, 1);
  map["prompt"] = prompt.toStdString();
  // The user's negative prompt is followed by ", " and the default one; an empty user prompt
  // leaves the result starting with ", ".
  map["negative_prompt"] = (negativePrompt + QStringLiteral(", ")).toStdString() + GenDefaults::kDefaultNegativePrompt;
  map["upscaling_resize"] = amplify;
  map["upscaler_1"] = kUpscaler;
  map["resize_mode"] = 0;
  return map;
}

Json toolWindowArgs(const Json& map, const Params& params, const PSConfig& config) {
  Json args = Json::object();
  // Only the image path is taken from the map; a map without "img" gives an empty string.
  args["img"] = map.value("img", std::string());
  args["params"] = params.toJson();
  args["psConfig"] = config.toJson();
  return args;
}

QueueWait queueWaitOf(std::int64_t seconds) {
  QueueWait wait;
  // For example, 3700 seconds gives 1 hour and a remainder of 100 seconds, so 1 minute; a
  // remainder under 60 seconds also shows as 1 minute.
  wait.hours = floorDiv(seconds, 3600);
  const std::int64_t underAnHour = seconds - wait.hours * 3600;
  wait.minutes = underAnHour / 60;
  if (wait.minutes == 0) wait.minutes = 1;
  // The whole wait decides, not the minutes past the hour: an hour and a minute is a long queue.
  std::int64_t totalMinutes = floorDiv(seconds, 60);
  if (totalMinutes <= 0) totalMinutes = 1;
  // Short only when the whole wait floors to at most one minute: 119 seconds is short, while 120
  // seconds and 3700 seconds (61 minutes) are not.
  wait.isShort = totalMinutes <= 1;
  return wait;
}

QString queueText(const QueueWait& wait) {
  QString text;
  // The hour part is added only from one hour up; the minutes are always appended.
  if (wait.hours >= 1) text = I18N::textFormat(LangKey::xxx_hour, base::dartNumText(wait.hours));
  return text + I18N::textFormat(LangKey::xxx_min, base::dartNumText(wait.minutes));
}

}  // namespace generation_request
