#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <QMap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include "testing/fake_ps_plugin/fake_document.h"

namespace fake_ps_plugin {

// How the fake answers the next commands.
//   Answer:     runs the command and writes its callback, then completes the call.
//   Drop:       the call fails with an error status; nothing is written.
//   ForeignTag: runs the command but the callback carries another command's tag.
//   HalfFile:   runs the command, writes the first half of the callback under its final name, completes
//               the call, and about 300 ms later writes the whole callback.
//   NoCallback: runs the command and completes the call but never writes the callback.
enum class JsxMode { Answer, Drop, ForeignTag, HalfFile, NoCallback };

// When one call arrived and when the fake was done with it (its answer written, the call completed).
struct CallTiming {
  QString call;  // the function the script ends with; empty for the Photoshop probe
  std::chrono::steady_clock::time_point received;
  std::optional<std::chrono::steady_clock::time_point> finished;
};

// The plug-in's JSX command service on loopback, running our scripts on a fake document:
//   RunGetSelectionConfig(): the app's own command (jsx_selection.h) writes the configuration (PSConfig
//                            JSON) to config_file_name;
//   RunGetImage():           the app's own command picks the cut (the selection grown by "padding" on
//                            each side, clipped to the document); the fake writes the cut's pixels to
//                            origin_file_name (PNG) and its mask to mask_file_name (JPG), white over the
//                            selection and black over the padding;
//   RunPushImage():          checks that ai_file_name is a readable image, reads the configuration file
//                            and records where the picture goes (placements()), as the app's own
//                            placing script computes it (jsx_placement.h).
// Every command then writes {"code","msg","callback_tag"} to a temporary name in output_folder and renames
// it to callback_file_name. Any other call at the end of the script answers -1999. A script without the
// parameter line (the Photoshop probe) only completes the call.
//
// gRPC serves it on its own threads (callback API); every setter and getter is safe to use from a Qt test
// while calls run. Files are written before the call completes (except the second half in HalfFile mode).
class FakeJsxPlugin {
 public:
  explicit FakeJsxPlugin(quint16 port = 0);  // 0 = a free port; the executable uses 61201
  ~FakeJsxPlugin();
  FakeJsxPlugin(const FakeJsxPlugin&) = delete;
  FakeJsxPlugin& operator=(const FakeJsxPlugin&) = delete;

  // Listens on 127.0.0.1 only; false when the port cannot be bound (taken).
  bool start();
  quint16 port() const;

  void setMode(JsxMode mode);
  void setDelayMs(int ms);
  // How long HalfFile mode leaves the half callback in place (300 ms unless set).
  void setHalfFileGapMs(int ms);
  // Forces the callback's code (and msg); a code other than 1 writes no command files. Code 1 goes back
  // to emulating the commands.
  void setAnswerCode(int code, QString msg = {});
  void setDocument(FakeDocument doc);

  // Every script received, in order, and the parameters read from each (empty when it had none).
  QStringList scripts() const;
  std::vector<QMap<QString, QString>> params() const;
  // Where each successful RunPushImage() put the picture, in document pixels.
  std::vector<QRect> placements() const;
  // One entry per script received, in order: what a timing measure subtracts as the plug-in's own work.
  std::vector<CallTiming> callTimings() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Reads the values of the script's `var LUMETRA_PARAMS = <p>...</p>;` line, as the scripts see them in
// Photoshop (CDATA text, split CDATA sections joined). Nothing when the script has no such line or it
// is malformed.
std::optional<QMap<QString, QString>> readJsxParams(const QString& script);

// The name of the function called at the end of the script ("RunGetImage" for "... RunGetImage() \n"),
// or an empty text.
QString jsxCallName(const QString& script);

}  // namespace fake_ps_plugin
