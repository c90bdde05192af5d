/*
 * Passes the progress of the import and relink jobs on to the interface: whether a job runs is
 * asked of the job at each read, while the counts are copies kept here, set back to 0 of 0 at each
 * start.
 */
#include "filework.h"

#include "importjob.h"
#include "relinkjob.h"

namespace brevo
{

FileWork::FileWork(const ImportJob& import, const RelinkJob& relink, QObject* parent)
    : QObject(parent), m_import(import), m_relink(relink)
{
}

bool FileWork::importing() const
{
    return m_import.isRunning();
}

bool FileWork::relinking() const
{
    return m_relink.isRunning();
}

void FileWork::importStarted()
{
    importReached(0, 0);
}

void FileWork::importReached(int done, int total)
{
    m_importDone = done;
    m_importTotal = total;
    emit importChanged();
}

void FileWork::importEnded()
{
    // The counts stay as last reached; the signal makes readers ask isRunning again.
    emit importChanged();
}

void FileWork::relinkStarted()
{
    relinkReached(0, 0);
}

void FileWork::relinkReached(int done, int total)
{
    m_relinkDone = done;
    m_relinkTotal = total;
    emit relinkChanged();
}

void FileWork::relinkEnded()
{
    emit relinkChanged();
}

} // namespace brevo
