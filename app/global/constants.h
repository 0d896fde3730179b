#pragma once

#include <functional>
#include <vector>

#include <QSizeF>
#include <QString>
#include <QStringList>

#include "app/ai/ai_operate_key.h"

// The web addresses. The time-stamped ones carry the time of each read.
namespace Constants {
QString domainRelease();
QString domainDebug();
QString webUrl();
// The login state's web address: what the window's provider answers (start-up installs the account
// manager's getWebHost), webUrl() when there is none or it answers "".
QString webHost();
// Installs the current window's provider.
void setWebHostProvider(std::function<QString()> provider);
QString register_();
QString forgetPassword();
QString aboutUs();
QString invitation();
bool isIOS();
}  // namespace Constants

// Generation defaults.
namespace GenDefaults {
extern const char* const kDefaultNegativePrompt;
inline constexpr int text_strength = 7;
inline constexpr int sampling_steps = 30;
inline constexpr double pic_diff = 0.35;
inline constexpr double style_strength = 1.0;
inline constexpr int detail_strength = 200;
}  // namespace GenDefaults

// Account-service API paths, relative to the service's path folder.
namespace ApiPath {
inline constexpr const char* login = "api/user/login";
inline constexpr const char* checkVersion = "api/user/checkVersion";
inline constexpr const char* aiTaskSubmit = "api/aiTask/submit";
inline constexpr const char* aiTaskInfo = "api/aiTask/taskInfo";
inline constexpr const char* aiTaskDel = "api/aiTask/taskDel";
inline constexpr const char* getForbiddenWord = "api/user/getForbiddenWord";
inline constexpr const char* getQiniuToken = "api/user/getQiniuToken";
inline constexpr const char* mixStyleList = "api/editor/mixStyleList";
inline constexpr const char* promptList = "api/editor/promptList";
inline constexpr const char* translate = "api/user/translate";
inline constexpr const char* promptSearch = "api/editor/promptSearch";
}  // namespace ApiPath

// The main window's display mode; the order is part of the design.
enum class WindowMode { floating, exchanging, window };

namespace GlobalConst {
inline constexpr QSizeF maxAreaSize{2048, 2048};
inline constexpr QSizeF minAreaSize{10, 10};
inline constexpr QSizeF minAreaSizeExtendPic{10, 10};
// The main window's display mode; the only value here that changes.
WindowMode& windowMode();
QStringList amplify();
const std::vector<AIOperateKey>& aiOperateList();
}  // namespace GlobalConst
