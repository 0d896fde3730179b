#include "app/photoshop/ps_path.h"

namespace photoshop {
namespace {
QChar separatorOf(OsKind os) { return os == OsKind::windows ? u'\\' : u'/'; }
}  // namespace

QString PsPath::normalized(const QString& path, OsKind os) {
  if (os != OsKind::windows) return path;
  QString out = path;
  return out.replace(u'/', u'\\');
}

QString PsPath::lastPart(const QString& path, OsKind os) { return path.mid(path.lastIndexOf(separatorOf(os)) + 1); }

QString PsPath::parent(const QString& path, OsKind os) {
  const qsizetype cut = path.lastIndexOf(separatorOf(os));
  return cut < 0 ? path : path.left(cut);
}

QString PsPath::join(const QString& folder, const QString& name, OsKind os) { return folder + separatorOf(os) + name; }

QString PsPath::beforeFirstDot(const QString& text) {
  const qsizetype dot = text.indexOf(u'.');
  return dot < 0 ? text : text.left(dot);
}

QString PsPath::onDisk(const QString& path, OsKind os) {
  if (os != OsKind::windows) return path;
  QString out = path;
  return out.replace(u'\\', u'/');
}

}  // namespace photoshop
