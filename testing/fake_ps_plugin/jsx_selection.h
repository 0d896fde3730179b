#pragma once

#include <QMap>
#include <QRect>
#include <QString>

#include "testing/fake_ps_plugin/fake_document.h"

namespace fake_ps_plugin {

// What one of the app's selection commands did on the fake document: its callback's code and message,
// the texts it wrote (path -> text) and, for the picture command, the selection and the cut around it in
// document pixels with the files it would save them to.
struct SelectionCommandRun {
  int code = 0;
  QString msg;
  QMap<QString, QString> written;
  QRect selection;
  QRect cut;
  QString originPath;
  QString maskPath;
};

// Runs the command `call` ("RunGetSelectionConfig" or "RunGetImage") of the app's bundled scripts in a
// JavaScript engine over a stand-in of Photoshop's document model built from `doc`, with `params` as
// the script's parameter line. The checks, the geometry and the configuration record are the scripts'
// own; only Photoshop's file writes and pixel export are caught here, for the caller to carry out. Safe
// on any thread: each call has an engine of its own. A script that does not load answers -1999.
SelectionCommandRun runSelectionCommand(const QString& call, const FakeDocument& doc,
                                        const QMap<QString, QString>& params);

}  // namespace fake_ps_plugin
