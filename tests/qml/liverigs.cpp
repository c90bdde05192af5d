/*
 * Supplies three QML types that let Qt Quick tests drive real controllers while the world around
 * them is faked. LiveEditorRig wraps an editor whose vision answers are set by the test,
 * LivePacksRig runs PresetPacks against a fake site whose files it signs itself, and LiveAppRig
 * runs an AppController on a project in a temporary folder. In each, QML takes the controller from
 * a getter and uses the other methods to set the scene or read back results.
 */
#include "liverigs.h"

#include "albumops.h"
#include "appcontroller.h"
#include "developsettings.h"
#include "editorrig.h"
#include "fakecolorscheme.h"
#include "fakesite.h"
#include "paths.h"
#include "presetpacks.h"
#include "projectsession.h"
#include "signature.h"
#include "signing.h"
#include "slidegeometry.h"
#include "spreadthumbnailprovider.h"
#include "webhost.h"

#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <utility>

using namespace brevo;

void registerLiveRigs()
{
    qmlRegisterType<LiveEditorRig>("BrevoTest", 1, 0, "LiveEditorRig");
    qmlRegisterType<LivePacksRig>("BrevoTest", 1, 0, "LivePacksRig");
    qmlRegisterType<LiveAppRig>("BrevoTest", 1, 0, "LiveAppRig");
}

LiveEditorRig::LiveEditorRig(QObject* parent)
    : QObject(parent), m_rig(std::make_unique<test::EditorRig>())
{
}

LiveEditorRig::~LiveEditorRig() = default;

QObject* LiveEditorRig::editor() const
{
    return &m_rig->editor;
}

bool LiveEditorRig::addPhoto()
{
    return m_rig->ready(test::twoBoxScene());
}

bool LiveEditorRig::addPlainPhoto(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(140, 150, 160));
    return m_rig->ready(picture);
}

// Sets the answer to be given later and starts nothing itself. The mask has the size of the
// two-box scene, so this goes with addPhoto, not with an addPlainPhoto of another size. The face,
// 150 to 210 across and 40 to 100 down, lies within the bounds of the body's ellipse.
void LiveEditorRig::seeOnePerson()
{
    const QSize scene = test::twoBoxScene().size();
    vision::PeopleObservation seen;
    seen.faces = {test::observedFace(QRectF(150, 40, 60, 60))};
    seen.segmentation = test::ellipseMask(scene, QRectF(100, 20, 160, 260));
    m_rig->vision.peopleAnswer = brevo::Result<vision::PeopleObservation>::success(seen);
}

// Tops the list up to count and leaves a longer one as it is. The added spots are identical, at
// the middle of the picture.
void LiveEditorRig::fillRemovals(int count)
{
    DevelopSettings recipe = m_rig->editor.workingSettings();
    HealStroke spot;
    spot.points = {QPointF(0.5, 0.5)};
    while (recipe.heal.size() < count)
        recipe.heal.append(spot);
    m_rig->editor.setWorkingSettingsForTest(recipe);
}

void LiveEditorRig::undo()
{
    m_rig->session->undoStack().undo();
}

QString LiveEditorRig::lastMessage() const
{
    return m_rig->messages.isEmpty() ? QString() : m_rig->messages.constLast();
}

namespace
{

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QUrl server()
{
    return online::webAddress(QStringLiteral("/presets/"));
}

// The closing slash in the server's path matters: resolved() replaces what follows the last slash,
// so without it the name would take the place of "presets".
QString at(const QString& name)
{
    return server().resolved(QUrl(name)).toString();
}

} // namespace

// packs is declared last and so destroyed first, while the site that its fetch function points to
// still exists. The struct lives on the heap, so that pointer stays good.
struct LivePacksRig::Shop {
    QTemporaryDir dir;
    test::SigningKey key = test::makeSigningKey();
    test::SigningKey otherKey = test::makeSigningKey();
    test::FakeSite site;
    QJsonArray entries;
    std::unique_ptr<PresetPacks> packs;

    // A file and its signature go up as a pair, the signature under the same name with .sig added.
    // The signer is a parameter so that a pack can also be signed with a key that PresetPacks
    // wasn't given.
    void publish(const QString& name, const QByteArray& bytes, const test::SigningKey& signer)
    {
        site.publish(at(name), bytes);
        site.publish(at(name + QStringLiteral(".sig")),
                     test::signatureText(signer, online::kPresetDomainTag, bytes) + '\n');
    }

    void publishIndex()
    {
        publish(QStringLiteral("index.json"),
                compact({{QStringLiteral("schema"), 1}, {QStringLiteral("packs"), entries}}), key);
    }
};

LivePacksRig::LivePacksRig(QObject* parent) : QObject(parent), m_shop(std::make_unique<Shop>())
{
    PresetPacks::Options options;
    options.installFolder = m_shop->dir.filePath(QStringLiteral("preset-packs"));
    options.serverUrl = server();
    options.publicKey = m_shop->key.publicKey;
    test::FakeSite* site = &m_shop->site;
    options.fetchFunction = [site](const QUrl& url, qsizetype maxBytes,
                                   online::FetchCallback callback) {
        site->fetch(url, maxBytes, callback);
    };
    m_shop->packs = std::make_unique<PresetPacks>(std::move(options));
    // Gives the site a signed index with no packs, so a check made before the first offer finds an
    // empty list and not an absent file.
    m_shop->publishIndex();
}

LivePacksRig::~LivePacksRig() = default;

QObject* LivePacksRig::packs() const
{
    return m_shop->packs.get();
}

// The flaw chooses what to spoil: "signature" signs the pack with otherKey, while "digest" lists
// the hash of the bytes plus one space and leaves the file correctly signed. Another value spoils
// nothing. The index itself is signed with the right key in each case.
void LivePacksRig::offer(const QString& id, const QString& name, int looks, const QString& flaw)
{
    DevelopSettings recipe;
    recipe.exposure = 0.5;
    QJsonObject json = recipe.toJson();
    json.insert(QStringLiteral("v"), 1);
    QJsonArray presets;
    for (int i = 1; i <= looks; ++i)
        presets.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("Look %1").arg(i)},
                                   {QStringLiteral("recipe"), json}});
    const QByteArray bytes = compact({{QStringLiteral("schema"), 1},
                                      {QStringLiteral("id"), id},
                                      {QStringLiteral("name"), name},
                                      {QStringLiteral("version"), 1},
                                      {QStringLiteral("presets"), presets}});
    m_shop->publish(id + QStringLiteral(".json"), bytes,
                    flaw == QLatin1String("signature") ? m_shop->otherKey : m_shop->key);
    const QByteArray listed = flaw == QLatin1String("digest") ? bytes + ' ' : bytes;
    m_shop->entries.append(
        QJsonObject{{QStringLiteral("id"), id},
                    {QStringLiteral("name"), name},
                    {QStringLiteral("description"), QStringLiteral("Looks for %1").arg(name)},
                    {QStringLiteral("version"), 1},
                    {QStringLiteral("count"), looks},
                    {QStringLiteral("sha256"),
                     QString::fromLatin1(
                         QCryptographicHash::hash(listed, QCryptographicHash::Sha256).toHex())}});
    m_shop->publishIndex();
}

void LivePacksRig::withdraw(const QString& id)
{
    // Stepping back after a removal looks at the same index again, where the next entry has moved;
    // of two matches side by side, the second would otherwise be skipped. The pack's own files
    // stay on the site.
    for (qsizetype i = 0; i < m_shop->entries.size(); ++i)
        if (m_shop->entries.at(i).toObject().value(QStringLiteral("id")).toString() == id)
            m_shop->entries.removeAt(i--);
    m_shop->publishIndex();
}

void LivePacksRig::hold()
{
    m_shop->site.mode = test::FakeSite::Mode::Hold;
}

void LivePacksRig::release()
{
    test::FakeSite& site = m_shop->site;
    site.mode = test::FakeSite::Mode::Now;
    // The mode is changed and the list taken out before the first callback, because a callback may
    // ask for another file, which must not alter the list being walked. Answers are looked up now
    // and not when the request came, so files published during the hold are found.
    const auto held = std::exchange(site.held, {});
    for (const auto& [url, callback] : held) {
        const auto answer = site.answers.value(
            url.toString(), {QByteArray(), QStringLiteral("The server answered 404.")});
        callback(answer.first, answer.second);
    }
}

int LivePacksRig::requestCount() const
{
    return int(m_shop->site.requested.size());
}

struct LiveAppRig::Project {
    QTemporaryDir dir;
    std::unique_ptr<AppController> app;
    QPointer<QQmlEngine> engine;
};

LiveAppRig::LiveAppRig(QObject* parent) : QObject(parent), m_project(std::make_unique<Project>())
{
    Project& p = *m_project;
    // The root is redirected before the controller is made, so that it starts in the temporary
    // folder. If initialize or newProject fails, app() is null and the other methods answer false,
    // -1 or an empty string.
    paths::setRootOverride(p.dir.path() + QStringLiteral("/root"));
    p.app = std::make_unique<AppController>(std::make_unique<test::FakeColorScheme>());
    if (!p.app->initialize().ok || !p.app->newProject(QStringLiteral("Trip"), p.dir.path(), 200,
                                                      300, QStringLiteral("mm"), 300, false))
        p.app.reset();
}

LiveAppRig::~LiveAppRig()
{
    Project& p = *m_project;
    // The provider was built on the app's album, so it leaves the engine before the app is
    // destroyed. If the engine has gone already, the QPointer is null. The root override is
    // cleared last, so the app still has its own root while closing.
    if (p.engine) p.engine->removeImageProvider(QStringLiteral("spread"));
    p.app.reset();
    paths::setRootOverride(QString());
}

QObject* LiveAppRig::app() const
{
    return m_project->app.get();
}

bool LiveAppRig::addPhotos(int count)
{
    Project& p = *m_project;
    ProjectSession* session = p.app ? p.app->session() : nullptr;
    if (!session) return false;
    const QString folder = p.dir.filePath(QStringLiteral("photos"));
    QDir().mkpath(folder);
    const int before = int(session->assets().size());
    QList<PhotoAsset> photos;
    for (int i = 0; i < count; ++i) {
        // Landscapes and portraits in turn: a sky, a sun and a field.
        const QSize size = i % 2 == 0 ? QSize(600, 400) : QSize(400, 600);
        QImage picture(size, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient sky(0, 0, 0, size.height());
        sky.setColorAt(0, QColor::fromHsv((200 + 37 * i) % 360, 120, 230));
        sky.setColorAt(1, QColor::fromHsv((20 + 37 * i) % 360, 90, 250));
        painter.fillRect(picture.rect(), sky);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(250, 220, 120));
        painter.drawEllipse(QPointF(size.width() * 0.7, size.height() * 0.3), 40, 40);
        painter.setBrush(QColor::fromHsv((100 + 23 * i) % 360, 140, 120));
        painter.drawRect(0, size.height() * 2 / 3, size.width(), size.height() / 3);
        painter.end();
        PhotoAsset photo;
        // Numbering goes on from the photos already there, so a second call doesn't overwrite the
        // files of the first: after 2 photos the next is p2.jpg.
        photo.fileName = QStringLiteral("p%1.jpg").arg(before + i);
        photo.sourcePath = folder + QLatin1Char('/') + photo.fileName;
        photo.format = QStringLiteral("jpg");
        photo.width = size.width();
        photo.height = size.height();
        photo.importedAt = photo.fileMtime = nowUtc();
        if (!picture.save(photo.sourcePath)) return false;
        photos << photo;
    }
    session->addAssets(photos);
    return session->assets().size() == before + count;
}

bool LiveAppRig::paintSlides(const QStringList& colours)
{
    AppController* app = m_project->app.get();
    ProjectSession* session = app ? app->session() : nullptr;
    if (!session) return false;
    // The open album changes as the designer changes it: through its document.
    Album album = app->album()->beginChange();
    if (album.kind != QLatin1String("carousel") || album.spreads.isEmpty()) return false;
    QList<AlbumLayer> shapes;
    // Surplus colours are dropped, and slides without a colour get no shape: 3 colours on 5 slides
    // make 3 rectangles. They go before the layers already in the list, in a single change.
    for (int i = 0; i < std::min<qsizetype>(colours.size(), album.slides); ++i) {
        AlbumLayer shape = albumops::makeShape(social::slideRect(album, i), QStringLiteral("rect"));
        shape.fill = colours.at(i);
        shapes << shape;
    }
    album.spreads[0].layers = shapes + album.spreads[0].layers;
    return app->album()->change(album, QStringLiteral("Paint Slides")).ok;
}

bool LiveAppRig::serveCanvas()
{
    Project& p = *m_project;
    // qmlEngine gives null for an object not made by QML, and during construction the engine isn't
    // set yet, so this can't be done in the constructor.
    p.engine = qmlEngine(this);
    if (!p.engine || !p.app) return false;
    if (p.engine->imageProvider(QStringLiteral("spread")))
        p.engine->removeImageProvider(QStringLiteral("spread"));
    // The engine takes ownership of the provider. One already registered under this name was
    // removed above, as it may belong to another album.
    p.engine->addImageProvider(QStringLiteral("spread"),
                               new SpreadThumbnailProvider(p.app->album()));
    return true;
}

int LiveAppRig::steps() const
{
    const ProjectSession* session = m_project->app ? m_project->app->session() : nullptr;
    return session ? session->undoStack().count() : -1;
}

QString LiveAppRig::lastStep() const
{
    const ProjectSession* session = m_project->app ? m_project->app->session() : nullptr;
    return session ? session->undoStack().undoLabel() : QString();
}
