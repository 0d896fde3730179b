/*
 * Turns an anchor into the help document's address and opens it from a coroutine started without
 * waiting; a failed launch is logged as a warning and goes no further.
 */
#include "app/widgets/dialogs/help_doc.h"

#include "app/global/build_config.h"
#include "app/utils/launch_web.h"
#include "foundation/base/async.h"
#include "foundation/log_wrapper/log_x.h"

namespace dialogs::help_doc {
namespace {
QCoro::Task<void> openHelpDocument(QString url) {
  try {
    auto launching = launchWeb(url);
    co_await std::move(launching);
  } catch (const LaunchWebError& e) {
    LogX::w(e.text());
  }
}
}  // namespace

QString documentUrl() { return BuildConfig::get().helpDocUrl; }

// Example: anchor "ai-fail" gives the configured address followed by "#ai-fail".
QString urlAt(const char* anchor) { return documentUrl() + u'#' + QString::fromLatin1(anchor); }

void open(const char* anchor) { base::launch(openHelpDocument(urlAt(anchor)), QStringLiteral("open help")); }

}  // namespace dialogs::help_doc
