#pragma once

#include <QCoroTask>
#include <QString>

#include "foundation/base/json.h"

namespace extensions_wrapper {

// A settings object backed by one JSON file, read and written whole.
class IDataOperation {
 public:
  virtual ~IDataOperation() = default;

  bool isLoaded() const { return loaded_; }
  const QString& path() const { return path_; }
  void setPath(QString path) { path_ = std::move(path); }

  // The whole content to be written; must be a JSON object.
  virtual Json toJson() const = 0;
  // Resets the content to its defaults (the file is missing or holds no keys).
  virtual void init() = 0;
  // Replaces the content by what the object gives.
  virtual void parseJson(const Json& json) = 0;

  // Without `reload`, a loaded object answers true without reading. A missing, empty or "{}" file
  // calls init() and answers false; otherwise parseJson() and true. An existing file that cannot be
  // read or is not a JSON object raises FileError and calls nothing; an error parseJson raises is
  // passed on. Either way the loaded flag stays as it was and saving is refused until a good load.
  QCoro::Task<bool> loadFromFile(bool reload = false);

  // Writes toJson() atomically. Never raises: failures are logged and answered with false. Refuses
  // while the last load failed on an existing file, so an object that never saw the user's content
  // cannot replace it; a later successful load (or forgetFailedLoad) lifts that.
  QCoro::Task<bool> saveToFile();

  bool hasFailedLoad() const { return failedLoad_; }
  // For an owner that has dealt with a damaged file (moved it aside) and now means to replace it.
  void forgetFailedLoad() { failedLoad_ = false; }

 protected:
  // Called with toJson()'s content just before it is encoded. A store that several windows write
  // overrides it to fold in what another window wrote since this one read the file; the owner holds
  // its lock around saveToFile.
  virtual Json mergeBeforeSave(Json content) { return content; }

 private:
  void markLoaded();

  bool loaded_ = false;
  bool failedLoad_ = false;
  QString path_;
};

}  // namespace extensions_wrapper
