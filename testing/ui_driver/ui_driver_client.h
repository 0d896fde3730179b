#pragma once

#include <QLocalSocket>
#include <QPointF>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace ui_driver {

// The environment that makes a started lumetra process (and the tool windows it starts) serve the
// driver. Each process listens on "<name>-main" or "<name>-w<window id>".
QProcessEnvironment driverEnvironment(const QString& name,
                                      QProcessEnvironment base = QProcessEnvironment::systemEnvironment());

// One answer of the driver: ok, or the reason it failed, and the value read.
struct Reply {
  bool ok = false;
  QString value;
};

// Talks to one driven process. Calls block the test thread until the answer arrives or the time is up.
class UiDriverClient {
 public:
  // Connects to the process's socket, retrying while the process starts.
  bool connectTo(const QString& socketName, int timeoutMs = 20000);

  // Waits until a visible widget of that object name exists.
  Reply waitFor(const QString& objectName, int timeoutMs = 15000);
  // Waits until no visible widget of that object name exists.
  Reply waitGone(const QString& objectName, int timeoutMs = 15000);
  // Clicks at the widget's centre (or at `at`, in the widget's coordinates) the way a designer's click
  // arrives: at the window, so whatever lies on top there (a mask, an overlay, a popup) takes the press.
  // The value names the widget that took the press: the clicked widget's own name when the press landed
  // on it or a part of it, else the name of what lay on top (its nearest named holder, or its class).
  Reply click(const QString& objectName);
  Reply click(const QString& objectName, QPointF at);
  // Presses the left button at `from` (the widget's coordinates), moves to `to` with it held, releases;
  // delivered at the window like click(). The value names the widget that took the press, as click().
  Reply drag(const QString& objectName, QPointF from, QPointF to);
  // Replaces the text of an edit by typing, so the edit's own filters run. Any text may be typed: what
  // a keyboard has no key for (Chinese, full-width punctuation) arrives as an input method's commit.
  Reply type(const QString& objectName, const QString& text);
  // A key on the widget, by its Qt key sequence name ("F5", "Ctrl+V"); press and release.
  Reply key(const QString& objectName, const QString& keyName);
  // The widget's text (labels, edits, buttons) or, for other widgets, its "text" property.
  Reply read(const QString& objectName);
  Reply property(const QString& objectName, const QString& name);
  // The object names of every visible widget, one per line.
  Reply list();
  // Writes a picture of the widget's window to the path.
  Reply grab(const QString& objectName, const QString& path);

  // Low level: one command and its arguments.
  Reply call(const QStringList& command, int timeoutMs = 20000);

 private:
  QLocalSocket socket_;
};

}  // namespace ui_driver
