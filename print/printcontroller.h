#pragma once

#include "album.h"
#include "exportprogress.h"
#include "printexport.h"
#include "printsizes.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>

namespace brevo
{

class DocumentDoor;
struct Album;
class CatalogStore;
class PrintDesktop;
class ProjectSession;
struct ExportRecord;

// Print sizes, lab profiles, preflight and album export behind app.print.
class PrintController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList sizes READ sizes NOTIFY libraryChanged)
    Q_PROPERTY(QVariantList profiles READ profiles NOTIFY libraryChanged)
    Q_PROPERTY(QString profileId READ profileId WRITE setProfileId NOTIFY libraryChanged)
    Q_PROPERTY(QVariantList issues READ issues NOTIFY issuesChanged)
    Q_PROPERTY(int errorCount READ errorCount NOTIFY issuesChanged)
    Q_PROPERTY(int warningCount READ warningCount NOTIFY issuesChanged)
    Q_PROPERTY(int noteCount READ noteCount NOTIFY issuesChanged)
    // Photographs whose files are still being judged: their findings follow.
    Q_PROPERTY(int checkingFiles READ checkingFiles NOTIFY issuesChanged)
    Q_PROPERTY(bool exporting READ exporting NOTIFY exportChanged)
    Q_PROPERTY(int exportDone READ exportDone NOTIFY exportChanged)
    Q_PROPERTY(int exportTotal READ exportTotal NOTIFY exportChanged)
    Q_PROPERTY(QVariantList history READ history NOTIFY historyChanged)

  public:
    explicit PrintController(QObject* parent = nullptr);
    // Stops a running export and waits for the spread in hand; it leaves no record.
    ~PrintController() override;

    // Keeps the catalog, which holds the user's print sizes and profiles,
    // and reloads them from it.
    void initialize(CatalogStore* catalog);
    // Follows another project, or none (a null session detaches it).
    void setContext(ProjectSession* session, DocumentDoor* albums);
    // Where reveal and openReport go; the real desktop unless a test gives another.
    void setDesktop(PrintDesktop* desktop);

    // The built-in sizes, then the user's own in the catalog's order.
    QList<PrintSize> allSizes() const;
    QList<PrintProfile> allProfiles() const;
    QVariantList sizes() const;
    QVariantList profiles() const;
    QString profileId() const { return m_profileId; }
    void setProfileId(const QString& id);
    // The selected profile, or the default one.
    PrintProfile profile() const;

    QVariantList issues() const { return m_issues; }
    int errorCount() const { return m_errorCount; }
    int checkingFiles() const { return m_checkingFiles; }
    int warningCount() const { return m_warningCount; }
    int noteCount() const { return m_noteCount; }
    bool exporting() const { return m_export.running; }
    int exportDone() const { return m_export.done; }
    int exportTotal() const { return m_export.total; }
    QVariantList history() const;

    Q_INVOKABLE QVariantMap sizeIn(const QString& id, const QString& unit, int dpi) const;
    Q_INVOKABLE bool applySize(const QString& id, bool landscape, bool spread);
    Q_INVOKABLE bool applyProfile(const QString& id);
    Q_INVOKABLE QString saveSize(const QString& name, double widthMm, double heightMm);
    Q_INVOKABLE bool deleteSize(const QString& id);
    Q_INVOKABLE QString saveProfile(const QString& name, int dpi, double bleedMm, double safeMm,
                                    double gutterMm, int warnDpi, int minDpi);
    Q_INVOKABLE bool deleteProfile(const QString& id);
    Q_INVOKABLE void refreshIssues();
    Q_INVOKABLE void exportAlbum(const QVariantMap& options);
    Q_INVOKABLE void cancelExport();
    Q_INVOKABLE void reveal(const QString& recordId);
    Q_INVOKABLE void openReport(const QString& recordId);
    Q_INVOKABLE bool removeRecord(const QString& recordId);

    // Records and reports one ended export.
    void finished(const PrintExportSummary& summary, const PrintExportOptions& options,
                  const Album& album, const QString& documentId);

    CatalogStore* catalog() const { return m_catalog; }
    ProjectSession* session() const;
    DocumentDoor* albums() const;

  signals:
    void libraryChanged();
    void issuesChanged();
    void exportChanged();
    void historyChanged();
    void contextChanged();
    void notify(const QString& message, bool isError);

  private:
    void fail(const QString& message);
    // The project's active document is an album the controller may work on.
    bool albumOpen() const;
    // Stores a new state of the album through its document.
    bool store(const Album& album, const QString& label);
    void clearIssues();
    // Makes again the findings of the photographs whose files were judged.
    void filesJudged(const QSet<QString>& paths);
    const ExportRecord* record(const QString& id) const;
    void exportEnded();

    CatalogStore* m_catalog = nullptr;
    QPointer<ProjectSession> m_session;
    DocumentDoor* m_albums = nullptr; // owned by the application controller, outlives this
    PrintDesktop* m_desktop = nullptr;
    QList<PrintSize> m_userSizes;
    QList<PrintProfile> m_userProfiles;
    QString m_profileId = QStringLiteral("standard");
    QVariantList m_issues;
    // The findings m_issues shows, the album and files they are of, and where
    // each photograph's findings stand among them.
    QList<PreflightIssue> m_findings;
    Album m_checkedAlbum;
    AlbumAssetMap m_checkedAssets;
    QList<preflight::PhotoPart> m_photoParts;
    int m_errorCount = 0;
    int m_checkingFiles = 0;
    int m_warningCount = 0;
    int m_noteCount = 0;
    ExportProgress m_export;
    // Advanced by every setContext: an export records only into the project
    // that was open when it started.
    quint64 m_context = 0;
    quint64 m_exportContext = 0;
    QFutureWatcher<PrintExportSummary> m_exportWatcher;
    PrintExportOptions m_exportOptions;
    Album m_exportedAlbum;
};

} // namespace brevo
