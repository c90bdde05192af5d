/*
 * Builds a real project in a temporary folder and puts an AlbumController on it, so that QML tests
 * of the spread canvas work with real undo steps and layers. The constructor makes the project,
 * gives its album one spread with two frames and hands the session to the controller. A test then
 * reads back the results through steps, lastStep and layerRect.
 */
#include "albumrig.h"

#include "albumcontroller.h"
#include "albumops.h"
#include "paths.h"
#include "projectsession.h"
#include "spreadcanvasitem.h"
#include "thumbnailcache.h"

#include <QQmlEngine>
#include <QTemporaryDir>

using namespace brevo;

// Members are destroyed in reverse order: the controller goes first, then the session, and the
// folder is deleted last, after the objects that work in it.
struct LiveAlbumRig::Project {
    QTemporaryDir dir;
    std::shared_ptr<ThumbnailCache> thumbnails;
    std::unique_ptr<ProjectSession> session;
    AlbumController album;
};

LiveAlbumRig::LiveAlbumRig(QObject* parent)
    : QObject(parent), m_project(std::make_unique<Project>())
{
    Project& p = *m_project;
    paths::setRootOverride(p.dir.path() + QStringLiteral("/root"));
    p.thumbnails = std::make_shared<ThumbnailCache>(p.dir.path() + QStringLiteral("/thumbs"));
    auto made = ProjectSession::create(p.dir.path() + QStringLiteral("/Trip.brevobook"),
                                       QStringLiteral("Trip"), AlbumSpec{});
    // Without a session the rig still exists, and steps() answers -1, so a test can tell this from
    // 0 undo steps.
    if (!made.ok()) return;
    p.session = std::move(*made.value);
    p.session->ensureAlbum();
    Album value = p.session->album();
    AlbumSpread spread = albumops::makeSpread();
    spread.layers = {albumops::makeFrame(QRectF(30, 30, 80, 80)),
                     albumops::makeFrame(QRectF(300, 60, 100, 120))};
    value.spreads = {spread};
    p.session->setAlbum(value, QStringLiteral("Design"));
    p.album.setContext(p.session.get(), nullptr, p.thumbnails);
}

LiveAlbumRig::~LiveAlbumRig()
{
    m_project->album.setContext(nullptr, nullptr, m_project->thumbnails);
    paths::setRootOverride(QString());
}

QObject* LiveAlbumRig::album() const
{
    return &m_project->album;
}

int LiveAlbumRig::steps() const
{
    return m_project->session ? m_project->session->undoStack().count() : -1;
}

QString LiveAlbumRig::lastStep() const
{
    return m_project->session ? m_project->session->undoStack().undoLabel() : QString();
}

QRectF LiveAlbumRig::layerRect(int index) const
{
    const AlbumSpread* spread = m_project->album.spread();
    if (!spread || index < 0 || index >= spread->layers.size()) return {};
    return spread->layers.at(index).rect;
}

void registerAlbumRig()
{
    registerAlbumItems();
    qmlRegisterType<LiveAlbumRig>("BrevoTest", 1, 0, "LiveAlbumRig");
}
