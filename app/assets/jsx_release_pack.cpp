// Build tool: turns the development JSX scripts into the form a release build provisions.
// Release builds name every script by the MD5 of its name and keep the base script scrambled, so
// the base script is sent as one self-contained text: its includes are inlined here, since a
// scrambled text cannot have its include folder filled in at run time.
//
// jsx_release_pack <source folder> <output folder> <base script name> <script name>...

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstdio>

namespace {

constexpr char16_t kScrambleMask = 0x3A7C;

QByteArray readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "jsx_release_pack: cannot read %s\n", qPrintable(path));
    std::exit(1);
  }
  return file.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    std::fprintf(stderr, "jsx_release_pack: cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
}

QString md5Name(const QString& name) {
  return QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString inlineIncludes(const QString& source, const QDir& folder) {
  static const QRegularExpression include(QStringLiteral("^\\s*#include\\s+\"([^\"]+)\"\\s*$"),
                                          QRegularExpression::MultilineOption);
  QString out;
  qsizetype from = 0;
  for (auto it = include.globalMatch(source); it.hasNext();) {
    const auto match = it.next();
    out += source.mid(from, match.capturedStart() - from);
    out += QString::fromUtf8(readAll(folder.filePath(match.captured(1))));
    from = match.capturedEnd();
  }
  return out + source.mid(from);
}

// The inverse of the runner's unscrambling: each character c of the base64 text becomes
// (c ^ mask) << 1, which stays inside the basic plane for ASCII input.
QString scramble(const QString& text) {
  const QByteArray base64 = text.toUtf8().toBase64();
  QString out;
  out.reserve(base64.size());
  for (const char c : base64) out.append(QChar(static_cast<char16_t>((static_cast<char16_t>(c) ^ kScrambleMask) << 1)));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 5) {
    std::fprintf(stderr, "usage: jsx_release_pack <source folder> <output folder> <base script> <script>...\n");
    return 2;
  }
  const QDir source(args[1]);
  const QDir output(args[2]);
  if (!QDir().mkpath(output.path())) return 1;
  const QString base = args[3];
  for (const QString& name : args.mid(4)) {
    QByteArray bytes = readAll(source.filePath(name));
    if (name == base) bytes = scramble(inlineIncludes(QString::fromUtf8(bytes), source)).toUtf8();
    writeAll(output.filePath(md5Name(name)), bytes);
  }
  return 0;
}
