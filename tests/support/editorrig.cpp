/*
 * Builds the two-box scene with its matching object masks, and drives a real editor over a project
 * against a fake vision service. A picture goes in through add, becomes current through show, and
 * ready waits for its source to load. The editor gets its context on the first show, not on
 * construction. It shares the session and photo list with the rig, so it is detached before either
 * is replaced or torn down.
 */
#include "editorrig.h"

#include "foundation.h"

#include <QPainter>
#include <QTest>

namespace brevo::test
{

namespace
{
const QSize kScene(400, 300);

// QRect's bottom and right are inclusive, so a box at 100 of width 100 sets pixels 100 to 199.
// Nothing clips it: the box must lie inside the scene.
vision::SoftMask boxMask(const QRect& box)
{
    vision::SoftMask mask;
    mask.width = kScene.width();
    mask.height = kScene.height();
    mask.bytes.assign(size_t(mask.width) * mask.height, 0);
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            mask.bytes[size_t(y) * mask.width + x] = 255;
    return mask;
}
} // namespace

QImage twoBoxScene()
{
    QImage picture(kScene, QImage::Format_RGB32);
    picture.fill(QColor(120, 170, 230));
    QPainter painter(&picture);
    // Green goes first so that red covers the shared area, 160–199 by 120–199; both masks still
    // mark it.
    painter.fillRect(160, 120, 100, 100, QColor(30, 120, 40));
    painter.fillRect(100, 100, 100, 100, QColor(200, 40, 40));
    return picture;
}

vision::Instances twoBoxObjects()
{
    vision::Instances objects;
    objects.numbers = {1, 2};
    objects.masks[1] = boxMask(QRect(100, 100, 100, 100));
    objects.masks[2] = boxMask(QRect(160, 120, 100, 100));
    return objects;
}

EditorRig::EditorRig(const QString& projectName) : ProjectRig(projectName)
{
    editor.setVisionBackend(vision);
    QObject::connect(&editor, &EditorController::notify, &editor,
                     [this](const QString& text, bool) { messages << text; });
}

EditorRig::~EditorRig()
{
    editor.setContext(nullptr, nullptr, nullptr);
}

QString EditorRig::add(const QString& fileName, const QImage& picture)
{
    PhotoAsset photo = photoAt(fileName);
    photo.sourcePath = dir.filePath(fileName);
    photo.format = QStringLiteral("png");
    photo.fileMtime = nowUtc();
    return addPhoto(photo, picture);
}

void EditorRig::show(const QString& id)
{
    if (!editor.active()) {
        editor.setContext(session.get(), &photos, nullptr);
        editor.setActive(true);
    }
    for (int row = 0; row < photos.count(); ++row)
        if (photos.assetAt(row).id == id) photos.select(row, false, false);
}

bool EditorRig::ready(const QImage& picture)
{
    show(add(QStringLiteral("p%1.png").arg(session->assets().size()), picture));
    return QTest::qWaitFor([this]() { return !editor.loading() && editor.sourceBuffer(); },
                           kWaitMs);
}

void EditorRig::openAnother(const QString& projectName)
{
    // Detach the users before the assignment below replaces the session they point to.
    editor.setContext(nullptr, nullptr, nullptr);
    photos.setSession(nullptr);
    session = newSession(projectName);
    photos.setSession(session.get());
    editor.setContext(session.get(), &photos, nullptr);
}

QString EditorRig::lastLabel() const
{
    const UndoStack& undo = session->undoStack();
    return undo.count() ? undo.label(undo.count() - 1) : QString();
}

} // namespace brevo::test
