#include "testing/fake_sd_webui/checkpoint_list.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>

namespace fake_sd_webui {
namespace {

QString sdckptHex(const QByteArray& data, QCryptographicHash::Algorithm algorithm) {
  return QString::fromLatin1(QCryptographicHash::hash(data, algorithm).toHex());
}

Checkpoint sdckptFromTitle(const QString& title) {
  static const QRegularExpression kHashed(QStringLiteral("^(.*) \\[([0-9a-fA-F]+)\\]$"));
  Checkpoint checkpoint;
  checkpoint.title = title;
  checkpoint.name = title;
  const auto match = kHashed.match(title);
  if (match.hasMatch()) {
    checkpoint.name = match.captured(1);
    const QString shortHash = match.captured(2).toLower();
    // The short hash opens the full one; the rest only has to be stable.
    checkpoint.sha256 =
        (shortHash + sdckptHex(checkpoint.name.toUtf8(), QCryptographicHash::Sha256)).left(64).leftJustified(64, '0');
  }
  QString joined = checkpoint.name;
  joined.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
  const qsizetype dot = joined.lastIndexOf(QLatin1Char('.'));
  checkpoint.modelName = dot > 0 ? joined.left(dot) : joined;
  checkpoint.legacyHash = sdckptHex(checkpoint.name.toUtf8(), QCryptographicHash::Md5).left(8);
  checkpoint.filename = QStringLiteral("/webui/models/Stable-diffusion/") + checkpoint.name;
  return checkpoint;
}

}  // namespace

Json Checkpoint::toJson() const {
  return Json{
      {"title", title.toStdString()},       {"model_name", modelName.toStdString()},
      {"hash", legacyHash.toStdString()},   {"sha256", sha256.isEmpty() ? Json(nullptr) : Json(sha256.toStdString())},
      {"filename", filename.toStdString()}, {"config", nullptr}};
}

void CheckpointList::setTitles(const QStringList& titles) {
  checkpoints_.clear();
  for (const auto& title : titles) checkpoints_.push_back(sdckptFromTitle(title));
}

std::optional<Checkpoint> CheckpointList::find(const QString& alias) const {
  for (const auto& checkpoint : checkpoints_) {
    const QString nameForExtra = QFileInfo(checkpoint.name).completeBaseName();
    QStringList aliases{checkpoint.title,      checkpoint.name,
                        checkpoint.modelName,  nameForExtra,
                        checkpoint.legacyHash, QStringLiteral("%1 [%2]").arg(checkpoint.name, checkpoint.legacyHash)};
    if (!checkpoint.sha256.isEmpty()) {
      aliases << checkpoint.sha256 << checkpoint.sha256.left(10)
              << QStringLiteral("%1 [%2]").arg(nameForExtra, checkpoint.sha256.left(10));
    }
    if (aliases.contains(alias)) return checkpoint;
  }
  return std::nullopt;
}

}  // namespace fake_sd_webui
