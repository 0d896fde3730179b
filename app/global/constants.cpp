#include "app/global/constants.h"

#include <QDateTime>

#include "app/global/build_config.h"
#include "foundation/base/window_scope.h"

namespace {
// One per window: each window's login state answers for its own pages.
struct WebHostProvider {
  std::function<QString()> provider;
};
std::function<QString()>* webHostProvider() {
  if (!base::WindowScope::hasCurrent()) return nullptr;
  return &base::WindowScope::current().slot<WebHostProvider>().provider;
}
QString nowMs() { return QString::number(QDateTime::currentMSecsSinceEpoch()); }
}  // namespace

namespace Constants {
QString domainRelease() { return decodeHostText(BuildConfig::get().domainReleaseB64); }
QString domainDebug() { return decodeHostText(BuildConfig::get().domainDebugB64); }
QString webUrl() {
  const auto& c = BuildConfig::get();
  return decodeHostText(c.testService ? c.webUrlTestB64 : c.webUrlReleaseB64);
}
QString webHost() {
  if (auto* p = webHostProvider(); p && *p) {
    const QString host = (*p)();
    if (!host.isEmpty()) return host;
  }
  return webUrl();
}
void setWebHostProvider(std::function<QString()> provider) {
  if (auto* p = webHostProvider()) *p = std::move(provider);
}
QString register_() { return webHost() + "/index.html?v=" + nowMs(); }
QString forgetPassword() { return webHost() + "/index.html?scheme=forgetPassword&v=" + nowMs(); }
QString aboutUs() { return webHost() + "/index.html?v=" + nowMs(); }
QString invitation() { return webHost() + "/index.html?sfrom="; }
bool isIOS() {
#if defined(Q_OS_IOS)
  return true;
#else
  return false;
#endif
}
}  // namespace Constants

namespace GenDefaults {
const char* const kDefaultNegativePrompt =
    "easynegative, NSFW, nude, naked, porn, (worst quality:1.4), (low quality:1.4), deformed iris, deformed "
    "pupils\xEF\xBC\x8C(deformed, distorted, disfigured:1.3),cropped, out of frame, poorly drawn, bad anatomy, wrong "
    "anatomy, extra limb, missing limb, floating limbs, cloned face, (mutated hands and fingers:1.4), disconnected "
    "limbs, extra legs, fused fingers, too many fingers, long neck, mutation, ugly, disgusting, amputation, blurry, "
    "jpeg artifacts, watermark, watermarked, text, Signature";
}

namespace GlobalConst {
WindowMode& windowMode() {
  struct Holder {
    WindowMode mode = WindowMode::window;
  };
  return base::WindowScope::current().slot<Holder>().mode;
}
QStringList amplify() { return {QStringLiteral("2x"), QStringLiteral("4x")}; }
const std::vector<AIOperateKey>& aiOperateList() {
  static const std::vector<AIOperateKey> list = {AIOperateKey::text_to_pic,     AIOperateKey::similarity_graph,
                                                 AIOperateKey::repaint,         AIOperateKey::line_draft_coloring,
                                                 AIOperateKey::non_destructive, AIOperateKey::expand_pic,
                                                 AIOperateKey::art_fusion};
  return list;
}
}  // namespace GlobalConst
