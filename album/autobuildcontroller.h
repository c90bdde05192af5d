#pragma once

#include "autobuild.h"
#include "layoutphoto.h"
#include "photoanalysis.h"

#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace brevo
{

class AlbumController;
class PhotoListModel;
class ProjectSession;
class ThumbnailCache;
struct PhotoAsset;

// The automatic album builder behind app.autoBuild: its options, the preview
// of what a build would give, the timeline of groups with the user's cuts,
// running a build (analysis and large layouts on the thread pool) and the
// spread shuffle. Everything here lives on the GUI thread; pool tasks get copies.
class AutoBuildController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList styles READ styles CONSTANT)
    Q_PROPERTY(QString style READ style WRITE setStyle NOTIFY optionsChanged)
    Q_PROPERTY(int spreads READ spreads WRITE setSpreads NOTIFY optionsChanged)
    Q_PROPERTY(int photoCount READ photoCount WRITE setPhotoCount NOTIFY optionsChanged)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY optionsChanged)
    Q_PROPERTY(QString grouping READ grouping WRITE setGrouping NOTIFY optionsChanged)
    Q_PROPERTY(int gapMinutes READ gapMinutes WRITE setGapMinutes NOTIFY optionsChanged)
    Q_PROPERTY(
        bool splitMonochrome READ splitMonochrome WRITE setSplitMonochrome NOTIFY optionsChanged)
    Q_PROPERTY(bool skipRejected READ skipRejected WRITE setSkipRejected NOTIFY optionsChanged)
    Q_PROPERTY(
        bool skipDuplicates READ skipDuplicates WRITE setSkipDuplicates NOTIFY optionsChanged)
    Q_PROPERTY(QString diversity READ diversity WRITE setDiversity NOTIFY optionsChanged)
    Q_PROPERTY(bool replace READ replace WRITE setReplace NOTIFY optionsChanged)
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY previewChanged)
    Q_PROPERTY(QVariantList timeline READ timeline NOTIFY previewChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(int progressDone READ progressDone NOTIFY runningChanged)
    Q_PROPERTY(int progressTotal READ progressTotal NOTIFY runningChanged)
    Q_PROPERTY(QString phase READ phase NOTIFY runningChanged)
    Q_PROPERTY(QString considers READ considers CONSTANT)
    Q_PROPERTY(QString ignores READ ignores CONSTANT)

  public:
    // One photograph that may have to be analysed before a build.
    struct Source {
        QString assetId;
        QString path; // empty when the file is not found
        QByteArray recipe;
        int rotation = 0;
        QString cacheKey;
    };

    // What analysing one photograph gave.
    struct Analyzed {
        QString cacheKey;
        analysis::Result result;
    };

    // From this many gathered photographs on, the layout runs on the pool.
    static constexpr int kBackgroundLayoutFrom = 201;

    explicit AutoBuildController(QObject* parent = nullptr);
    ~AutoBuildController() override;

    // Follows another project, or none (a null session detaches it). Work
    // still running for the previous project ends as cancelled.
    void setContext(ProjectSession* session, PhotoListModel* photos,
                    std::shared_ptr<ThumbnailCache> thumbnails, AlbumController* albums);

    ProjectSession* session() const;
    PhotoListModel* photos() const;
    const std::shared_ptr<ThumbnailCache>& thumbnails() const { return m_thumbnails; }
    AlbumController* albums() const;

    QVariantList styles() const;
    QString considers() const;
    QString ignores() const;

    QString style() const { return m_style; }
    int spreads() const { return m_spreads; }
    int photoCount() const { return m_photoCount; }
    QString source() const { return m_source; }
    QString grouping() const { return m_grouping; }
    int gapMinutes() const { return m_gapMinutes; }
    bool splitMonochrome() const { return m_splitMonochrome; }
    bool skipRejected() const { return m_skipRejected; }
    bool skipDuplicates() const { return m_skipDuplicates; }
    QString diversity() const { return m_diversity; }
    bool replace() const { return m_replace; }
    void setStyle(const QString& value);
    void setSpreads(int value);
    void setPhotoCount(int value);
    void setSource(const QString& value);
    void setGrouping(const QString& value);
    void setGapMinutes(int value);
    void setSplitMonochrome(bool value);
    void setSkipRejected(bool value);
    void setSkipDuplicates(bool value);
    void setDiversity(const QString& value);
    void setReplace(bool value);

    QVariantMap preview() const { return m_preview; }
    QVariantList timeline() const;
    bool running() const { return m_running; }
    int progressDone() const { return m_progressDone; }
    int progressTotal() const { return m_progressTotal; }
    QString phase() const { return m_phase; }

    // The photographs to lay out, in the Library's order, with one Source
    // each when sources is given.
    QList<LayoutPhoto> gather(QList<Source>* sources = nullptr) const;
    // The builder's options made from the properties.
    AutoBuildOptions options() const;

    Q_INVOKABLE void refresh();
    // Starts a group at the photograph, or joins its group to the one before.
    Q_INVOKABLE void toggleCut(const QString& assetId);
    Q_INVOKABLE void clearCuts();
    Q_INVOKABLE void build();
    Q_INVOKABLE void cancel();
    // Lays out the current spread with the next of its planner candidates.
    Q_INVOKABLE bool shuffleSpread();

  signals:
    void contextChanged();
    void optionsChanged();
    void previewChanged();
    void runningChanged();
    void built(int spreads);
    void notify(const QString& message, bool isError);

  private:
    template <typename T> void assign(T& field, const T& value);
    double aspectOf(const PhotoAsset& photo) const;
    QList<QList<LayoutPhoto>> timelineGroups(QList<LayoutPhoto>* chosen, int* rejected,
                                             int* duplicates) const;
    bool albumReady() const;
    bool otherDocumentOpen() const;
    void setRunning(bool running, const QString& phase, int total);
    void analyseThenBuild(const QList<Source>& sources);
    void analysisFinished(QFutureWatcher<Analyzed>* watcher);
    void finishBuild();
    void layoutFinished();
    void applyResult(const AutoBuildResult& result);
    void reportCancelled();

    QPointer<ProjectSession> m_session;
    QPointer<PhotoListModel> m_photos;
    std::shared_ptr<ThumbnailCache> m_thumbnails;
    QPointer<AlbumController> m_albums;

    QString m_style = QStringLiteral("Classic");
    int m_spreads = 0;
    int m_photoCount = 0;
    QString m_source = QStringLiteral("view");
    QString m_grouping = QStringLiteral("time");
    int m_gapMinutes = 20;
    bool m_splitMonochrome = false;
    bool m_skipRejected = true;
    bool m_skipDuplicates = false;
    QString m_diversity = QStringLiteral("balanced");
    bool m_replace = true;

    QSet<QString> m_forcedCuts;
    QSet<QString> m_suppressedCuts;
    QVariantMap m_preview;
    mutable QVariantList m_timeline;
    mutable bool m_timelineStale = true;
    QList<QList<LayoutPhoto>> m_timelineGroups;

    QHash<QString, analysis::Result> m_analysis;
    QHash<QString, int> m_shuffles;
    bool m_running = false;
    bool m_cancelRequested = false;
    int m_progressDone = 0;
    int m_progressTotal = 0;
    QString m_phase = QStringLiteral("looking");
    QPointer<QFutureWatcher<Analyzed>> m_analysisWatcher;
    QFutureWatcher<AutoBuildResult> m_buildWatcher;
};

} // namespace brevo
