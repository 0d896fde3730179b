#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "app/plateform_adapter/os_kind.h"

// Asks the user where to save a picture, proposing a file name; none when the user cancelled.
using SaveTargetPicker = std::function<QCoro::Task<std::optional<QString>>(QString proposedName)>;

// The system file picker and the check of a picked Photoshop program.
class FilePickerUtils {
 public:
  // Whether the window's Photoshop list already holds a path.
  using PsExistCheck = std::function<bool(const QString& path)>;

  // Lets the user pick one file of any type, over the window that asks and inside its screen. It opens in
  // the folder of the last file this window picked while that folder exists, else as saveFolder() falls
  // back. None when nothing was picked, or at once while another pick of this window is still open.
  static QCoro::Task<std::optional<QString>> open();
  // Asks where to save a picture, proposing `proposedName`, over the window that asks and inside its
  // screen. It opens in saveFolder(). None when the user cancels.
  static QCoro::Task<std::optional<QString>> saveAs(QString proposedName);
  // The folder a save dialog opens in: the last folder saved to while it still exists, else the user's
  // pictures folder, else the home folder.
  static QString saveFolder();
  // "lumetra_" + a random whole number + the picture file's extension.
  static QString proposedPictureName(const QString& picturePath);

  // Whether `path` may be added as a Photoshop installation, with the toast that explains a refusal.
  // `inMultiWindow` changes nothing; callers pass where they run.
  static bool checkPSExecutable(const std::optional<QString>& path, bool inMultiWindow = false);
  static bool checkPSExecutable(const std::optional<QString>& path, bool inMultiWindow, OsKind os,
                                const PsExistCheck& checkPsExist);

  // The check the window's Photoshop list provides; until one is set, no path counts as added.
  static void setPsExistCheck(PsExistCheck check);
};
