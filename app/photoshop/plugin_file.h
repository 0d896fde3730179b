#pragma once

#include <stdexcept>

#include <QString>

#include "app/plateform_adapter/os_kind.h"

namespace photoshop {

// Copying the plug-in file or making its folder failed; the text is what the user is shown.
class PluginCopyError : public std::runtime_error {
 public:
  explicit PluginCopyError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
  const QString& text() const { return text_; }

 private:
  QString text_;
};

// The plug-in file of one installation: where it comes from, where it goes, and the two steps of
// putting it there. Once present it is never overwritten.
class PluginFile {
 public:
  static constexpr const char* kFileName = "Lumetra.8li";
  static constexpr const char* kPluginsFolder = "Plug-ins";

  PluginFile(QString envAssetsPath, QString installDir, OsKind os);

  QString source() const;      // environment-assets folder + "/Lumetra.8li"
  QString pluginsDir() const;  // dir + "\Plug-ins"
  QString target() const;      // dir + "\Plug-ins\Lumetra.8li"

  bool pluginsDirExists() const;
  bool targetExists() const;

  // Creates the Plug-ins folder in an existing installation folder. Raises PluginCopyError.
  void createPluginsDir() const;
  // Creates the Plug-ins folder with any missing parents; answers whether it exists afterwards.
  bool createPluginsDirWithParents() const;
  // Copies the source to the target (all or nothing). Raises PluginCopyError.
  void copy() const;

 private:
  QString envAssetsPath_;
  QString installDir_;
  OsKind os_;
};

}  // namespace photoshop
