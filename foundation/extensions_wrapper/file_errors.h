#pragma once

#include <stdexcept>

#include <QString>

namespace extensions_wrapper {

// Base of every failure a settings file raises, so a manager can catch them all in one place.
class FileError : public std::runtime_error {
 public:
  FileError(QString path, QString detail);
  const QString& path() const { return path_; }
  const QString& detail() const { return detail_; }

 private:
  QString path_;
  QString detail_;
};

// The file exists but its bytes could not be read or are not UTF-8 text. Never the same as a
// missing file: treating it as one would let defaults overwrite the user's settings.
class FileReadError : public FileError {
 public:
  using FileError::FileError;
};

// The text was read but is not a JSON object.
class JsonFormatError : public FileError {
 public:
  using FileError::FileError;
};

// A save was refused or could not complete.
class FileWriteError : public FileError {
 public:
  using FileError::FileError;
};

}  // namespace extensions_wrapper
