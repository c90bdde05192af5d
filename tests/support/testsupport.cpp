#include "testsupport.h"

#include "projectsession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brevo::test {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList addPhotosOfSizes(ProjectSession& session, const QString& folder,
                             const QList<QSize>& sizes)
{
    const int before = int(session.assets().size());
    QList<PhotoAsset> list;
    for (int i = 0; i < sizes.size(); ++i) {
        PhotoAsset photo;
        photo.fileName = QStringLiteral("p%1.jpg").arg(before + i);
        photo.sourcePath = folder + QLatin1Char('/') + photo.fileName;
        photo.format = QStringLiteral("jpg");
        photo.width = sizes.at(i).width();
        photo.height = sizes.at(i).height();
        photo.importedAt = nowUtc();
        list << photo;
    }
    session.addAssets(list);
    QStringList ids;
    for (int i = before; i < session.assets().size(); ++i)
        ids << session.assets().at(i).id;
    return ids;
}

} // namespace brevo::test
