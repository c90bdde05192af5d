#pragma once

#include <QObject>

namespace brevo
{

class ImportJob;
class RelinkJob;

// How far the project's import and relink have come, for the library's bars:
// whether each runs, as its job says, and the files it has done of how many.
class FileWork : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool importing READ importing NOTIFY importChanged)
    Q_PROPERTY(int importDone READ importDone NOTIFY importChanged)
    Q_PROPERTY(int importTotal READ importTotal NOTIFY importChanged)
    Q_PROPERTY(bool relinking READ relinking NOTIFY relinkChanged)
    // Files checked of those found; the total is 0 while the folder is searched.
    Q_PROPERTY(int relinkDone READ relinkDone NOTIFY relinkChanged)
    Q_PROPERTY(int relinkTotal READ relinkTotal NOTIFY relinkChanged)

  public:
    FileWork(const ImportJob& import, const RelinkJob& relink, QObject* parent = nullptr);

    bool importing() const;
    int importDone() const { return m_importDone; }
    int importTotal() const { return m_importTotal; }
    bool relinking() const;
    int relinkDone() const { return m_relinkDone; }
    int relinkTotal() const { return m_relinkTotal; }

    // The job has started, ended, or done that many files of total (0 while
    // it does not know yet).
    void importStarted();
    void importReached(int done, int total);
    void importEnded();
    void relinkStarted();
    void relinkReached(int done, int total);
    void relinkEnded();

  signals:
    void importChanged();
    void relinkChanged();

  private:
    const ImportJob& m_import;
    const RelinkJob& m_relink;
    int m_importDone = 0;
    int m_importTotal = 0;
    int m_relinkDone = 0;
    int m_relinkTotal = 0;
};

} // namespace brevo
