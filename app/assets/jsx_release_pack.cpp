// Build tool: turns the development JSX scripts into the form a release build provisions.
// Release builds name every script by the MD5 of its name and keep the base script scrambled, so
// the base script is sent as one self-contained text: its includes are inlined here, since a
// scrambled text cannot have its include folder filled in at run time.
//
// For the file host, "--sign" also writes each packed script's signature beside it, as
// "<MD5 name>.sig" (see app/ps/script_signature.h for what is signed): the key is an Ed25519
// private key in PEM form, the version the JSX version the scripts are published for.
//
// jsx_release_pack [--sign <private key PEM file> <jsx version>]
//                  <source folder> <output folder> <base script name> <script name>...

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "app/ps/script_signature.h"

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

using PrivateKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

PrivateKey readKey(const QString& path) {
  const QByteArray pem = readAll(path);
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())),
                                                &BIO_free);
  PrivateKey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
    std::fprintf(stderr, "jsx_release_pack: %s is not an Ed25519 private key in PEM form\n", qPrintable(path));
    std::exit(1);
  }
  return key;
}

QByteArray signatureText(EVP_PKEY* key, const QString& name, std::int64_t version, const QByteArray& script) {
  const QByteArray message = ScriptSignature::signedMessage(name, version, script);
  QByteArray signature(64, '\0');
  size_t size = static_cast<size_t>(signature.size());
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key) != 1 ||
      EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                     reinterpret_cast<const unsigned char*>(message.constData()),
                     static_cast<size_t>(message.size())) != 1) {
    std::fprintf(stderr, "jsx_release_pack: cannot sign %s\n", qPrintable(name));
    std::exit(1);
  }
  return signature.left(static_cast<qsizetype>(size)).toBase64();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  std::optional<PrivateKey> key;
  std::int64_t version = 0;
  if (!args.isEmpty() && args[0] == QLatin1String("--sign")) {
    bool isNumber = false;
    if (args.size() >= 3) version = args[2].toLongLong(&isNumber);
    if (!isNumber) {
      std::fprintf(stderr, "jsx_release_pack: --sign takes a key file and a JSX version number\n");
      return 2;
    }
    key.emplace(readKey(args[1]));
    args = args.mid(3);
  }
  if (args.size() < 4) {
    std::fprintf(stderr,
                 "usage: jsx_release_pack [--sign <key PEM> <jsx version>] <source folder> <output folder> "
                 "<base script> <script>...\n");
    return 2;
  }
  const QDir source(args[0]);
  const QDir output(args[1]);
  if (!QDir().mkpath(output.path())) return 1;
  const QString base = args[2];
  for (const QString& name : args.mid(3)) {
    QByteArray bytes = readAll(source.filePath(name));
    if (name == base) bytes = scramble(inlineIncludes(QString::fromUtf8(bytes), source)).toUtf8();
    const QString packed = md5Name(name);
    writeAll(output.filePath(packed), bytes);
    if (key)
      writeAll(output.filePath(packed + QStringLiteral(".sig")), signatureText(key->get(), packed, version, bytes));
  }
  return 0;
}
