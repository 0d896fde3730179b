#pragma once

#include <functional>
#include <stdexcept>

#include <QCoroTask>
#include <QString>
#include <QUrl>

// Raised when an address cannot be opened; the text is "Could not launch <address>".
class LaunchWebError : public std::runtime_error {
 public:
  explicit LaunchWebError(const QString& text) : std::runtime_error(text.toStdString()) {}
  QString text() const { return QString::fromUtf8(what()); }
};

// Hands an address to the system; answers whether it accepted it.
using UrlLauncher = std::function<bool(const QUrl& url)>;

// Opens a web address (http or https only) in the system browser. Anything else, and an address
// the system refuses, raises LaunchWebError without opening anything.
QCoro::Task<void> launchWeb(QString url);

// The current window's launcher; the system's URL handler unless replaced. Null restores it.
void setUrlLauncher(UrlLauncher launcher);
