/*
 * Builds a whole project file out of a session's memory inside one database transaction. The
 * session is only read, and a copy whose writing fails is removed again.
 */
#include "projectrescue.h"

#include "projectsession.h"

#include <QFile>

namespace brevo
{

Status writeRescueCopy(const ProjectSession& session, const QString& path)
{
    auto created = ProjectFile::create(path, session.name(), session.spec());
    if (!created.ok()) return created.status;
    std::unique_ptr<ProjectFile> file = std::move(*created.value);
    const QList<Album> documents = session.allDocuments();
    const Status written = file->database().transaction([&]() {
        Status s = file->insertAssets(session.assets());
        if (s.ok) s = file->replaceBins(session.bins());
        if (s.ok) s = file->replaceAlbums(documents);
        for (const ExportRecord& record : session.exports())
            if (s.ok) s = file->insertExport(record);
        return s;
    });
    // Closes the database before the removal below, since Windows refuses to delete an open file.
    file.reset();
    if (!written.ok) QFile::remove(path);
    return written;
}

} // namespace brevo
