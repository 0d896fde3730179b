#pragma once

#include <QString>

// The online help: one document on the maker's document host, opened at an anchor per help entry.
namespace dialogs::help_doc {

// The document's address without an anchor (a build setting).
QString documentUrl();

// The sections the dialogs open.
inline constexpr char kInstallPathAnchor[] = "ps-install-path";
inline constexpr char kPsOpenAnchor[] = "ps-open";
inline constexpr char kPsPluginAnchor[] = "ps-plugin";
inline constexpr char kAiFailAnchor[] = "ai-fail";
inline constexpr char kControlNetAnchor[] = "controlnet";

// The document's address at `anchor`.
QString urlAt(const char* anchor);

// Opens the document at `anchor` in the system browser, without waiting. A browser that cannot be
// started is only logged: the dialog that asked stays as it is.
void open(const char* anchor);

}  // namespace dialogs::help_doc
