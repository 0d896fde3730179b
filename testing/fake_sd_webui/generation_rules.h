#pragma once

#include <vector>

#include <QStringList>

#include "testing/fake_sd_webui/body_check.h"

namespace fake_sd_webui {

// The typed fields of the WebUI's request models; other fields are ignored as it ignores them.
const std::vector<FieldRule>& txt2imgRules();
const std::vector<FieldRule>& img2imgRules();
const std::vector<FieldRule>& extrasRules();
// The typed fields of one ControlNet unit.
const std::vector<FieldRule>& controlNetUnitRules();

// Sampler names as listed by "/sdapi/v1/samplers", with their aliases.
struct SamplerName {
  QString name;
  QStringList aliases;
};
const std::vector<SamplerName>& samplerNames();
// Whether a sampler text names a sampler, alone or followed by a scheduler ("DPM++ 2M Karras").
bool isKnownSampler(const QString& text);

const QStringList& upscalerNames();
const QStringList& controlNetModules();
// Selectable scripts of each tab, lower case, as "script_name" matches them.
const QStringList& selectableScripts(bool img2img);
// Always-on scripts the WebUI brings without extensions, lower case.
const QStringList& builtinAlwaysOnScripts();

}  // namespace fake_sd_webui
