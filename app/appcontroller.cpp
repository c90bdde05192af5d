#include "appcontroller.h"

#include "colorscheme.h"
#include "datetext.h"
#include "editoritems.h"
#include "fileverdicts.h"
#include "formats.h"
#include "iconimageprovider.h"
#include "imageloading.h"
#include "incubation.h"
#include "keptfills.h"
#include "paths.h"
#include "photoexportcontroller.h"
#include "projectfile.h"
#include "projectsession.h"
#include "savenew.h"
#include "spreadcanvasitem.h"
#include "spreadthumbnailprovider.h"
#include "thumbnailcache.h"
#include "thumbnailprovider.h"
#include "verdictservice.h"
#include "webhost.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickGraphicsConfiguration>
#include <QQuickWindow>
#include <QThreadPool>

#include <cstdio>

namespace brevo
{

AppController::AppController(std::unique_ptr<ColorScheme> colorScheme)
    : m_colorScheme(colorScheme ? std::move(colorScheme) : desktopColorScheme())
{
    connect(&m_editor, &EditorController::notify, this, &AppController::notify);
    connect(&m_album, &AlbumController::notify, this, &AppController::notify);
    m_album.relayout = [this](const Album& album, int* unlaid) {
        return m_templates.relaidOut(album, unlaid);
    };
    m_album.followsLayout = [this](const Album& album, const AlbumSpread& spread) {
        return m_templates.followsLayout(album, spread);
    };
    // Typing names the document, spread and layers it is for when it begins,
    // and ends when they change.
    m_inputs.target = [this] { return m_album.typingTarget(); };
    m_album.setTypingEnds([this] { m_inputs.leave(); });
    connect(&m_inputs, &PendingInputs::countChanged, this, [this] {
        const bool typing = m_inputs.count() > 0;
        if (typing == m_typing) return;
        m_typing = typing;
        if (m_session && m_session->state() == ProjectSession::SaveState::Saved)
            emit saveStateChanged();
    });
    connect(&m_autoBuild, &AutoBuildController::notify, this, &AppController::notify);
    connect(&m_templates, &TemplateController::notify, this, &AppController::notify);
    connect(&m_social, &SocialController::notify, this, &AppController::notify);
    connect(&m_print, &PrintController::notify, this, &AppController::notify);
    watchLongWork();
    connect(&m_metadataJob, &MetadataJob::batchReady, this, &AppController::metadataArrived);
    connect(&m_metadataJob, &MetadataJob::finished, this, &AppController::metadataFinished);
    connect(&m_importJob, &ImportJob::progress, this, &AppController::importProgress);
    connect(&m_importJob, &ImportJob::batchReady, this, &AppController::importBatch);
    connect(&m_importJob, &ImportJob::finished, this, &AppController::importFinished);
    connect(&m_relinkJob, &RelinkJob::progress, this, &AppController::relinkProgress);
    connect(&m_relinkJob, &RelinkJob::finished, this, &AppController::relinkFinished);
    connect(&m_editor, &EditorController::photoCreated, this, &AppController::photoCreated);
    connect(m_colorScheme.get(), &ColorScheme::changed, this, &AppController::themeChanged);
    // Back from another program, which may have moved or written photographs.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive) lookAtFiles();
                });
    connect(&m_filesLook, &QFutureWatcher<FilesLook>::finished, this, &AppController::filesLooked);
}

void AppController::watchLongWork()
{
    PhotoExportController* photos = m_editor.photoExport();
    m_longWork.add(
        {QStringLiteral("exporting photographs"), QStringLiteral("photographs"),
         [photos] { return photos->exporting(); }, [photos] { return photos->exportDone(); },
         [photos] { return photos->exportTotal(); }, [photos] { photos->cancelExport(); }});
    m_longWork.add({QStringLiteral("exporting the album"), QStringLiteral("spreads"),
                    [this] { return m_album.exporting(); }, [this] { return m_album.exportDone(); },
                    [this] { return m_album.exportTotal(); }, [this] { m_album.cancelExport(); }});
    m_longWork.add({QStringLiteral("exporting the album for print"), QStringLiteral("spreads"),
                    [this] { return m_print.exporting(); }, [this] { return m_print.exportDone(); },
                    [this] { return m_print.exportTotal(); }, [this] { m_print.cancelExport(); }});
    m_longWork.add(
        {QStringLiteral("exporting the carousel"), QStringLiteral("slides"),
         [this] { return m_social.exporting(); }, [this] { return m_social.exportDone(); },
         [this] { return m_social.exportTotal(); }, [this] { m_social.cancelExport(); }});
    // Not exports: each makes something other than files.
    m_longWork.add({QStringLiteral("importing photographs"), QStringLiteral("files"),
                    [this] { return m_importJob.isRunning(); }, [this] { return m_fileWork.importDone(); },
                    [this] { return m_fileWork.importTotal(); }, [this] { m_importJob.cancel(); },
                    QStringLiteral("looked at"), false});
    m_longWork.add({QStringLiteral("looking for missing photographs"), QStringLiteral("files"),
                    [this] { return m_relinkJob.isRunning(); }, [this] { return m_fileWork.relinkDone(); },
                    [this] { return m_fileWork.relinkTotal(); }, [this] { m_relinkJob.cancel(); },
                    QStringLiteral("checked"), false});
    m_longWork.add({QStringLiteral("building the album"), QStringLiteral("photographs"),
                    [this] { return m_autoBuild.running(); },
                    [this] { return m_autoBuild.progressDone(); },
                    [this] { return m_autoBuild.progressTotal(); },
                    [this] { m_autoBuild.cancel(); }, QStringLiteral("looked at"), false});
    const auto update = [this] { m_longWork.update(); };
    connect(&m_fileWork, &FileWork::importChanged, this, update);
    connect(&m_fileWork, &FileWork::relinkChanged, this, update);
    connect(&m_autoBuild, &AutoBuildController::runningChanged, this, update);
    connect(photos, &PhotoExportController::exportChanged, this, update);
    connect(&m_album, &AlbumController::exportChanged, this, update);
    connect(&m_print, &PrintController::exportChanged, this, update);
    connect(&m_social, &SocialController::exportChanged, this, update);
    connect(this, &AppController::notify, &m_longWork,
            [this](const QString& message, bool isError) {
                const qsizetype held = m_longWork.heldNotices().size();
                m_longWork.noticeSaid(message);
                if (isError && m_longWork.heldNotices().size() > held) m_heldFailure = true;
            });
    connect(&m_longWork, &LongWorkController::closeNow, this, [this] {
        if (m_window) m_window->close();
    });
}

AppController::~AppController()
{
    closeSession(OnFailedSave::WriteRescueCopy);
}

Status AppController::initialize()
{
    formats::configureImageIo();
    const Status opened = m_catalog.open(paths::appDataDir());
    if (!opened.ok) return opened;
    m_startupNotice = m_catalog.setAsideNotice();
    // A catalog set aside is a warning; work that ended well at the last close is news.
    m_startupNoticeWarns = !m_startupNotice.isEmpty();
    const QString atQuit = m_catalog.setting(QLatin1String(kQuitNoticesKey), {});
    if (!atQuit.isEmpty()) {
        const QString told = QStringLiteral("When Brevolinta last closed: %1").arg(atQuit);
        m_startupNotice =
            m_startupNotice.isEmpty() ? told : m_startupNotice + QLatin1Char(' ') + told;
        if (!m_catalog.setting(QLatin1String(kQuitFailedKey), {}).isEmpty())
            m_startupNoticeWarns = true;
        m_catalog.setSetting(QLatin1String(kQuitNoticesKey), {});
        m_catalog.setSetting(QLatin1String(kQuitFailedKey), {});
    }
    // A copy or an export killed in an earlier run may lie in a folder no
    // project here is opened from, nor exported to, again.
    ProjectFile::removeLeftoverCopiesNoted();
    files::removeLeftoverSavesNoted();

    m_editor.setContext(nullptr, nullptr, &m_catalog);
    m_templates.initialize(&m_catalog);
    m_print.initialize(&m_catalog);
    m_thumbnails =
        std::make_shared<ThumbnailCache>(paths::cacheDir() + QStringLiteral("/thumbnails"));
    // What was learned of each photograph's data, kept beside its thumbnails.
    photo::keepVerdictsIn(paths::cacheDir() + QStringLiteral("/verdicts.txt"));
    // And the fills of its removals, so that it opens with them in place.
    heal::keepFillsIn(paths::cacheDir() + QStringLiteral("/fills"));
    // Entries an earlier run was killed writing; the walk is a worker's.
    QThreadPool::globalInstance()->start([cache = std::shared_ptr<const ThumbnailCache>(
                                              m_thumbnails)] { cache->removeLeftoverParts(); });
    m_editor.setThumbnailCache(m_thumbnails);

    // Tests and the self-test run offscreen: nothing there goes to the network.
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    online::UpdateChecker::Options updates;
    updates.currentVersion = QCoreApplication::applicationVersion();
    updates.manifestUrl = online::webAddress(QStringLiteral("/updates/latest.json"));
    updates.automaticChecks = !offscreen;
    m_updates = std::make_unique<online::UpdateChecker>(std::move(updates));
    connect(
        m_updates.get(), &online::UpdateChecker::updateAvailable, this,
        [this](const QString& version) {
            emit notify(
                QStringLiteral("Brevolinta %1 is available. See Settings → Updates.").arg(version),
                false);
        });

    PresetPacks::Options packs;
    packs.installFolder = paths::appDataDir() + QStringLiteral("/preset-packs");
    packs.serverUrl = online::webAddress(QStringLiteral("/presets/"));
    if (offscreen) {
        packs.fetchFunction = [](const QUrl&, qsizetype, const online::FetchCallback& done) {
            done({}, QStringLiteral("offline"));
        };
    }
    m_presetPacks = std::make_unique<PresetPacks>(std::move(packs));
    m_editor.setPresetPacks(m_presetPacks.get());

    readSettings();
    reloadRecents();
    return Status::success();
}

bool AppController::attach(QQmlApplicationEngine* engine)
{
    // Asked on the provider's pool, which may outlive this: the look runs on
    // the interface's thread, if this is still there.
    auto* thumbs = new ThumbnailProvider(m_thumbnails, [self = QPointer<AppController>(this)] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self) self->lookAtFiles();
            },
            Qt::QueuedConnection);
    });
    endImageLoadingBeforeEngineGoes(engine, thumbs->stillAnswering());
    engine->addImageProvider(QStringLiteral("thumb"), thumbs);
    engine->addImageProvider(QStringLiteral("spread"), new SpreadThumbnailProvider(&m_album));
    engine->addImageProvider(QStringLiteral("icon"), new IconImageProvider);
    engine->rootContext()->setContextProperty(QStringLiteral("app"), this);
    makeObjectsInShortSlices(engine);
    registerEditorItems();
    registerAlbumItems();
    // Files in the module's subfolders import the module by name.
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The window's scene is drawn in order, without a depth buffer: the
    // interface is flat, so sorting against depth saves a graphics card
    // little and costs a software rasteriser a depth test and write for every
    // pixel of every opaque item. Set here because the window, made visible
    // while loading, first draws once the event loop runs.
    // A fresh configuration, not a copy of the window's: Qt 6.4's copy on
    // write copies the shared count with the data, so a detached copy is
    // never freed. The window's own one holds nothing else we set.
    connect(engine, &QQmlApplicationEngine::objectCreated, this, [this](QObject* root) {
        auto* window = qobject_cast<QQuickWindow*>(root);
        if (!window) return;
        m_window = window;
        QQuickGraphicsConfiguration config;
        config.setDepthBufferFor2D(false);
        window->setGraphicsConfiguration(config);
    });
    engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Brevolinta/Main.qml")));
    return !engine->rootObjects().isEmpty();
}

void AppController::dismissStartupNotice()
{
    if (m_startupNotice.isEmpty()) return;
    m_startupNotice.clear();
    emit startupNoticeChanged();
}

QString AppController::version() const
{
    return QStringLiteral(BREVO_VERSION);
}

bool AppController::adoptSession(std::unique_ptr<ProjectSession> session)
{
    if (!closeProject()) return false;
    // The project's first frame comes before the checks of its photographs.
    VerdictService::shared()->waitForFrame(m_window);
    m_session = std::move(session);
    ++m_sessionNumber;
    ProjectSession* s = m_session.get();
    s->setAutosaveIntervalSeconds(m_autosaveSeconds);
    connect(s, &ProjectSession::infoChanged, this, &AppController::projectInfoChanged);
    connect(s, &ProjectSession::saveStateChanged, this, &AppController::saveStateChanged);
    connect(s, &ProjectSession::saved, this, &AppController::recordRecent);
    collectForSaves(s);
    connect(&s->undoStack(), &UndoStack::changed, this, &AppController::undoChanged);
    connect(s, &ProjectSession::binsChanged, this, &AppController::binsChanged);
    connect(s, &ProjectSession::assetsReset, this, &AppController::binsChanged);
    connect(s, &ProjectSession::assetsReset, this, &AppController::tagsChanged);
    connect(s, &ProjectSession::marksChanged, this, &AppController::tagsChanged);
    m_photos.setSession(s);
    handOut(s);
    readMissingMetadata();
    recordRecent();
    emitProjectSignals();
    return true;
}

void AppController::handOut(ProjectSession* session)
{
    PhotoListModel* photos = session ? &m_photos : nullptr;
    m_editor.setContext(session, photos, &m_catalog);
    m_album.setContext(session, photos, m_thumbnails);
    m_autoBuild.setContext(session, photos, m_thumbnails, &m_album);
    m_templates.setContext(session, &m_album);
    m_social.setContext(session, photos, &m_album);
    m_print.setContext(session, &m_album);
}

bool AppController::closeSession(OnFailedSave onFailure)
{
    if (!m_session) return true;
    // What the import copied so far is added and saved with this project.
    m_importJob.stop();
    // A relink running now ends here, cancelled.
    m_relinkJob.stop();
    m_metadataJob.cancel();
    m_editor.leavePhotograph();
    // Collected here; the controllers keep the project until it is closed,
    // so a close the save refuses leaves every workspace as it was.
    commitDesigners();
    collectForSaves(nullptr);
    const Status saved = m_session->save();
    if (!saved.ok && onFailure != OnFailedSave::AlreadyRescued) {
        QString message = QStringLiteral("Could not save before closing: %1").arg(saved.message);
        const bool keepOpen =
            onFailure == OnFailedSave::KeepOpen || onFailure == OnFailedSave::KeepOpenRescued;
        if (!keepOpen) {
            rescue();
        } else if (onFailure == OnFailedSave::KeepOpenRescued) {
            const QString kept = rescue();
            if (!kept.isEmpty()) {
                m_rescuedSession = m_sessionNumber;
                m_rescuedChanges = m_session->changeCount();
                message += QStringLiteral(" Your changes were kept in “%1”; closing again "
                                          "leaves them there.")
                               .arg(QDir::toNativeSeparators(kept));
            }
        }
        emit notify(message, true);
        if (keepOpen) {
            // Closing now would throw the changes away: the project stays
            // open, so the user can make room and save again.
            collectForSaves(m_session.get());
            readMissingMetadata();
            return false;
        }
    }
    handOut(nullptr);
    m_createdWaiting.clear();
    m_photos.setSession(nullptr);
    m_session.reset();
    emitProjectSignals();
    return true;
}

void AppController::commitDesigners()
{
    // Typed text comes first: a field hands it in through the controllers
    // below, as a step that the rest of its edit amends.
    m_album.beginSave();
    m_inputs.handIn();
    // The editor's change still under way is part of what is saved, and
    // stays one step with the rest of its gesture.
    m_editor.commitForSave();
    // The social designer's commands store as they go; its inspector edits
    // are the album controller's working copy.
    m_album.commitPending();
}

void AppController::collectForSaves(ProjectSession* session)
{
    if (session)
        session->setSaveCollector([this] { commitDesigners(); });
    else if (m_session)
        m_session->setSaveCollector({});
}

QString AppController::rescue()
{
    // The session's own file can no longer be written: the copy comes from
    // memory, under a name of its own.
    QString path;
    const Status written = m_session->rescueTo(timedBackupPath(QStringLiteral(" rescued")), &path);
    if (written.ok)
        std::fprintf(stderr, "Brevolinta could not save \"%s\"; its changes were kept in %s\n",
                     qPrintable(m_session->name()), qPrintable(path));
    else
        std::fprintf(stderr, "Brevolinta could not save \"%s\" nor keep a copy of it: %s\n",
                     qPrintable(m_session->name()), qPrintable(written.message));
    return written.ok ? path : QString();
}

void AppController::emitProjectSignals()
{
    emit projectChanged();
    emit projectInfoChanged();
    emit saveStateChanged();
    emit undoChanged();
    emit binsChanged();
    emit tagsChanged();
}

void AppController::recordRecent()
{
    if (!m_session) return;
    const ProjectSession& s = *m_session;
    RecentProject recent;
    recent.path = s.file().path();
    recent.projectId = s.projectId();
    recent.name = s.name();
    recent.lastOpenedAt = nowUtc();
    recent.modifiedAt = s.modifiedAt();
    recent.photoCount = int(s.assets().size());
    recent.widthMm = s.spec().widthMm;
    recent.heightMm = s.spec().heightMm;
    recent.dpi = s.spec().dpi;
    recent.unit = s.spec().unit;
    for (const PhotoAsset& photo : s.assets()) {
        if (photo.kind == PhotoKind::Raw) continue;
        recent.coverPath = s.resolvePath(photo);
        if (!recent.coverPath.isEmpty()) break;
    }
    m_catalog.upsertRecent(recent);
    reloadRecents();
}

void AppController::reloadRecents()
{
    auto recent = m_catalog.recentProjects();
    if (recent.ok()) m_recents.setProjects(*recent.value);
}

void AppController::readMissingMetadata()
{
    if (!m_session || m_metadataJob.isRunning()) return;
    QHash<QString, QString> pathsById;
    for (const PhotoAsset& photo : m_session->assets()) {
        if (photo.hasMetadata) continue;
        const QString path = m_session->resolvePath(photo);
        if (!path.isEmpty()) pathsById.insert(photo.id, path);
    }
    m_metadataJob.start(pathsById);
}

void AppController::metadataArrived(const MetadataById& metadata)
{
    if (!m_session) return;
    m_session->setMetadata(metadata);
    // Facts read from a file that changed since import come with its new
    // size, which the look at the files takes in from a worker.
    lookAtFiles();
}

void AppController::metadataFinished()
{
    // A failed save shows in the save state; it is not reported here.
    if (m_session) m_session->save();
    scheduleMissingMetadata();
}

QString AppController::projectName() const
{
    return m_session ? m_session->name() : QString();
}

void AppController::setProjectName(const QString& name)
{
    if (m_session) m_session->setName(name);
}

QString AppController::projectPath() const
{
    return m_session ? m_session->file().path() : QString();
}

QString AppController::projectCreated() const
{
    return m_session ? localDateText(m_session->createdAt()) : QString();
}

QString AppController::projectModified() const
{
    return m_session ? localDateText(m_session->modifiedAt()) : QString();
}

QString AppController::albumSummary() const
{
    if (!m_session) return {};
    const AlbumSpec& spec = m_session->spec();
    const Unit unit = unitFromString(spec.unit);
    return describeSize(fromMillimeters(spec.widthMm, unit, spec.dpi),
                        fromMillimeters(spec.heightMm, unit, spec.dpi), spec.unit, spec.dpi,
                        spec.spread);
}

QString AppController::saveState() const
{
    if (!m_session) return QStringLiteral("none");
    switch (m_session->state()) {
    case ProjectSession::SaveState::Saved:
        // A value still being typed is in no file yet, from its first key.
        return m_inputs.count() > 0 ? QStringLiteral("dirty") : QStringLiteral("saved");
    case ProjectSession::SaveState::Modified:
        return QStringLiteral("dirty");
    case ProjectSession::SaveState::Failed:
        return QStringLiteral("error");
    }
    return QStringLiteral("none");
}

QString AppController::saveError() const
{
    return m_session && m_session->state() == ProjectSession::SaveState::Failed
               ? m_session->stateMessage()
               : QString();
}

bool AppController::canUndo() const
{
    return m_session && m_session->undoStack().canUndo();
}

bool AppController::canRedo() const
{
    return m_session && m_session->undoStack().canRedo();
}

QString AppController::undoText() const
{
    const QString label = m_session ? m_session->undoStack().undoLabel() : QString();
    return label.isEmpty() ? QStringLiteral("Undo") : QStringLiteral("Undo %1").arg(label);
}

QString AppController::redoText() const
{
    const QString label = m_session ? m_session->undoStack().redoLabel() : QString();
    return label.isEmpty() ? QStringLiteral("Redo") : QStringLiteral("Redo %1").arg(label);
}

QVariantList AppController::bins() const
{
    QVariantList list;
    if (!m_session) return list;
    for (const Bin& bin : m_session->bins())
        list.append(QVariantMap{{QStringLiteral("id"), bin.id},
                                {QStringLiteral("name"), bin.name},
                                {QStringLiteral("count"), int(bin.assetIds.size())}});
    return list;
}

QStringList AppController::allTags() const
{
    return m_session ? m_session->allTags() : QStringList();
}

QStringList AppController::photoNameFilters() const
{
    return formats::dialogNameFilters();
}

QString AppController::describeSize(double width, double height, const QString& unit, int dpi,
                                    bool spread) const
{
    if (!(width > 0) || !(height > 0) || dpi <= 0) return {};
    const Unit u = unitFromString(unit);
    const double widthMm = toMillimeters(width, u, dpi);
    const double heightMm = toMillimeters(height, u, dpi);
    const QString pixelHeight = QString::number(millimetersToPixels(heightMm, dpi));
    const QString label = RecentProjectsModel::sizeLabel(widthMm, heightMm, dpi, unitToString(u));
    if (spread)
        return QStringLiteral("Each page %1. The two pages together: %2 × %3 px.")
            .arg(label, QString::number(millimetersToPixels(2 * widthMm, dpi)), pixelHeight);
    return QStringLiteral("One page, %1: %2 × %3 px.")
        .arg(label, QString::number(millimetersToPixels(widthMm, dpi)), pixelHeight);
}

} // namespace brevo
