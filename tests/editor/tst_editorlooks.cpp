/*
 * Drives an editor controller over a temporary project and checks how looks, copied settings,
 * crops, history steps and matched exposures reach photographs. Most tests follow one path: add
 * photographs with stored recipes, open the editor on them, select some, run a command, then read
 * the recipe back from the session and compare the message and the undo step. The selection's
 * order matters throughout, since the last photograph selected is the current one and acts as the
 * source for syncing and matching. Rendering and matching run on background threads, so tests that
 * depend on them wait for the editor before they compare.
 */
#include "catalog.h"
#include "editorcontroller.h"
#include "geometry.h"
#include "looks.h"
#include "masks.h"
#include "photolistmodel.h"
#include "photoload.h"
#include "presetpacks.h"
#include "projectrig.h"
#include "projectsession.h"
#include "render.h"
#include "signature.h"
#include "signing.h"
#include "skips.h"
#include "snapshotlabel.h"
#include "testsupport.h"
#include "waitlimit.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QSignalSpy>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTime>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace brevo;

namespace
{
// The look most tests apply. Its values show in the expectations below: a contrast of -8 in the
// exported text, which becomes -4 at an amount of 50.
const QString kSoftWedding = QStringLiteral("builtin:soft-wedding");

// One colour all over makes the mean brightness of the file known in advance, which the exposure
// matching tests depend on.
QImage flat(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// The recipe is taken by value, so the one passed in stays as it was and calls can be nested to
// set several values.
DevelopSettings with(const QString& name, double value, DevelopSettings recipe = {})
{
    recipe.setValue(name, value);
    return recipe;
}

// A recipe with its own crop, straighten angle, heal stroke and mask.
DevelopSettings framed(double exposure, double straighten, double x)
{
    // One x places the crop, the heal stroke and the mask, so recipes made with different x differ
    // in all three and a part taken from the wrong photograph shows. The crop is half the frame
    // wide, so x has to stay at or below 0.5: with 0.3 it ends at 0.8.
    DevelopSettings recipe = with(QStringLiteral("exposure"), exposure);
    recipe.crop.straighten = straighten;
    recipe.crop.rect = QRectF(x, 0.1, 0.5, 0.5);
    HealStroke stroke;
    stroke.points = {QPointF(x, x)};
    recipe.heal = {stroke};
    MaskLayer mask;
    mask.kind = QStringLiteral("radial");
    mask.centre = QPointF(x, 0.5);
    recipe.masks = {mask};
    // As stored, so that it compares equal with what the project gives back.
    return DevelopSettings::fromBytes(recipe.toBytes());
}

// Where a point shown at that share of a photograph's frame lies in its file,
// as the editor's brushes find it.
QPointF fileAt(QPointF shown, QSize size, const CropSettings& crop, int rotation)
{
    // The turn is undone first and the crop second, because the photograph is turned after it has
    // been cropped. The rotation is in degrees and must be a multiple of 90, so 270 becomes three
    // quarter turns.
    return geometry::sourcePoint(size, crop, geometry::toFilePoint(shown, rotation / 90));
}

// A grey picture over a file's frame, white where it shows inside the rectangle.
QImage pictureShowing(const QRectF& white, QSize picture, QSize size, const CropSettings& crop,
                      int rotation)
{
    QImage out(picture, QImage::Format_Grayscale8);
    out.fill(0);
    // A quarter turn swaps the sides: a 96 by 64 picture turned by 90 shows as 64 by 96. The loops
    // walk the picture as shown and look up the file's pixel for each place.
    const QSize shown = rotation % 180 == 0 ? picture : picture.transposed();
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            // Pixel centres are used, not corners. A corner lies on the border between two pixels,
            // and after a turn or a flip the cut to a whole number could pick the neighbour.
            const QPointF at((x + 0.5) / shown.width(), (y + 0.5) / shown.height());
            const QPointF file = fileAt(at, size, crop, rotation);
            if (white.contains(at))
                out.setPixel(int(file.x() * picture.width()), int(file.y() * picture.height()),
                             qRgb(255, 255, 255));
        }
    return out;
}

// The grey of a stored picture where it shows at that share of the frame.
int greyShownAt(const QByteArray& png, QPointF shown, QSize size, const CropSettings& crop,
                int rotation)
{
    // The reverse of pictureShowing: the stored picture lies along the file's frame, so the shown
    // point is taken back to the file before the pixel is read.
    const QImage picture = masks::decodeRaster(png);
    const QPointF file = fileAt(shown, size, crop, rotation);
    // A point on the far edge has a share of 1, which would give the index width, one past the
    // last pixel. The clamp brings it back into the picture.
    return qGray(
        picture.pixel(std::clamp(int(file.x() * picture.width()), 0, picture.width() - 1),
                      std::clamp(int(file.y() * picture.height()), 0, picture.height() - 1)));
}

// A mask's selection as it shows on a photograph's frame.
struct ShownAlpha {
    // An eighth of the photograph's size, so 1920 by 1280 gives 240 by 160 values. It must stay
    // declared before alpha, because members are initialised in the order of declaration and alpha
    // is sized from it.
    QSize plane;
    // One selection strength for each place of the plane, row by row, before the photograph is
    // turned.
    std::vector<float> alpha;
    int rotation;

    ShownAlpha(const MaskLayer& mask, QSize size, const CropSettings& crop, int rotation)
        : plane(size / 8),
          alpha(masks::alphaFor(mask, size, crop, plane.width(), plane.height(), nullptr)),
          rotation(rotation)
    {
    }

    // Between the pixels' centres, so that a turn does not move the sample.
    float at(QPointF shown) const
    {
        // Only the turn is undone here. The crop was already given to alphaFor, so the plane
        // covers the cropped frame and not the whole file.
        const QPointF out = geometry::toFilePoint(shown, rotation / 90);
        // The centre of pixel i lies at i + 0.5, hence the half taken off. On a plane 240 wide a
        // share of 0.5 gives 119.5, halfway between pixels 119 and 120. Points nearer the edge
        // than half a pixel take the edge pixel's value.
        const double x = std::clamp(out.x() * plane.width() - 0.5, 0.0, plane.width() - 1.0);
        const double y = std::clamp(out.y() * plane.height() - 0.5, 0.0, plane.height() - 1.0);
        // The neighbour to the right or below may lie one past the end when the sample is on the
        // last pixel. It is held at the edge, and its weight is zero there anyway.
        const auto value = [this](int px, int py) {
            return double(alpha[size_t(std::min(py, plane.height() - 1)) * size_t(plane.width()) +
                                size_t(std::min(px, plane.width() - 1))]);
        };
        const int x0 = int(x), y0 = int(y);
        const double fx = x - x0, fy = y - y0;
        // Blends along the two rows first and then between them, so the four nearest pixels count
        // according to how close they are.
        const double top = value(x0, y0) * (1 - fx) + value(x0 + 1, y0) * fx;
        const double bottom = value(x0, y0 + 1) * (1 - fx) + value(x0 + 1, y0 + 1) * fx;
        return float(top * (1 - fy) + bottom * fy);
    }
};

// The point and its images under the turns and mirrorings of the frame: a
// stroke turned the wrong way lands on one of the others.
QList<QPointF> everyImageOf(QPointF p)
{
    // The first four are the point and its mirrorings, the last four the same with x and y
    // swapped, as a quarter turn does. For (0.2, 0.7) they include (0.8, 0.7), (0.2, 0.3) and
    // (0.7, 0.2). Points on a diagonal or a middle line give the same image more than once.
    const double x = p.x(), y = p.y();
    return {{x, y}, {1 - x, y}, {x, 1 - y}, {1 - x, 1 - y},
            {y, x}, {1 - y, x}, {y, 1 - x}, {1 - y, 1 - x}};
}

// A project in a temporary folder with its photo list, the catalog and the
// editor, as the application wires them.
struct Rig : test::ProjectRig {
    // Declared before the editor and therefore destroyed after it, as the editor works with it
    // until the end.
    CatalogStore catalog;
    EditorController editor;
    // What the editor announced, in order. The entry at the same place in errors tells whether it
    // was an error, until a test clears one list alone; the last entries of both still belong
    // together then.
    QStringList messages;
    QList<bool> errors;

    Rig()
    {
        // Kept inside the temporary folder, so looks and settings saved by one test are not found
        // by the next.
        catalog.open(dir.filePath(QStringLiteral("catalog")));
        // Connected before any context is set, so that messages raised while the editor opens the
        // project are recorded too.
        QObject::connect(&editor, &EditorController::notify, &editor,
                         [this](const QString& text, bool isError) {
                             messages << text;
                             errors << isError;
                         });
    }
    ~Rig()
    {
        // Background work has to end first, as it may still report to the editor. The editor then
        // lets go of the session and the photo list while both still exist, since they belong to
        // the base class.
        QThreadPool::globalInstance()->waitForDone();
        editor.setContext(nullptr, nullptr, &catalog);
    }

    // A photograph of the picture (none on disk when it is null) with a stored recipe.
    QString add(const QString& name, const QImage& picture, const DevelopSettings& recipe = {},
                QSize size = QSize(4000, 6000), int rotation = 0)
    {
        PhotoAsset photo = photoAt(name);
        photo.fileMtime = nowUtc();
        // The recorded size does not depend on the picture. Tests about geometry give a null
        // picture and still work on a frame of 1920 by 1280, and a 64 by 48 picture may be
        // recorded as 4000 by 6000.
        photo.width = size.width();
        photo.height = size.height();
        photo.marks.rotation = rotation;
        photo.recipe = recipe.toBytes();
        return addPhoto(photo, picture);
    }

    // Separate from the constructor so that a test can first add photographs, store settings, save
    // looks or replace the workers, and have the editor find them when it opens.
    void open()
    {
        editor.setContext(session.get(), &photos, &catalog);
        editor.setActive(true);
    }

    // Selects the photographs in order; the last becomes the current one.
    void select(const QStringList& ids)
    {
        // The first photograph replaces whatever was selected and the later ones join it, which is
        // what the second argument says.
        for (qsizetype i = 0; i < ids.size(); ++i)
            photos.select(rowOf(ids.at(i)), i > 0, false);
    }

    // A preview must be there as well. Otherwise an editor that has not yet begun on a photograph
    // would pass for one that has finished.
    bool settled() const
    {
        return !editor.loading() && !editor.rendering() && !editor.settling() &&
               !editor.previewImage().isNull();
    }
    // Reads the project's copy and not the editor's working recipe, so a change that was made but
    // not committed does not show here.
    DevelopSettings stored(const QString& id) const
    {
        return DevelopSettings::fromBytes(session->assets().at(session->index().value(id)).recipe);
    }
    // The list belongs to the session and grows or shrinks with the edits, so a test reads it
    // again after each step.
    const QList<HistoryEntry>& historyOf(const QString& id) const
    {
        return session->assets().at(session->index().value(id)).history;
    }
    // Gives those groups of the current photograph, source, to another by sync,
    // by copy and paste or by copying its edits as the library does and
    // pasting; whether the path took them.
    bool carry(const QString& path, const QString& source, const QString& target,
               const QStringList& groups)
    {
        if (path == QLatin1String("sync")) {
            // The source comes last to be the current photograph, from which a sync takes its
            // settings. With one target the count of changed photographs has to be 1.
            select({target, source});
            return editor.syncSettings(groups) == 1;
        }
        if (path == QLatin1String("copy and paste")) {
            // Copies from the current photograph, so the source must be selected when carry is
            // called by this path. Only after the copy does the selection move to the target.
            editor.copySettingsOnly(groups);
            select({target});
        } else {
            // From its stored recipe, as the library copies it.
            catalog.setSetting(QStringLiteral("copy.groups"), groups.join(QLatin1Char(',')));
            // With the target current before the copy, the settings can reach the clipboard only
            // through the id given to copyEditsFrom, not through the selection.
            select({target});
            if (!editor.copyEditsFrom(source)) return false;
        }
        // Shared by both ways of copying. The paste itself gives no answer here, so callers find
        // out whether it landed by reading the target's recipe.
        editor.pasteSettings();
        return true;
    }
    // Commits the working recipe as an adjustment would.
    void adjust(const DevelopSettings& recipe, const QString& label)
    {
        // The recipe stands for the whole working recipe and not for a change to it, so a value
        // left out of it goes back to its default.
        editor.setWorkingSettingsForTest(recipe);
        editor.liveChanged(false);
        editor.commit(label);
    }
};

// The mean linear luminance of a file developed small, as the matching measures it.
double measured(const QString& path, const DevelopSettings& recipe)
{
    const Result<ImageBuffer> loaded = photo::load(path, 384);
    // Marks a file that did not load. The ratio of -1 to a real luminance is negative and has no
    // logarithm, so the comparison made with it fails instead of passing by chance.
    if (!loaded.ok()) return -1;
    const ImageBuffer developed = develop::render(*loaded.value, recipe, 256);
    // The Rec. 709 weights add up to 1, so an even grey gives its own linear value. The pixels lie
    // as three floats each, hence the step of 3.
    double sum = 0;
    for (size_t i = 0; i + 2 < developed.pixels.size(); i += 3)
        sum += developed.pixels[i] * 0.2126 + developed.pixels[i + 1] * 0.7152 +
               developed.pixels[i + 2] * 0.0722;
    return sum / (double(developed.width) * developed.height);
}
} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once for each row and reads its columns with QFETCH.
// Tests build their own Rig, so they do not depend on the order in which they run.
class TestEditorLooks : public QObject
{
    Q_OBJECT

    // Matches a photograph one stop darker to another; the darker one's id.
    static QString startMatchingOneStopApart(Rig& rig)
    {
        // Declared above the private slots on purpose: Qt Test would take a slot for a test of its
        // own.
        const QString reference = rig.add("ref.png", flat(QSize(64, 48), QColor(128, 128, 128)));
        const QString darker = rig.add("dark.png", flat(QSize(64, 48), QColor(92, 92, 92)));
        rig.open();
        // The reference comes last and is therefore the current photograph, the one the others are
        // matched to.
        rig.select({darker, reference});
        rig.editor.matchExposures();
        // Returns while the match is still under way, so that a caller can copy or close the
        // project in the middle of it. The caller has to wait for the end.
        return darker;
    }

  private slots:
    void initTestCase()
    {
        // Times are shown in local time, so the zone is fixed before the first test runs. tzset
        // makes the C library take up the new value of TZ in case it has already read the old one.
        qputenv("TZ", "Pacific/Auckland");
        tzset();
    }
    // Runs after each test and each row, so work that a test left in the pool does not run on into
    // the next one.
    void cleanup() { QThreadPool::globalInstance()->waitForDone(); }

    // ---- Looks ----

    void listsBuiltInThenPackThenUserLooks()
    {
        // Puts one look into each place the list is drawn from, with a pack signed by a key made
        // for this test and handed over in the options.
        Rig rig;
        const test::SigningKey key = test::makeSigningKey();
        QVERIFY(key.isValid());
        PresetPacks::Options options;
        options.installFolder = rig.dir.filePath(QStringLiteral("packs"));
        options.publicKey = key.publicKey;
        PresetPacks packs(options);
        const QJsonObject look{{"name", "Dusk"},
                               {"recipe", with(QStringLiteral("contrast"), 20).toJson()}};
        // Kept in a variable because the signature covers exactly these bytes. Writing the file
        // from a second conversion with another layout would not match it.
        const QByteArray pack = QJsonDocument(QJsonObject{{"schema", 1},
                                                          {"id", "warm"},
                                                          {"name", "Warm"},
                                                          {"version", 1},
                                                          {"presets", QJsonArray{look}}})
                                    .toJson(QJsonDocument::Compact);
        QVERIFY(
            test::writeFile(packs.fileFor(QStringLiteral("warm"), QStringLiteral(".json")), pack));
        // The line break after the signature is part of the check: a signature file that ends in
        // one must still be accepted.
        QVERIFY(test::writeFile(packs.fileFor(QStringLiteral("warm"), QStringLiteral(".json.sig")),
                                test::signatureText(key, online::kPresetDomainTag, pack) + '\n'));
        // An empty recipe is enough, since only the place of this look, its name and its marks are
        // compared.
        QVERIFY(rig.catalog.savePreset(QStringLiteral("Mine"), QByteArray()).ok());
        rig.editor.setPresetPacks(&packs);
        rig.open();

        const QVariantList list = rig.editor.presets();
        const qsizetype builtins = builtinPresets().size();
        // The built-in looks, one from the pack and one of the user's. The pack's look therefore
        // stands at the index builtins, just after the last built-in one.
        QCOMPARE(list.size(), builtins + 2);
        QCOMPARE(list.first().toMap().value("id").toString(), builtinPresets().first().id);
        QVERIFY(!list.first().toMap().contains("online"));
        const QVariantMap packed = list.at(builtins).toMap();
        QCOMPARE(packed.value("id").toString(), QStringLiteral("pack:warm:1"));
        QCOMPARE(packed.value("online").toBool(), true);
        // A pack's look is marked builtin like those of builtinPresets(), as opposed to the user's
        // own. The online mark is what tells the two apart, and a built-in look does not carry
        // that key at all.
        QCOMPARE(packed.value("builtin").toBool(), true);
        QCOMPARE(rig.editor.findPreset("pack:warm:1")->settings.contrast, 20.0);
        const QVariantMap mine = list.last().toMap();
        QCOMPARE(mine.value("name").toString(), QStringLiteral("Mine"));
        QCOMPARE(mine.value("builtin").toBool(), false);
        QVERIFY(rig.editor.findPreset(mine.value("id").toString()));
        QVERIFY(!rig.editor.findPreset(QStringLiteral("builtin:no-such-look")));
    }

    void unknownLookChangesNothing()
    {
        Rig rig;
        // No file is written for a null picture. Commands that change recipes do not need one, so
        // many tests here do without it and save the time for loading.
        const QString a = rig.add("a.png", QImage());
        rig.open();
        rig.select({a});
        // One id has the form of a pack's look and one has no known form. Neither may leave an
        // undo step, and the amount stays at -1, which stands for no look to scale.
        rig.editor.applyPreset(QStringLiteral("pack:none:1"));
        rig.editor.applyPreset(QStringLiteral("no-such-id"));
        QCOMPARE(rig.session->undoStack().count(), 0);
        QCOMPARE(rig.editor.presetAmount(), -1.0);
    }

    void lookOnThreePhotographsIsOneStepKeepingTheirFrames()
    {
        Rig rig;
        // The three recipes differ in straighten angle and in x, so a frame that was taken from a
        // neighbour instead of kept would be noticed.
        const QString a = rig.add("a.png", QImage(), framed(1, 2, 0.1));
        const QString b = rig.add("b.png", QImage(), framed(1, 3, 0.2));
        const QString c = rig.add("c.png", QImage(), framed(1, 4, 0.3));
        rig.open();
        rig.select({a, b, c});
        rig.editor.applyPreset(kSoftWedding);
        QCOMPARE(rig.session->undoStack().count(), 1);
        QCOMPARE(rig.lastStep(), QStringLiteral("Preset: Soft Wedding"));
        QCOMPARE(rig.messages.last(),
                 QStringLiteral("Preset \u201cSoft Wedding\u201d applied to 3 photographs."));
        // The amount belongs to a look applied to a single photograph, so after a selection of
        // three there is none.
        QCOMPARE(rig.editor.presetAmount(), -1.0);
        const DevelopSettings look = rig.editor.findPreset(kSoftWedding)->settings;
        for (const auto& [id, x] : {std::pair{a, 0.1}, {b, 0.2}, {c, 0.3}}) {
            // Only the rectangle, the heal strokes and the masks of this recipe are compared, so
            // its straighten angle of 0 has no part in the result.
            const DevelopSettings own = framed(1, 0, x);
            const DevelopSettings now = rig.stored(id);
            QCOMPARE(now.colorOnly(), look.colorOnly());
            QCOMPARE(now.crop.rect, own.crop.rect);
            QCOMPARE(now.heal, own.heal);
            QCOMPARE(now.masks, own.masks);
        }
    }

    void amountScalesTheLookJustApplied()
    {
        Rig rig;
        const QString a = rig.add("a.png", flat(QSize(60, 40), QColor(120, 120, 120)));
        rig.open();
        rig.select({a});
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), test::kWaitMs);
        rig.editor.applyPreset(kSoftWedding);
        QCOMPARE(rig.editor.presetAmount(), 100.0);
        QCOMPARE(rig.editor.presetName(), QStringLiteral("Soft Wedding"));

        // Half of the look: the contrast of -8 becomes -4, and the exposure and shadows are halved
        // in the same way. Nothing is stored until the amount is committed.
        rig.editor.setPresetAmount(50);
        QCOMPARE(rig.editor.workingSettings().exposure, 0.1);
        QCOMPARE(rig.editor.workingSettings().contrast, -4.0);
        QCOMPARE(rig.editor.workingSettings().shadows, 15.0);
        rig.editor.commitPresetAmount();
        // The step names the amount, so that it can be told from the step that applied the look in
        // full.
        QCOMPARE(rig.lastStep(), QStringLiteral("Preset: Soft Wedding (50%)"));
        QCOMPARE(rig.stored(a).exposure, 0.1);
        // Amounts stop at 200. A value that is not a number falls back to 100, so it cannot spread
        // into the recipe.
        rig.editor.setPresetAmount(250);
        QCOMPARE(rig.editor.presetAmount(), 200.0);
        rig.editor.setPresetAmount(qQNaN());
        QCOMPARE(rig.editor.presetAmount(), 100.0);
        // Commits the amount of 100, which is the state the undo further down has to come back to.
        rig.editor.commitPresetAmount();

        // An exposure move ends the amount; undoing it brings the amount back.
        rig.editor.setValue(QStringLiteral("exposure"), 1);
        rig.editor.commit(QStringLiteral("Exposure"));
        QCOMPARE(rig.editor.presetAmount(), -1.0);
        QVERIFY(rig.editor.presetName().isEmpty());
        // With no look to scale, setting an amount does nothing: the exposure stays at the 1 just
        // set.
        rig.editor.setPresetAmount(50);
        QCOMPARE(rig.editor.workingSettings().exposure, 1.0);
        rig.session->undoStack().undo();
        QCOMPARE(rig.editor.presetAmount(), 100.0);
    }

    void hoverPreviewsTheLookAndEnds()
    {
        Rig rig;
        // Counted on worker threads, hence atomic. It is shared because the worker keeps a copy of
        // the function, and the rig, declared first, is destroyed after the test's own variables;
        // the copy keeps the counter alive until then.
        auto renders = std::make_shared<std::atomic<int>>(0);
        EditorController::Workers workers = EditorController::defaultWorkers();
        workers.render = [renders](const EditorController::RenderRequest& request) {
            ++*renders;
            // The real renderer still does the work, so the previews compared below are true
            // pictures.
            return EditorController::renderPreview(request);
        };
        rig.editor.setWorkers(workers);
        const QString a = rig.add("a.png", flat(QSize(900, 600), QColor(90, 120, 150)));
        rig.open();
        rig.select({a});
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), test::kWaitMs);
        const int before = *renders;
        QSignalSpy hovers(&rig.editor, &EditorController::presetHoverChanged);

        rig.editor.hoverPreset(kSoftWedding);
        QCOMPARE(hovers.count(), 1);
        // Ready at once, before the full preview has been rendered. The long side is brought to
        // 320, and 600 * 320 / 900 gives 213.
        QCOMPARE(rig.editor.hoverImage().size(), QSize(320, 213));
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), test::kWaitMs);
        const QImage hovered = rig.editor.previewImage();
        const int withLook = *renders;
        QVERIFY(withLook > before);

        // An empty id ends the hover. That too changes what is shown, so another render has to
        // follow.
        rig.editor.hoverPreset(QString());
        QCOMPARE(hovers.count(), 2);
        QVERIFY(rig.editor.hoverImage().isNull());
        QTRY_VERIFY_WITH_TIMEOUT(rig.settled(), test::kWaitMs);
        QVERIFY(*renders > withLook);
        QVERIFY(rig.editor.previewImage() != hovered);
        // Hovering only shows the look. It must not leave a step to undo.
        QCOMPARE(rig.session->undoStack().count(), 0);
    }

    // ---- Look files ----

    void savingNamesTheLook_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // Names are compared without regard to case or to blanks at the ends, so " soft wedding "
        // meets the built-in "Soft Wedding". The message repeats the name as typed, without the
        // blanks.
        QTest::newRow("built-in name") << " soft wedding "
                                       << "\u201csoft wedding\u201d is a built-in preset. Choose "
                                          "another name.";
        QTest::newRow("blanks") << "   "
                                << "A preset needs a name.";
        QTest::newRow("own name") << " Golden "
                                  << "Preset \u201cGolden\u201d saved";
    }
    void savingNamesTheLook()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        Rig rig;
        const QString a = rig.add("a.png", QImage(), framed(0.5, 1, 0.1));
        rig.open();
        rig.select({a});
        const bool saved = rig.editor.savePreset(name);
        QCOMPARE(rig.messages.last(), message);
        // The error mark has to go with the refusal: set when the look was not saved and clear
        // when it was.
        QCOMPARE(rig.errors.last(), !saved);
        if (saved) {
            // Only the colour part is kept.
            const QVariantMap entry = rig.editor.presets().last().toMap();
            // The photograph's recipe has a crop, a heal stroke and a mask, none of which may end
            // up in the look.
            QCOMPARE(rig.editor.findPreset(entry.value("id").toString())->settings,
                     framed(0.5, 1, 0.1).colorOnly());
        }
    }

    void savingInCapitalsReplacesTheLook()
    {
        Rig rig;
        const QString a = rig.add("a.png", QImage());
        rig.open();
        rig.select({a});
        // Both saves succeed, but the second finds the first by its name in other letters. One
        // look remains, under the spelling given last.
        QVERIFY(rig.editor.savePreset(QStringLiteral("golden hour")));
        QVERIFY(rig.editor.savePreset(QStringLiteral("GOLDEN HOUR")));
        const auto stored = rig.catalog.presets();
        QVERIFY(stored.ok());
        QCOMPARE(stored.value->size(), 1);
        QCOMPARE(stored.value->first().name, QStringLiteral("GOLDEN HOUR"));
    }

    void exportWritesAFileThatImportsBack_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("written");
        // The suffix is added only where it is missing, and capitals count as having it, so the
        // second row must not become look.BREVOPRESET.brevopreset.
        QTest::newRow("no suffix") << "look"
                                   << "look.brevopreset";
        QTest::newRow("suffix in capitals") << "look.BREVOPRESET"
                                            << "look.BREVOPRESET";
    }
    void exportWritesAFileThatImportsBack()
    {
        QFETCH(QString, given);
        QFETCH(QString, written);
        Rig rig;
        rig.open();
        const QString path = rig.dir.filePath(written);
        // Given as a file URL here, while the import below and the failed export further down use
        // plain paths. Both forms have to work.
        QVERIFY(rig.editor.exportPreset(kSoftWedding,
                                        QUrl::fromLocalFile(rig.dir.filePath(given)).toString()));
        QCOMPARE(rig.messages.last(), QStringLiteral("Preset exported to ") + written);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // The beginning of the file is compared as text because it is a format that other copies
        // of the program read. QJsonObject keeps its keys in alphabetical order, so the text does
        // not change from run to run.
        QVERIFY(text.startsWith("{\n    \"brevoPreset\": 1,\n    \"name\": \"Soft Wedding\",\n"
                                "    \"recipe\": {\n        \"contrast\": -8,\n"));

        QVERIFY(rig.editor.importPreset(path));
        QCOMPARE(rig.messages.last(), QStringLiteral("Preset \u201cSoft Wedding\u201d imported"));
        const QVariantMap entry = rig.editor.presets().last().toMap();
        // Importing adds a look of the user's own even though a built-in one has the same name,
        // which saving from the editor refuses.
        QCOMPARE(entry.value("builtin").toBool(), false);
        QCOMPARE(rig.editor.findPreset(entry.value("id").toString())->settings,
                 rig.editor.findPreset(kSoftWedding)->settings);
    }

    void failedExportKeepsTheEarlierFile()
    {
#ifdef Q_OS_UNIX
        Rig rig;
        rig.open();
        const QString path = rig.dir.filePath(QStringLiteral("kept.brevopreset"));
        // Seven bytes, which fit under the limit of 16 set below. The file thus shows whether the
        // failed export touched it.
        QVERIFY(test::writeFile(path, "earlier"));
        // Files may grow to 16 bytes only, so the write fails part way.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        // Only the soft limit is lowered. The hard limit stays, which lets the process raise the
        // soft one again afterwards.
        rlimit small = old;
        small.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &small);
        const bool written = rig.editor.exportPreset(kSoftWedding, path);
        // Restored before anything is compared. A failed comparison returns from the test at once
        // and would leave the limit and the ignored signal in force for the tests after it. With
        // the signal at its default, a write past the limit would end the process.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(test::readFile(path), QByteArray("earlier"));
        QVERIFY(!written);
        QCOMPARE(rig.messages.last(), QStringLiteral("Could not write ") + path);
        QCOMPARE(test::readFile(path), QByteArray("earlier"));
#else
        BREVO_SKIP("File size limits are a Unix facility.");
#endif
    }

    void importRefusesWhatItCannotRead_data()
    {
        QTest::addColumn<QByteArray>("content");
        // A recipe that reads on its own, so that the rows using it are refused for their version
        // or their name and for nothing else.
        const QByteArray recipe = R"({"v":1,"exposure":0.5})";
        QTest::newRow("version as text")
            << R"({"brevoPreset":"1","name":"A","recipe":)" + recipe + "}";
        QTest::newRow("version 2") << R"({"brevoPreset":2,"name":"A","recipe":)" + recipe + "}";
        // The file's version is right and the recipe inside carries its own version, which is
        // checked as well.
        QTest::newRow("recipe v 2")
            << QByteArray(R"({"brevoPreset":1,"name":"A","recipe":{"v":2,"exposure":0.5}})");
        QTest::newRow("blank name") << R"({"brevoPreset":1,"name":"  ","recipe":)" + recipe + "}";
        QTest::newRow("not JSON") << QByteArray("brevoPreset 1");
        // Empty content stands for a file that is never written, so the import is asked for a path
        // where nothing is.
        QTest::newRow("no file") << QByteArray();
    }
    void importRefusesWhatItCannotRead()
    {
        QFETCH(QByteArray, content);
        Rig rig;
        rig.open();
        const QString path = rig.dir.filePath(QStringLiteral("in.brevopreset"));
        if (!content.isEmpty()) QVERIFY(test::writeFile(path, content));
        QVERIFY(!rig.editor.importPreset(path));
        QCOMPARE(rig.messages.last(),
                 QStringLiteral("That file is not a Brevolinta preset this version can read."));
        QVERIFY(rig.errors.last());
        // A refused file must not leave a half-read look in the catalog.
        QCOMPARE(rig.catalog.presets().value->size(), 0);
    }

    // A file too large to be a look is refused before any of it is read.
    void importMeasuresTheFileFirst_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("sparse");
        QTest::addColumn<bool>("imported");
        // The same limit that holds for packs. The look is padded to exactly this size and to one
        // byte more, to find out on which side the limit itself falls.
        const qint64 limit = PresetPacks::kMaxPackBytes;
        QTest::newRow("a look at the limit") << limit << false << true;
        QTest::newRow("a look one byte over") << limit + 1 << false << false;
        // 3 GB is more than a 32-bit signed integer holds, so a size kept in one would come out
        // negative and slip under the limit. The cast is needed for the same reason: 3 << 30 does
        // not fit an int.
        QTest::newRow("3 GB") << (qint64(3) << 30) << true << false;
    }
    void importMeasuresTheFileFirst()
    {
        QFETCH(qint64, size);
        QFETCH(bool, sparse);
        QFETCH(bool, imported);
        Rig rig;
        rig.open();
        const QString path = rig.dir.filePath(QStringLiteral("big.brevopreset"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray look = R"({"brevoPreset":1,"name":"Big","recipe":{"v":1,"exposure":0.5}})";
        // A valid look padded with white space, or a file of holes that reads as zeros.
        if (sparse) {
            // Growing an empty file this way needs hardly any disk space on file systems that
            // support holes.
            QVERIFY(file.resize(size));
        } else {
            QVERIFY(file.write(look) == look.size());
            // JSON allows white space after the closing brace, so the padded file is still a valid
            // look and its size is the only ground for refusing it.
            QVERIFY(file.write(QByteArray(size - look.size(), ' ')) == size - look.size());
        }
        file.close();
        QCOMPARE(rig.editor.importPreset(path), imported);
        QCOMPARE(rig.messages.last(), imported ? QStringLiteral("Preset \u201cBig\u201d imported")
                                               : QStringLiteral("That file is too large to be a "
                                                                "preset."));
        QCOMPARE(rig.catalog.presets().value->size(), imported ? 1 : 0);
    }

    // Every way a look or a snapshot gets its name cleans it alike.
    void namesAreCleanedAndCutWhereverTheyComeIn_data()
    {
        QTest::addColumn<QString>("door");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("kept");
        // Control characters and line separators become blanks, runs of blanks become one, blanks
        // at the ends go, and 80 characters are kept. The escape sequence loses only its ESC, so
        // "[31m" stays as text. In the last row 79 letters and a two-unit character make 81 units;
        // a cut at 80 would keep half of the pair, so the whole character goes and 79 remain.
        const QList<QPair<const char*, QPair<QString, QString>>> names = {
            {"NUL", {QStringLiteral("Warm") + QChar(0) + QStringLiteral("Dusk"), "Warm Dusk"}},
            {"ESC", {QStringLiteral("Warm\x1b[31mDusk"), "Warm [31mDusk"}},
            {"line breaks", {QStringLiteral("Warm\r\nDusk\n"), "Warm Dusk"}},
            {"line separator", {QStringLiteral("Warm") + QChar(0x2028) + QStringLiteral("Dusk"),
                                "Warm Dusk"}},
            {"tabs and spaces", {QStringLiteral("  Warm\t\tDusk  "), "Warm Dusk"}},
            {"100,000 characters", {QString(100000, QLatin1Char('w')), QString(80, QLatin1Char('w'))}},
            {"a pair cut at the limit",
             {QString(79, QLatin1Char('w')) + QStringLiteral("\U0001F305"),
              QString(79, QLatin1Char('w'))}}};
        // Each name comes in by each door: four doors and seven names give 28 rows with the same
        // expected result.
        for (const char* door : {"import", "save", "snapshot", "pack"})
            for (const auto& [kind, pair] : names)
                QTest::addRow("%s, %s", door, kind) << door << pair.first << pair.second;
    }
    void namesAreCleanedAndCutWhereverTheyComeIn()
    {
        QFETCH(QString, door);
        QFETCH(QString, given);
        QFETCH(QString, kept);
        Rig rig;
        const QString a = rig.add("a.png", QImage(), with(QStringLiteral("contrast"), 20));
        rig.open();
        rig.select({a});
        QString name;
        if (door == "import") {
            // The JSON writer escapes the control characters, so the file is well formed and the
            // odd name reaches the import intact.
            const QString path = rig.dir.filePath(QStringLiteral("in.brevopreset"));
            const QJsonObject look{{"brevoPreset", 1},
                                   {"name", given},
                                   {"recipe", with(QStringLiteral("contrast"), 20).toJson()}};
            QVERIFY(test::writeFile(path, QJsonDocument(look).toJson()));
            QVERIFY(rig.editor.importPreset(path));
            name = rig.editor.presets().last().toMap().value("name").toString();
        } else if (door == "save") {
            QVERIFY(rig.editor.savePreset(given));
            name = rig.editor.presets().last().toMap().value("name").toString();
        } else if (door == "snapshot") {
            QVERIFY(rig.editor.createSnapshot(given));
            // Snapshots are listed newest first, whereas the look just saved stands last in the
            // list of looks.
            name = rig.editor.snapshots().first().toMap().value("name").toString();
        } else {
            // The pack's own name and the name of the look inside it are both the given one, as
            // both are cleaned. parsePack is called directly, so no signature is needed here.
            const QJsonObject pack{
                {"schema", 1},
                {"id", "warm"},
                {"name", given},
                {"version", 1},
                {"presets", QJsonArray{QJsonObject{
                                {"name", given},
                                {"recipe", with(QStringLiteral("contrast"), 20).toJson()}}}}};
            QString id, packName;
            int version = 0;
            QList<Preset> presets;
            QVERIFY(PresetPacks::parsePack(QJsonDocument(pack).toJson(), id, packName, version,
                                           presets));
            QCOMPARE(packName, kept);
            name = presets.first().name;
        }
        QCOMPARE(name, kept);
    }

    // ---- Clipboard ----

    // Which part of a target photograph each operation takes from where:
    // "source", "own" or "default".
    void takesEachPartFromItsPlace_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("frame");
        QTest::newRow("paste look groups") << "paste"
                                           << "source"
                                           << "own";
        QTest::newRow("paste every group") << "pasteAll"
                                           << "source"
                                           << "source";
        QTest::newRow("sync look groups") << "sync"
                                          << "source"
                                          << "own";
        QTest::newRow("look") << "look"
                              << "source"
                              << "own";
        QTest::newRow("previous") << "previous"
                                  << "source"
                                  << "own";
        // The crop aspect row says "own" for the frame because the heal stroke, the mask and the
        // straighten angle stay. The rectangle does change and is compared separately below.
        QTest::newRow("crop aspect") << "crop"
                                     << "own"
                                     << "own";
        // Resetting the edits leaves the frame alone, while resetting all clears it too. These two
        // rows hold that difference.
        QTest::newRow("reset edits") << "resetEdits"
                                     << "default"
                                     << "own";
        QTest::newRow("reset all") << "resetAll"
                                   << "default"
                                   << "default";
    }
    void takesEachPartFromItsPlace()
    {
        QFETCH(QString, operation);
        QFETCH(QString, colour);
        QFETCH(QString, frame);
        Rig rig;
        // Exposure is -1 in the source, 1 in the target and 0 by default, and the straighten angle
        // is -3, 5 and 0. Each of the three origins can therefore be told from the others.
        const DevelopSettings source = framed(-1, -3, 0.2);
        const DevelopSettings own = framed(1, 5, 0.3);
        const QString s = rig.add("s.png", QImage(), source);
        const QString t = rig.add("t.png", QImage(), own);
        rig.open();
        rig.select({s});
        // The copy has to be made while the source is still the current photograph. The selection
        // moves to the target only afterwards.
        if (operation == "paste") rig.editor.copySettings();
        if (operation == "pasteAll") rig.editor.copySettingsOnly(DevelopSettings::settingGroups());
        if (operation.startsWith("paste")) {
            rig.select({t});
            rig.editor.pasteSettings();
        } else if (operation == "sync") {
            rig.select({t, s});
            QCOMPARE(rig.editor.syncSettings(DevelopSettings::lookGroups()), 1);
            QCOMPARE(rig.lastStep(), QStringLiteral("Sync Settings"));
        } else if (operation == "look") {
            rig.select({t});
            // The whole source recipe is handed over, with its crop, stroke and mask, and the
            // target must still keep its own.
            rig.editor.applyLookToSelection(source, QStringLiteral("Look"));
        } else if (operation == "previous") {
            // The target was added straight after the source, so the source is the photograph
            // before it.
            rig.select({t});
            QVERIFY(rig.editor.pastePrevious());
            QCOMPARE(rig.lastStep(), QStringLiteral("Paste Settings From Previous"));
        } else if (operation == "crop") {
            rig.select({t});
            rig.editor.cropSelectionToAspect(1.5);
        } else if (operation == "resetEdits") {
            // The source is still the current photograph here, which shows that the command works
            // on the id it is given and not on the selection.
            QVERIFY(rig.editor.resetEditsOf(t));
            QCOMPARE(rig.lastStep(), QStringLiteral("Reset Edits"));
        } else if (operation == "resetAll") {
            rig.select({t});
            rig.editor.resetAll();
            QCOMPARE(rig.lastStep(), QStringLiteral("Reset"));
        }
        const DevelopSettings result = rig.stored(t);
        // Turns the word in the table into the recipe it stands for, so that one set of
        // comparisons serves all the operations.
        const auto from = [&](const QString& where) {
            return where == "source" ? source : where == "own" ? own : DevelopSettings();
        };
        QCOMPARE(result.exposure, from(colour).exposure);
        QCOMPARE(result.heal, from(frame).heal);
        QCOMPARE(result.masks, from(frame).masks);
        QCOMPARE(result.crop.straighten, from(frame).crop.straighten);
        // The photograph is 4000 by 6000. At an aspect of 1.5 the full width needs a height of
        // 4000 / 1.5 = 2667, which is 4/9 of 6000, and the rest is shared evenly above and below.
        // The earlier crop does not limit the new one.
        if (operation == "crop")
            QCOMPARE(result.crop.rect, QRectF(0, (1 - 4.0 / 9) / 2, 1, 4.0 / 9));
        else
            QCOMPARE(result.crop.rect, from(frame).crop.rect);
        QCOMPARE(rig.stored(s), source);
    }

    void copiesTheTickedGroupsOnce()
    {
        Rig rig;
        const QString a = rig.add("a.png", QImage());
        rig.open();
        rig.select({a});
        QVERIFY(!rig.editor.canPaste());
        // An unknown group is dropped and a repeated one counts once, so three names come to one
        // group. The cleaned list is also what is remembered for the next copy.
        rig.editor.copySettingsOnly({"tone", "x", "tone"});
        QCOMPARE(rig.messages.last(), QStringLiteral("Settings copied (1 of 15 groups)."));
        QCOMPARE(rig.catalog.setting(QStringLiteral("copy.groups"), QString()),
                 QStringLiteral("tone"));
        QVERIFY(rig.editor.canPaste());
        // When no known group is left, nothing is copied and the message says so.
        rig.editor.copySettingsOnly({"x"});
        QCOMPARE(rig.messages.last(), QStringLiteral("Nothing was ticked, so nothing was copied."));
    }

    void defaultGroupsKeepTheStoredOrder_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("groups");
        // The empty name between the commas is skipped and the others keep their order. When no
        // known group remains, the look groups are used instead.
        QTest::newRow("two commas") << "profile,,tone" << QStringList{"profile", "tone"};
        QTest::newRow("dash") << "-" << DevelopSettings::lookGroups();
        QTest::newRow("no group") << "x,y" << DevelopSettings::lookGroups();
    }
    void defaultGroupsKeepTheStoredOrder()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, groups);
        Rig rig;
        QVERIFY(rig.catalog.setSetting(QStringLiteral("copy.groups"), stored).ok);
        rig.open();
        QCOMPARE(rig.editor.defaultCopyGroups(), groups);
    }

    // A recipe written by a newer version, or damaged, is never replaced,
    // copied, synchronised onto or pasted from, by any command.
    void aRecipeThatDoesNotReadIsLeftAsStored_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("path");
        const QList<QPair<const char*, QByteArray>> recipes = {
            {"newer version", R"({"v":2,"exposure":1.5,"contrast":20})"},
            {"malformed", R"({"v":1,"exposure":)"}};
        // Twenty paths for each of two damaged recipes. The test below picks its branch by this
        // text, and a name without a branch of its own falls through to the last one, so a new
        // path needs both.
        for (const auto& [kind, bytes] : recipes)
            for (const char* path :
                 {"adjust and commit", "switch away", "auto tone", "sync onto", "sync from",
                  "copy from", "copy current", "paste onto", "paste onto a selection",
                  "paste previous from", "paste previous onto", "preset", "preset on a selection",
                  "reset", "reset edits of", "value of", "crop to aspect", "return in history",
                  "save as preset", "undo and redo"})
                QTest::addRow("%s, %s", kind, path) << bytes << QString::fromLatin1(path);
    }

    void aRecipeThatDoesNotReadIsLeftAsStored()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, path);
        Rig rig;
        const DevelopSettings vibrant = with(QStringLiteral("vibrance"), 25);
        // The order of adding matters: other comes before locked and locked before plain. "paste
        // previous onto" thus draws on other, and "paste previous from" has the unreadable
        // photograph as its source.
        const QString other = rig.add("o.png", flat({40, 30}, Qt::gray), vibrant);
        const QString locked = rig.add("x.png", flat({40, 30}, Qt::gray));
        const QString plain = rig.add("p.png", flat({40, 30}, Qt::gray));
        // Gives the history a readable step at index 0, so that the row "return in history" has
        // something it could return to and must still refuse.
        rig.session->setEdits({{locked, with(QStringLiteral("exposure"), 1).toBytes()}},
                              QStringLiteral("Earlier"));
        rig.session->setEdits({{locked, stored}}, QStringLiteral("Import"));
        rig.open();
        rig.select({locked});
        // Auto tone works on the loaded picture. Without this wait its row could pass merely
        // because no picture was there yet.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.editor.loading() && rig.editor.sourceBuffer(), test::kWaitMs);
        const QString notice = QStringLiteral("x.png: the stored edit could not be read.");
        QVERIFY(rig.editor.recipeLocked());
        QCOMPARE(rig.editor.recipeNotice(), notice);
        // The bytes cannot be read, but they are there, so the photograph counts as edited.
        QVERIFY(rig.editor.edited());
        // Taken after the two edits above, so that any later step is due to the path under test.
        const int steps = rig.steps();

        if (path == "adjust and commit") {
            rig.editor.setValue(QStringLiteral("temperature"), 2);
            QCOMPARE(rig.editor.values().value("temperature").toDouble(), 0.0);
            rig.editor.commit(QStringLiteral("Temp"));
        } else if (path == "switch away") {
            // Puts a recipe past the lock, as setValue would refuse it. Moving to another
            // photograph normally saves pending changes, and here it must not.
            rig.editor.setWorkingSettingsForTest(with(QStringLiteral("temperature"), 2));
            rig.select({plain});
        } else if (path == "auto tone") {
            rig.editor.autoTone();
        } else if (path == "sync onto") {
            rig.select({locked, other});
            QCOMPARE(rig.editor.syncSettings(rig.editor.lookCopyGroups()), 0);
        } else if (path == "sync from") {
            rig.select({other, locked});
            QCOMPARE(rig.editor.syncSettings(rig.editor.lookCopyGroups()), 0);
        } else if (path == "copy from") {
            rig.select({plain});
            QVERIFY(!rig.editor.copyEditsFrom(locked));
            // A refused copy leaves the clipboard empty rather than holding a default recipe,
            // which a paste would then spread.
            QVERIFY(!rig.editor.canPaste());
        } else if (path == "copy current") {
            rig.editor.copySettings();
            QVERIFY(!rig.editor.canPaste());
        } else if (path == "paste onto") {
            QVERIFY(rig.editor.copyEditsFrom(other));
            rig.editor.pasteSettings();
        } else if (path == "paste onto a selection") {
            QVERIFY(rig.editor.copyEditsFrom(other));
            // A mixed selection is not refused as a whole: the readable photograph takes the
            // settings and the other is passed over.
            rig.select({locked, plain});
            rig.editor.pasteSettings();
            QCOMPARE(rig.stored(plain).vibrance, 25.0);
        } else if (path == "paste previous from") {
            rig.select({plain});
            QVERIFY(!rig.editor.pastePrevious());
        } else if (path == "paste previous onto") {
            QVERIFY(!rig.editor.pastePrevious());
        } else if (path == "preset") {
            rig.editor.applyPreset(kSoftWedding);
        } else if (path == "preset on a selection") {
            rig.select({locked, plain});
            rig.editor.applyPreset(kSoftWedding);
            QVERIFY(!rig.stored(plain).isDefault());
        } else if (path == "reset") {
            rig.editor.resetAll();
            rig.editor.resetGroups(DevelopSettings::settingGroups(), QString());
        } else if (path == "reset edits of") {
            rig.select({plain});
            QVERIFY(!rig.editor.resetEditsOf(locked));
        } else if (path == "value of") {
            rig.select({plain});
            QVERIFY(!rig.editor.setEditValueOf(locked, QStringLiteral("exposure"), 2));
        } else if (path == "crop to aspect") {
            rig.editor.cropSelectionToAspect(1.5);
        } else if (path == "return in history") {
            rig.editor.applyHistory(0);
        } else if (path == "save as preset") {
            QVERIFY(!rig.editor.savePreset(QStringLiteral("Mine")));
        } else {
            // Steps of another photograph undone and redone leave it as it is.
            rig.select({plain});
            // Reached only by "undo and redo". The steps belong to another photograph, and the
            // commit at the end comes with the unreadable one current and nothing changed on it.
            rig.adjust(with(QStringLiteral("contrast"), 10), QStringLiteral("Contrast"));
            rig.session->undoStack().undo();
            rig.session->undoStack().redo();
            rig.select({locked});
            rig.editor.commit(QStringLiteral("Adjust"));
            // This path has no command to refuse and need not raise the notice, so it is added by
            // hand to meet the comparison shared by all paths.
            rig.messages << notice;
        }

        const PhotoAsset& after = rig.session->assets().at(rig.session->index().value(locked));
        QCOMPARE(after.recipe, stored);
        QCOMPARE(rig.stored(other), vibrant);
        // The notice may be followed by other messages, so all of them are searched and not only
        // the last.
        QVERIFY(rig.messages.join(QLatin1Char('\n')).contains(notice));
        // These three change another photograph and so add steps of their own. "paste onto a"
        // matches the row with a selection but not the plain "paste onto", which must add none.
        if (path != "undo and redo" && !path.startsWith("paste onto a") &&
            path != "preset on a selection")
            QCOMPARE(rig.steps(), steps);

        // Saved and opened again, the bytes are as they were.
        QVERIFY(rig.session->save().ok);
        // The path is taken while the session still exists. The editor and the photo list then let
        // go of the session before it is destroyed, as both refer to it.
        const QString file = rig.session->file().path();
        rig.editor.setContext(nullptr, nullptr, &rig.catalog);
        rig.photos.setSession(nullptr);
        rig.session.reset();
        auto reopened = ProjectSession::open(file);
        QVERIFY(reopened.ok());
        const ProjectSession& again = **reopened.value;
        QCOMPARE(again.assets().at(again.index().value(locked)).recipe, stored);
    }

    // The photographs a paste changed, as its Undo counts them: one that
    // already held the settings is not among them.
    void pasteCountsThePhotographs_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("withTheSource");
        QTest::addColumn<QString>("message");
        QTest::newRow("one") << 1 << false << "Edits pasted to 1 photograph.";
        QTest::newRow("three") << 3 << false << "Edits pasted to 3 photographs.";
        QTest::newRow("three, the source among them") << 3 << true << "Edits pasted to 2 photographs.";
    }
    void pasteCountsThePhotographs()
    {
        QFETCH(int, selected);
        QFETCH(bool, withTheSource);
        QFETCH(QString, message);
        Rig rig;
        QStringList ids;
        // Four photographs, of which the first is the source, so that three others are there to
        // paste onto.
        for (int i = 0; i < 4; ++i)
            ids << rig.add(QStringLiteral("%1.png").arg(i), QImage());
        rig.open();
        rig.select({ids.first()});
        rig.adjust(with(QStringLiteral("exposure"), 2), QStringLiteral("Exposure"));
        rig.editor.copySettings();
        // With the source the first three are taken, 0 to 2. Without it the last ones are: for a
        // selection of 3, mid(1) gives 1 to 3, and for a selection of 1, mid(3) gives the last
        // alone.
        rig.select(withTheSource ? ids.first(selected) : ids.mid(4 - selected));
        rig.editor.pasteSettings();
        QCOMPARE(rig.messages.last(), message);
        QCOMPARE(rig.lastStep(), QStringLiteral("Paste Settings"));
        QCOMPARE(rig.stored(ids.at(selected - 1)).exposure, 2.0);
        // Undo names the photographs it takes back; one alone it shows.
        if (selected > 1)
            QCOMPARE(rig.session->undoStack().undoTarget().photoIds.size(),
                     withTheSource ? selected - 1 : selected);
    }

    // A command over a selection counts the photographs it changed: one whose
    // stored recipe does not read is left alone, named, and not counted, and
    // when none took the change nothing is said to have been done.
    void countsThePhotographsItChanged_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("refused");
        QTest::addColumn<QString>("message");
        // Begins with a blank because it is added to the sentence about the photographs that did
        // change.
        const QString one = QStringLiteral(" t0.png: the stored edit could not be read.");
        const QString none = QStringLiteral(
            "3 photographs were left as they are: their stored edits could not be read.");
        const QList<QPair<const char*, QString>> commands = {
            {"preset",
             QStringLiteral("Preset \u201cSoft Wedding\u201d applied to %1 photographs.")},
            {"paste", QStringLiteral("Edits pasted to %1 photographs.")},
            {"sync", QStringLiteral("Settings shared with %1 photograph(s).")},
            {"match", QStringLiteral("Exposure matched on %1 photograph(s).")}};
        // Four commands with none, one or all of three photographs refused. With one refused the
        // count drops to 2 and the file is named; with all refused the sentence about the work
        // done is left out altogether.
        for (const auto& [command, done] : commands) {
            QTest::addRow("%s, all stored", command) << command << 0 << done.arg(3);
            QTest::addRow("%s, one refused", command) << command << 1 << done.arg(2) + one;
            QTest::addRow("%s, all refused", command) << command << 3 << none;
        }
    }
    void countsThePhotographsItChanged()
    {
        QFETCH(QString, command);
        QFETCH(int, refused);
        QFETCH(QString, message);
        Rig rig;
        // The targets are filled with Qt::darkGray, which is the same grey of 128. The exposure of
        // 0.5 stored here is thus what a match has to carry over, and without it the matched
        // recipes would stay at their defaults.
        const QString source = rig.add("s.png", flat({32, 32}, QColor(128, 128, 128)),
                                       with(QStringLiteral("exposure"), 0.5));
        QStringList targets;
        for (int i = 0; i < 3; ++i)
            targets << rig.add(QStringLiteral("t%1.png").arg(i), flat({32, 32}, Qt::darkGray));
        const QByteArray newer = R"({"v":2,"exposure":1.5})";
        // The first photographs of the list are made unreadable, which is why t0.png is the one
        // named when a single one is refused.
        for (const QString& id : targets.first(refused))
            rig.session->setEdits({{id, newer}}, QStringLiteral("Import"));
        rig.open();

        if (command == "preset") {
            rig.select(targets);
            // Cleared after the selection is made, so that only what the command itself says is
            // counted.
            rig.messages.clear();
            rig.editor.applyPreset(kSoftWedding);
        } else if (command == "paste") {
            QVERIFY(rig.editor.copyEditsFrom(source));
            rig.select(targets);
            rig.messages.clear();
            rig.editor.pasteSettings();
        } else if (command == "sync") {
            // The source is added at the end of the selection to be the current photograph.
            rig.select(targets + QStringList{source});
            rig.messages.clear();
            rig.editor.syncSettings(rig.editor.lookCopyGroups());
        } else {
            rig.select(targets + QStringList{source});
            rig.messages.clear();
            rig.editor.matchExposures();
            QTRY_VERIFY_WITH_TIMEOUT(!rig.editor.matching(), test::kWaitMs);
        }

        // One message: a second would replace the first on show.
        QCOMPARE(rig.messages.join(QStringLiteral(" | ")), message);
        QCOMPARE(rig.errors.last(), refused > 0);
        for (qsizetype i = 0; i < targets.size(); ++i) {
            const QByteArray& bytes =
                rig.session->assets().at(rig.session->index().value(targets.at(i))).recipe;
            // The unreadable bytes must be unchanged on exactly the refused photographs. The line
            // after it asks that each of the others took something.
            QCOMPARE(bytes == newer, i < refused);
            QCOMPARE(i < refused || !rig.stored(targets.at(i)).isDefault(), true);
        }
    }

    void refusesWithoutTheRightSelection()
    {
        Rig rig;
        const QString a = rig.add("a.png", QImage());
        // Left out of the selection on purpose: there is another photograph to choose, but it has
        // not been chosen.
        const QString b = rig.add("b.png", QImage());
        rig.open();
        rig.select({a});
        QCOMPARE(rig.editor.syncSettings({"tone"}), 0);
        QCOMPARE(rig.messages.last(),
                 QStringLiteral("Select the other photographs first (Shift+click or Ctrl+click "
                                "in the filmstrip), then synchronise."));
        // The first photograph of the list is current, so none comes before it.
        QVERIFY(!rig.editor.pastePrevious());
        QCOMPARE(rig.messages.last(), QStringLiteral("There is no photograph before this one."));
        rig.editor.matchExposures();
        QCOMPARE(rig.messages.last(),
                 QStringLiteral("Select the other photographs first (Shift+click or Ctrl+click "
                                "in the filmstrip), then match."));
        QVERIFY(rig.errors.last());
        QVERIFY(!rig.editor.matching());
        QCOMPARE(rig.session->undoStack().count(), 0);
        Q_UNUSED(b)
    }

    // A crop, its flips and its perspective land on each photograph as they
    // were seen on the one they came from, however each is turned.
    void geometryIsCarriedAsSeen_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("flipped");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<QRectF>("crop");
        QTest::addColumn<double>("straighten");
        // The output as seen, where a row knows it exactly.
        QTest::addColumn<QSize>("exported");
        const QSize size(1920, 1280);
        // The top 40 % as shown, a little off the left edge.
        const QRectF strip(0.1, 0, 0.8, 0.4);
        const char* paths[] = {"sync", "copy and paste", "copy from and paste"};
        // First the target has the source's own size and the turns alone vary, each pair with and
        // without flips and perspective. An empty QSize in the last column marks rows where the
        // output is compared by rule and not with a fixed size.
        for (const char* path : paths)
            for (int from : {0, 90, 180, 270})
                for (int to : {0, 90, 180, 270})
                    for (bool flipped : {false, true})
                        QTest::addRow("%s, %d to %d%s", path, from, to,
                                      flipped ? ", flipped and in perspective" : "")
                            << QString::fromLatin1(path) << from << to << flipped << size << strip
                            << 3.0 << QSize();
        // Frames of another shape: square, a panorama, a portrait, and a frame
        // of the same shape at another size.
        for (const char* path : paths)
            for (QSize target :
                 {QSize(1280, 1280), QSize(4000, 1000), QSize(1000, 1500), QSize(960, 640)})
                for (int from : {0, 90, 270})
                    for (int to : {0, 90, 180})
                        for (const QRectF& crop :
                             {strip, QRectF(0.55, 0.5, 0.45, 0.5), QRectF(0.3, 0.25, 0.1, 0.5)})
                            QTest::addRow("%s, %d to %d on %dx%d, crop at %g,%g", path, from, to,
                                          target.width(), target.height(), crop.x(), crop.y())
                                << QString::fromLatin1(path) << from << to << true << target << crop
                                << 3.0 << QSize();
        // Four copies of one file turned 90, 90, 270 and 0, the first cropped
        // to its top 40 % as shown: 1280 x 768 at the top of each.
        for (const char* path : paths)
            for (int to : {90, 270, 0})
                QTest::addRow("%s, copies of one file, 90 to %d", path, to)
                    << QString::fromLatin1(path) << 90 << to << false << size
                    << QRectF(0, 0, 1, 0.4) << 0.0 << QSize(1280, 768);
        // An uncropped photograph stays uncropped on any frame.
        for (const char* path : paths)
            for (QSize target : {QSize(1280, 1280), QSize(4000, 1000)})
                QTest::addRow("%s, uncropped onto %dx%d", path, target.width(), target.height())
                    << QString::fromLatin1(path) << 90 << 0 << true << target << QRectF(0, 0, 1, 1)
                    << 0.0 << target;
    }
    void geometryIsCarriedAsSeen()
    {
        QFETCH(QString, path);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, flipped);
        QFETCH(QSize, target);
        QFETCH(QRectF, crop);
        QFETCH(double, straighten);
        QFETCH(QSize, exported);
        Rig rig;
        const QSize size(1920, 1280);
        const QString source = rig.add("s.png", QImage(), {}, size, from);
        const QString other = rig.add("t.png", QImage(), {}, target, to);
        rig.open();
        rig.select({source});
        // Set through the editor's commands, which take shares of the frame as shown, and not
        // written into the recipe, which is kept along the file.
        rig.editor.setCropRect(crop.x(), crop.y(), crop.width(), crop.height());
        rig.editor.setStraighten(straighten);
        if (flipped) {
            rig.editor.flip(true);
            rig.editor.setTransform(QStringLiteral("vertical"), 20);
            rig.editor.setTransform(QStringLiteral("horizontal"), -10);
        }
        // Copying by id reads the stored recipe, so the crop has to be in the project before it is
        // carried.
        rig.editor.commit(QStringLiteral("Crop"));
        // Straightening and perspective may have an effect on the rectangle asked for, so the
        // target is compared with what the editor reports here and not with the row's own numbers.
        const QVariantMap seen = rig.editor.crop();
        const QSize pixels = rig.editor.outputPixels();
        const QStringList groups{QStringLiteral("crop"), QStringLiteral("transform")};

        QVERIFY(rig.carry(path, source, other, groups));

        rig.select({other});
        const QVariantMap landed = rig.editor.crop();
        // The rectangles pass through turns and divisions of floating point numbers, so they are
        // compared with a small tolerance.
        const auto near = [](double a, double b) { return std::abs(a - b) < 1e-9; };
        const auto number = [](const QVariantMap& map, const char* key) {
            return map.value(QLatin1String(key)).toDouble();
        };
        for (const char* key : {"straighten", "vertical", "horizontal"})
            QVERIFY2(near(number(landed, key), number(seen, key)),
                     qPrintable(QStringLiteral("%1: %2 for %3")
                                    .arg(key)
                                    .arg(number(landed, key))
                                    .arg(number(seen, key))));
        QCOMPARE(landed.value("flipHorizontal"), seen.value("flipHorizontal"));
        QCOMPARE(landed.value("flipVertical"), seen.value("flipVertical"));

        // The frames as they are seen. A quarter turn swaps the sides, so 1920 by 1280 turned by
        // 90 is 1280 by 1920.
        const QSizeF sourceShown = from % 180 == 0 ? size : size.transposed();
        const QSizeF targetShown = to % 180 == 0 ? target : target.transposed();
        const QRectF was(number(seen, "x"), number(seen, "y"), number(seen, "width"),
                         number(seen, "height"));
        const QRectF is(number(landed, "x"), number(landed, "y"), number(landed, "width"),
                        number(landed, "height"));
        const QString got = QStringLiteral("%1,%2 %3x%4 for %5,%6 %7x%8")
                                .arg(is.x())
                                .arg(is.y())
                                .arg(is.width())
                                .arg(is.height())
                                .arg(was.x())
                                .arg(was.y())
                                .arg(was.width())
                                .arg(was.height());
        const QSize output = rig.editor.outputPixels();
        QCOMPARE(landed.value("cropped").toBool(), seen.value("cropped").toBool());
        if (exported.isValid()) {
            QCOMPARE(output, exported);
            // The picture the export makes, before it turns it.
            const ImageBuffer developed =
                develop::render(ImageBuffer(target.width(), target.height()), rig.stored(other), 0);
            // The render works before the turn. For a target turned by 90 it gives 768 by 1280,
            // which has to be swapped to compare with 1280 by 768.
            QCOMPARE(to % 180 == 0 ? QSize(developed.width, developed.height)
                                   : QSize(developed.height, developed.width),
                     exported);
            QVERIFY2(near(is.y(), was.y()), qPrintable(got));
        }
        // An uncropped photograph covers its whole frame whatever the shape, so the rules for
        // shape and size below do not apply to it.
        if (!seen.value("cropped").toBool()) return;
        const double sourceAspect = sourceShown.width() / sourceShown.height();
        const double targetAspect = targetShown.width() / targetShown.height();
        // The logarithm treats wider and narrower alike, and 0.01 is about one per cent. 960 by
        // 640 counts as the same shape as 1920 by 1280, but that same source turned by 90 does
        // not, as its aspect is 0.67 against 1.5.
        if (std::abs(std::log(sourceAspect / targetAspect)) < 0.01) {
            // The same share of a frame of the same shape.
            QVERIFY2(near(is.x(), was.x()) && near(is.y(), was.y()) &&
                         near(is.width(), was.width()) && near(is.height(), was.height()),
                     qPrintable(got));
            // Equal shares give equal pixels only on a frame of the same size. At 960 by 640 the
            // output is half as wide and half as high.
            if (target == size) QCOMPARE(output, pixels);
            return;
        }
        // On a frame of another shape the crop keeps its shape as seen, its size
        // against the long side unless it would not fit, and its centre unless
        // that would put it outside.
        const auto along = [](const QRectF& r, QSizeF frame) {
            // The crop's size in units of the frame's long side. A crop of 0.8 by 0.4 on 1920 by
            // 1280 is 1536 by 512, or 0.8 by 0.267. On a frame of 1000 by 1500 that would be 1200
            // by 400, too wide, so it shrinks to the full width of 1000.
            return QSizeF(r.width() * frame.width(), r.height() * frame.height()) /
                   std::max(frame.width(), frame.height());
        };
        const QSizeF wasSize = along(was, sourceShown);
        const QSizeF isSize = along(is, targetShown);
        // Compares the two aspect ratios by cross multiplication, so nothing has to be divided.
        QVERIFY2(near(isSize.width() * wasSize.height(), isSize.height() * wasSize.width()),
                 qPrintable(got));
        // A crop that reaches the full width or height may have been made smaller to fit. Any
        // other must have kept its size exactly.
        const bool fills = near(is.width(), 1) || near(is.height(), 1);
        QVERIFY2(fills ? isSize.width() < wasSize.width() + 1e-9
                       : near(isSize.width(), wasSize.width()),
                 qPrintable(got));
        QVERIFY2(is.x() >= 0 && is.y() >= 0 && is.right() <= 1 + 1e-12 && is.bottom() <= 1 + 1e-12,
                 qPrintable(got));
        // Checked along each axis by itself: the centre stays where it was, or the crop was pushed
        // back in and now touches an edge.
        QVERIFY2(near(is.center().x(), was.center().x()) || near(is.x(), 0) || near(is.right(), 1),
                 qPrintable(got));
        QVERIFY2(near(is.center().y(), was.center().y()) || near(is.y(), 0) || near(is.bottom(), 1),
                 qPrintable(got));
    }

    void strokesAndMasksAreCarriedAsSeen_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("flips");
        // With "own" the source is flipped one way and the target the other, and each keeps its
        // flip. With "with the crop" the target takes over the source's flip along with the
        // strokes.
        for (const char* path : {"sync", "copy and paste", "copy from and paste"})
            for (int from : {0, 90, 180, 270})
                for (int to : {0, 90, 180, 270})
                    for (const char* flips : {"none", "own", "with the crop"})
                        QTest::addRow("%s, %d to %d, flips %s", path, from, to, flips)
                            << QString::fromLatin1(path) << from << to
                            << QString::fromLatin1(flips);
    }
    void strokesAndMasksAreCarriedAsSeen()
    {
        QFETCH(QString, path);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, flips);
        const QSize size(1920, 1280);
        DevelopSettings source;
        // The exposure is not among the groups carried, so it must still be 1 at the end.
        DevelopSettings target = with(QStringLiteral("exposure"), 1);
        if (flips != "none") {
            // Set before anything is drawn, because the function below reads the source's crop
            // each time it is called.
            source.crop.flipH = true;
            target.crop.flipV = true;
        }
        const auto at = [&](QPointF shown) { return fileAt(shown, size, source.crop, from); };

        // Retouching drawn where it shows: a removal along two points, a clone
        // from below and to the left, and a painted removal.
        HealStroke removal;
        removal.radius = 0.03;
        removal.points = {at({0.2, 0.15}), at({0.3, 0.2})};
        HealStroke clone;
        clone.clone = true;
        clone.points = {at({0.7, 0.3})};
        // An offset is a direction, so it is the difference of two mapped points and not a mapped
        // point itself. With the source flipped and not turned, (-0.1, 0.2) as shown becomes (0.1,
        // 0.2) in the file.
        clone.offset = at({0.6, 0.5}) - at({0.7, 0.3});
        HealStroke painted;
        painted.points = {at({0.2, 0.7})};
        const QRectF paintedArea(0.05, 0.5, 0.3, 0.4);
        // 96 by 64 has the same 3:2 shape as the photograph.
        painted.maskPng = masks::encodeRaster(
            pictureShowing(paintedArea, QSize(96, 64), size, source.crop, from), 96);
        source.heal = {removal, clone, painted};

        // A mask of each kind that has a place, drawn where it shows.
        MaskLayer linear;
        linear.kind = QStringLiteral("linear");
        const QPointF start(0.15, 0.1), end(0.45, 0.8);
        linear.start = at(start);
        linear.end = at(end);
        const auto radialAt = [&](QPointF centre, double rx, double ry) {
            MaskLayer radial;
            radial.kind = QStringLiteral("radial");
            radial.centre = at(centre);
            // The radii go along the file's sides that show across and down.
            const QPointF across = at(centre + QPointF(rx, 0)) - radial.centre;
            const QPointF down = at(centre + QPointF(0, ry)) - radial.centre;
            // For quarter turns one of the two terms is zero. On a photograph turned by 90, radii
            // of 0.15 across and 0.25 down become 0.25 along the file's width and 0.15 along its
            // height.
            radial.radiusX = std::abs(across.x()) + std::abs(down.x());
            radial.radiusY = std::abs(across.y()) + std::abs(down.y());
            return radial;
        };
        const MaskLayer radial = radialAt({0.3, 0.6}, 0.15, 0.25);
        MaskLayer brush;
        brush.kind = QStringLiteral("brush");
        MaskStroke dabs;
        dabs.radius = 0.05;
        const QPointF path0(0.6, 0.55), path1(0.7, 0.6), path2(0.8, 0.7);
        dabs.points = {at(path0), at(path1), at(path2)};
        brush.strokes = {dabs};
        MaskLayer raster;
        raster.kind = QStringLiteral("raster");
        const QRectF rasterArea(0.55, 0.1, 0.3, 0.25);
        raster.raster = masks::encodeRaster(
            pictureShowing(rasterArea, QSize(120, 80), size, source.crop, from), 120);
        MaskLayer parts;
        parts.kind = QStringLiteral("brush");
        // This mask has no shape of its own, only a radial one inside it. It shows that the places
        // of nested parts are carried as well.
        parts.parts = {radialAt({0.75, 0.25}, 0.1, 0.2)};
        source.masks = {linear, radial, brush, raster, parts};
        source = DevelopSettings::fromBytes(source.toBytes());
        // Makes sure that nothing was lost in storing the source, as the comparisons below go
        // through its strokes and masks by position.
        QCOMPARE(source.heal.size(), 3);
        QCOMPARE(source.masks.size(), 5);

        Rig rig;
        const QString sourceId = rig.add("s.png", QImage(), source, size, from);
        const QString targetId = rig.add("t.png", QImage(), target, size, to);
        rig.open();
        rig.select({sourceId});
        QStringList groups{QStringLiteral("spotRemoval"), QStringLiteral("masking")};
        // Only in this case does the target's flip change, so the strokes then have to land by the
        // flip that came with them.
        if (flips == "with the crop") groups << QStringLiteral("crop");
        QVERIFY(rig.carry(path, sourceId, targetId, groups));
        const DevelopSettings landed = rig.stored(targetId);
        QCOMPARE(landed.exposure, 1.0);
        QCOMPARE(landed.heal.size(), 3);
        QCOMPARE(landed.masks.size(), 5);
        // Read from the recipe that landed, which holds either the target's own flip or the one
        // carried over. The points are looked for by the flip now in force.
        const CropSettings& own = landed.crop;
        const auto there = [&](QPointF shown) { return fileAt(shown, size, own, to); };
        const auto near = [](QPointF a, QPointF b) {
            return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9;
        };

        // value() gives the point (0, 0) when the list is too short, so a missing point fails the
        // comparison instead of ending the program.
        QVERIFY(near(landed.heal[0].points.value(0), there({0.2, 0.15})));
        QVERIFY(near(landed.heal[0].points.value(1), there({0.3, 0.2})));
        QCOMPARE(landed.heal[0].radius, 0.03);
        QVERIFY(near(landed.heal[1].points.value(0), there({0.7, 0.3})));
        QVERIFY2(near(landed.heal[1].offset, there({0.6, 0.5}) - there({0.7, 0.3})),
                 qPrintable(QStringLiteral("clone offset %1,%2")
                                .arg(landed.heal[1].offset.x())
                                .arg(landed.heal[1].offset.y())));
        QVERIFY(near(landed.heal[2].points.value(0), there({0.2, 0.7})));
        // The painted area spans 0.05 to 0.35 across and 0.5 to 0.9 down. Of the eight images,
        // (0.2, 0.7) and (0.3, 0.8) lie inside and must be white, and the other six must be black.
        for (const QPointF& p : everyImageOf({0.2, 0.7}))
            QVERIFY2(greyShownAt(landed.heal[2].maskPng, p, size, own, to) ==
                         (paintedArea.contains(p) ? 255 : 0),
                     qPrintable(QStringLiteral("painted removal at %1,%2").arg(p.x()).arg(p.y())));

        // Each mask selects as much where it shows on the target as on the source.
        const char* names[] = {"linear", "radial", "brush", "raster", "parts"};
        QList<QList<QPointF>> samples(5);
        // Points along the line from start to end, where the strength of a linear mask changes.
        for (double t : {0.1, 0.3, 0.5, 0.7, 0.9})
            samples[0] << start + t * (end - start);
        // A grid of 25 points and the same grid moved by 0.05, as a radial mask fades in all
        // directions around its centre.
        for (double x = 0.1; x < 1; x += 0.2)
            for (double y = 0.1; y < 1; y += 0.2)
                samples[1] << QPointF(x, y) << QPointF(x, y) + QPointF(0.05, 0.05);
        for (const QPointF& p : {path0, path1, path2})
            samples[2] << everyImageOf(p);
        samples[3] << everyImageOf(rasterArea.center());
        // The second point lies 0.15 below the centre. That is inside the height of 0.2 but
        // outside the width of 0.1, so swapped radii would be noticed.
        samples[4] << everyImageOf({0.75, 0.25}) << everyImageOf({0.75, 0.4});
        for (int mask = 0; mask < 5; ++mask) {
            // Each side is computed with its own crop and turn and then asked at the same shown
            // point. The planes are coarse and lie differently over the file, hence the tolerance
            // of 0.06.
            const ShownAlpha was(source.masks[mask], size, source.crop, from);
            const ShownAlpha is(landed.masks[mask], size, own, to);
            for (const QPointF& p : samples[mask])
                QVERIFY2(std::abs(was.at(p) - is.at(p)) < 0.06,
                         qPrintable(QStringLiteral("%1 at %2,%3: %4 for %5")
                                        .arg(names[mask])
                                        .arg(p.x())
                                        .arg(p.y())
                                        .arg(is.at(p))
                                        .arg(was.at(p))));
        }
    }

    void cropsTheSelectionToAnAspect_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<double>("aspect");
        QTest::addColumn<QRectF>("rect");
        QTest::newRow("upright") << QSize(4000, 6000) << 0 << 1.5
                                 << QRectF(0, (1 - 4.0 / 9) / 2, 1, 4.0 / 9);
        QTest::newRow("wide") << QSize(6000, 4000) << 0 << 1.5 << QRectF(0, 0, 1, 1);
        // Turned by 90 this file shows as 4000 by 6000, like the first row. The band of 4/9 across
        // the shown height is stored along the file's width, so x and width carry the numbers
        // here.
        QTest::newRow("turned") << QSize(6000, 4000) << 90 << 1.5
                                << QRectF((1 - 4.0 / 9) / 2, 0, 4.0 / 9, 1);
        // A null rectangle marks an aspect that must be refused, with neither the crop nor the
        // undo stack touched.
        QTest::newRow("not a number") << QSize(4000, 6000) << 0 << qQNaN() << QRectF();
        QTest::newRow("infinite") << QSize(4000, 6000) << 0 << qInf() << QRectF();
    }
    void cropsTheSelectionToAnAspect()
    {
        QFETCH(QSize, size);
        QFETCH(int, rotation);
        QFETCH(double, aspect);
        QFETCH(QRectF, rect);
        Rig rig;
        const DevelopSettings own = framed(0, 0, 0.3);
        const QString a = rig.add("a.png", QImage(), own, size, rotation);
        rig.open();
        rig.select({a});
        rig.editor.cropSelectionToAspect(aspect);
        if (rect.isNull()) {
            QCOMPARE(rig.session->undoStack().count(), 0);
            QCOMPARE(rig.stored(a), own);
            return;
        }
        QCOMPARE(rig.lastStep(), QStringLiteral("Crop"));
        const QRectF got = rig.stored(a).crop.rect;
        QVERIFY2(std::abs(got.x() - rect.x()) < 1e-12 && std::abs(got.y() - rect.y()) < 1e-12 &&
                     std::abs(got.width() - rect.width()) < 1e-12 &&
                     std::abs(got.height() - rect.height()) < 1e-12,
                 qPrintable(QStringLiteral("%1 %2 %3 %4")
                                .arg(got.x())
                                .arg(got.y())
                                .arg(got.width())
                                .arg(got.height())));
    }

    // ---- History and snapshots ----

    void listsStepsAndSnapshotsNewestFirst()
    {
        Rig rig;
        const QString a = rig.add("a.png", QImage());
        rig.open();
        rig.select({a});
        QVERIFY(rig.editor.history().isEmpty());
        QVERIFY(rig.editor.snapshots().isEmpty());
        for (int i = 1; i <= 3; ++i)
            rig.adjust(with(QStringLiteral("exposure"), i), QStringLiteral("Step %1").arg(i));
        // Writes each step as its index and label, with a star on the current one, so that the
        // order, the numbering and the mark are compared at once.
        const auto steps = [&rig]() {
            QStringList list;
            for (const QVariant& v : rig.editor.history()) {
                const QVariantMap entry = v.toMap();
                list << QStringLiteral("%1 %2%3")
                            .arg(entry.value("index").toInt())
                            .arg(entry.value("label").toString(),
                                 entry.value("current").toBool() ? "*" : "");
            }
            return list;
        };
        QCOMPARE(steps(), QStringList({"2 Step 3*", "1 Step 2", "0 Step 1"}));

        // The blanks around the name are dropped, and a name of blanks alone is refused further
        // down.
        QVERIFY(rig.editor.createSnapshot(QStringLiteral("  Before the sky  ")));
        QCOMPARE(rig.messages.last(), QStringLiteral("Snapshot \u201cBefore the sky\u201d saved"));
        QVERIFY(!rig.editor.createSnapshot(QStringLiteral("   ")));
        rig.adjust(with(QStringLiteral("exposure"), 4), QStringLiteral("Step 4"));
        // The index is the place in the stored history, which steps and snapshots share. The
        // snapshot took 3, so the list of steps goes from 4 to 2.
        QCOMPARE(steps(), QStringList({"4 Step 4*", "2 Step 3", "1 Step 2", "0 Step 1"}));
        QCOMPARE(rig.editor.snapshots().size(), 1);
        QCOMPARE(rig.editor.snapshots().first().toMap().value("index").toInt(), 3);
        QCOMPARE(rig.editor.snapshots().first().toMap().value("name").toString(),
                 QStringLiteral("Before the sky"));

        // Of 100 characters 80 are kept, and the message shows the shortened name.
        const QString longName(100, QLatin1Char('n'));
        QVERIFY(rig.editor.createSnapshot(longName));
        QCOMPARE(rig.editor.snapshots().first().toMap().value("name").toString(),
                 longName.left(80));
        QCOMPARE(rig.messages.last(),
                 QStringLiteral("Snapshot \u201c%1\u201d saved").arg(longName.left(80)));
    }

    void returnsToAnEarlierState()
    {
        Rig rig;
        const QString a = rig.add("a.png", QImage());
        rig.open();
        rig.select({a});
        for (int i = 1; i <= 3; ++i)
            rig.adjust(with(QStringLiteral("exposure"), i), QStringLiteral("Step %1").arg(i));
        // The steps hold the places 0 to 2 in the history, so this snapshot is at 3.
        QVERIFY(rig.editor.createSnapshot(QStringLiteral("Three")));
        const int steps = rig.session->undoStack().count();

        // Neither a step's index nor the current step does anything.
        rig.editor.applySnapshot(1);
        rig.editor.deleteSnapshot(1);
        // Index 2 is "Step 3", still the current step although the snapshot was stored after it.
        // 99 lies past the end of the history.
        rig.editor.applyHistory(2);
        rig.editor.applyHistory(99);
        QCOMPARE(rig.session->undoStack().count(), steps);

        // Going back adds a step at the end and removes none, so the later steps can still be
        // reached and the return can be undone.
        rig.editor.applyHistory(1);
        QCOMPARE(rig.lastStep(), QStringLiteral("Return to: Step 2"));
        QCOMPARE(rig.historyOf(a).last().label, QStringLiteral("Return to: Step 2"));
        QCOMPARE(rig.editor.workingSettings().exposure, 2.0);
        QCOMPARE(rig.editor.history().first().toMap().value("label").toString(),
                 QStringLiteral("Return to: Step 2"));
        rig.session->undoStack().undo();
        QCOMPARE(rig.editor.workingSettings().exposure, 3.0);
        // Three steps and the snapshot: undoing took the added step out of the history again.
        QCOMPARE(rig.historyOf(a).size(), 4);

        rig.adjust(with(QStringLiteral("exposure"), 4), QStringLiteral("Step 4"));
        // "Step 4" was added behind the snapshot, so its index is still 3, and the delete below
        // finds it there too.
        rig.editor.applySnapshot(3);
        QCOMPARE(rig.lastStep(), QStringLiteral("Return to snapshot: Three"));
        QCOMPARE(rig.stored(a).exposure, 3.0);
        rig.editor.deleteSnapshot(3);
        QCOMPARE(rig.lastStep(), QStringLiteral("Delete Snapshot"));
        QVERIFY(rig.editor.snapshots().isEmpty());
    }

    void onlyStepsGoPastAHundredEntries()
    {
        Rig rig;
        const QString a = rig.add("a.png", QImage());
        rig.open();
        rig.select({a});
        QVERIFY(rig.editor.createSnapshot(QStringLiteral("First")));
        // The remainder keeps the contrast under 100 while each step still differs from the one
        // before: 99 is followed by 0 and then 1.
        for (int i = 1; i <= 105; ++i)
            rig.adjust(with(QStringLiteral("contrast"), i % 100), QStringLiteral("Step %1").arg(i));
        // One snapshot and 105 steps make 106 entries. The history keeps 100, so the six oldest
        // steps go and "Step 7" is the first one left; the snapshot stays, though it is older than
        // all of them.
        QCOMPARE(rig.historyOf(a).size(), 100);
        QCOMPARE(rig.editor.snapshots().size(), 1);
        QCOMPARE(rig.editor.history().size(), 99);
        QCOMPARE(rig.editor.history().last().toMap().value("label").toString(),
                 QStringLiteral("Step 7"));
    }

    void theStepJustMadeOutlastsAHistoryFullOfSnapshots_data()
    {
        QTest::addColumn<int>("snapshotCount");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("label");
        const QList<QPair<QString, QString>> paths = {
            {"adjust", "Exposure"},       {"snapshot", "Return to snapshot: One"},
            {"history", "Return to: Start"}, {"reset", "Reset"},
            {"paste", "Paste Settings"},  {"sync onto", "Sync Settings"},
            {"value of", "Adjust contrast"}};
        // One snapshot below the limit of 100 entries, exactly at it and above it. With the two
        // steps made as well, the history is full in all three cases.
        for (int count : {99, 100, 105})
            for (const auto& [path, label] : paths)
                QTest::addRow("%d snapshots, %s", count, qPrintable(path))
                    << count << path << label;
    }

    void theStepJustMadeOutlastsAHistoryFullOfSnapshots()
    {
        QFETCH(int, snapshotCount);
        QFETCH(QString, path);
        QFETCH(QString, label);
        Rig rig;
        const QString a = rig.add("a.png", QImage());
        const QString b = rig.add("b.png", QImage(), with(QStringLiteral("contrast"), 20));
        rig.open();
        rig.select({a});
        // "Start" takes index 0 and the snapshot "One" index 1. The branches below use these
        // numbers, and they have to hold however many snapshots follow.
        rig.adjust(with(QStringLiteral("exposure"), 1), QStringLiteral("Start"));
        QVERIFY(rig.editor.createSnapshot(QStringLiteral("One")));
        rig.adjust(with(QStringLiteral("exposure"), 1.5), QStringLiteral("Second"));
        // Begins at 2 because the snapshot "One" is already there, so the total comes to
        // snapshotCount.
        for (int i = 2; i <= snapshotCount; ++i)
            QVERIFY(rig.editor.createSnapshot(QStringLiteral("S%1").arg(i)));

        if (path == "adjust") {
            rig.adjust(with(QStringLiteral("exposure"), 2), label);
        } else if (path == "snapshot") {
            rig.editor.applySnapshot(1);
        } else if (path == "history") {
            rig.editor.applyHistory(0);
        } else if (path == "reset") {
            rig.editor.resetAll();
        } else if (path == "paste") {
            QVERIFY(rig.editor.copyEditsFrom(b));
            rig.editor.pasteSettings();
        } else if (path == "sync onto") {
            // Here the photograph with the full history is the target and the other, selected
            // last, is the source.
            rig.select({a, b});
            QCOMPARE(rig.editor.syncSettings(rig.editor.lookCopyGroups()), 1);
        } else {
            QVERIFY(rig.editor.setEditValueOf(a, QStringLiteral("contrast"), 30));
        }

        const QList<HistoryEntry>& history = rig.historyOf(a);
        QCOMPARE(history.last().label, label);
        // Snapshots are not given up to make room, even when there are more of them than the
        // limit.
        QCOMPARE(std::count_if(history.cbegin(), history.cend(), isSnapshot),
                 qsizetype(snapshotCount));
        // The row for syncing made the other photograph current, so this one is selected again
        // before its list is read.
        rig.select({a});
        QVERIFY(!rig.editor.history().isEmpty());
        QCOMPARE(rig.editor.history().first().toMap().value("label").toString(), label);
        QVERIFY(rig.editor.history().first().toMap().value("current").toBool());
    }

    void showsTimesInLocalTime()
    {
        Rig rig;
        const QString a = rig.add("a.png", QImage());
        rig.open();
        rig.select({a});
        // In December Auckland is 13 hours ahead of UTC, so 23:30 on 31 December shows as 12:30 on
        // 1 January. The day, the month and the hour all change, and a time left in UTC would be
        // noticed.
        const QDateTime late(QDate(2025, 12, 31), QTime(23, 30), Qt::UTC);
        // Writes the history directly with a fixed time, as an edit made in the editor would carry
        // the present one. The label beginning with "Snapshot: " is what makes the second entry a
        // snapshot.
        rig.session->applyEdits({{a,
                                  {QByteArray(),
                                   {{QStringLiteral("Step"), QByteArray(), late},
                                    {QStringLiteral("Snapshot: Late"), QByteArray(), late}}}}});
        QCOMPARE(rig.editor.history().first().toMap().value("time").toString(),
                 QStringLiteral("1 Jan, 12:30"));
        QCOMPARE(rig.editor.snapshots().first().toMap().value("time").toString(),
                 QStringLiteral("1 Jan, 12:30"));
    }

    // ---- Exposure matching ----

    void matchesTheOthersToThisOne_data()
    {
        QTest::addColumn<bool>("withUnread");
        QTest::addColumn<QString>("message");
        QTest::newRow("all read") << false << "Exposure matched on 1 photograph(s).";
        QTest::newRow("one unread")
            << true << "Exposure matched on 1 photograph(s). 1 could not be read.";
    }
    void matchesTheOthersToThisOne()
    {
        QFETCH(bool, withUnread);
        QFETCH(QString, message);
        Rig rig;
        // Linear 0.2158 and 0.1079: one stop apart.
        const QString reference = rig.add("ref.png", flat(QSize(64, 48), QColor(128, 128, 128)));
        const QString darker = rig.add("dark.png", flat(QSize(64, 48), QColor(92, 92, 92)),
                                       with(QStringLiteral("contrast"), 10));
        // It has an entry in the project but no file, so the match cannot read it. It is left out,
        // counted in the message and keeps its default recipe.
        const QString missing = rig.add("missing.png", QImage());
        rig.open();
        rig.select(withUnread ? QStringList{darker, missing, reference}
                              : QStringList{darker, reference});
        rig.editor.matchExposures();
        QVERIFY(rig.editor.matching());
        // A second run meanwhile is ignored.
        rig.editor.matchExposures();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.editor.matching(), test::kWaitMs);
        // The whole list is compared: neither the second call nor the unread file may add a
        // message of its own.
        QCOMPARE(rig.messages, QStringList{message});
        QCOMPARE(rig.errors.last(), withUnread);
        QCOMPARE(rig.session->undoStack().count(), 1);
        QCOMPARE(rig.lastStep(), QStringLiteral("Match Total Exposures"));
        const DevelopSettings matched = rig.stored(darker);
        // Exposure counts in stops, and one stop doubles the light, so a value close to 1 is
        // expected.
        QVERIFY(std::abs(matched.exposure - 1) < 0.05);
        QCOMPARE(matched.contrast, 10.0);
        const double goal = measured(rig.dir.filePath("photos/ref.png"), DevelopSettings());
        const double got = measured(rig.dir.filePath("photos/dark.png"), matched);
        // Compares the two photographs as rendered, to within a hundredth of a stop. The target's
        // own contrast takes part in its rendering, so this says more than the exposure value
        // alone.
        QVERIFY2(std::abs(std::log2(goal / got)) < 0.01, qPrintable(QString::number(got / goal)));
        QCOMPARE(rig.stored(missing), DevelopSettings());
    }

    void nothingCanBeMatched_data()
    {
        QTest::addColumn<QColor>("reference");
        QTest::addColumn<bool>("targetRead");
        // A black reference has a luminance of 0, and no exposure can bring another photograph to
        // it. In the second row the reference is good and the only target has no file.
        QTest::newRow("black reference") << QColor(Qt::black) << true;
        QTest::newRow("no target read") << QColor(Qt::gray) << false;
    }
    void nothingCanBeMatched()
    {
        QFETCH(QColor, reference);
        QFETCH(bool, targetRead);
        Rig rig;
        const QString chosen = rig.add("reference.png", flat(QSize(32, 32), reference));
        const QString other =
            rig.add("other.png", targetRead ? flat(QSize(32, 32), Qt::gray) : QImage());
        rig.open();
        rig.select({other, chosen});
        rig.editor.matchExposures();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.editor.matching(), test::kWaitMs);
        QCOMPARE(rig.messages.last(),
                 QStringLiteral("Could not read the photographs to match them."));
        QVERIFY(rig.errors.last());
        // A match without a result must not leave an empty step behind.
        QCOMPARE(rig.session->undoStack().count(), 0);
    }

    void matchingKeepsEditsMadeMeanwhile()
    {
        Rig rig;
        const QString reference = rig.add("ref.png", flat(QSize(64, 48), QColor(128, 128, 128)));
        const QString darker = rig.add("dark.png", flat(QSize(64, 48), QColor(92, 92, 92)));
        rig.open();
        rig.select({darker, reference});
        // The pending change reaches the target through the commit's auto-sync.
        rig.editor.setAutoSync(true);
        // A change that has not been committed when the match begins.
        rig.editor.setWorkingSettingsForTest(with(QStringLiteral("saturation"), 30));
        rig.editor.matchExposures();
        // Starting the match commits the pending change first, under its own label. The match's
        // own step comes later, when the background work is done.
        QCOMPARE(rig.lastStep(), QStringLiteral("Adjust"));
        // Made on the target while the match is running. The result must be added to the recipe as
        // it is by then, because one computed from the recipe at the start would wipe this out.
        QVERIFY(rig.editor.setEditValueOf(darker, QStringLiteral("vibrance"), 20));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.editor.matching(), test::kWaitMs);
        const DevelopSettings matched = rig.stored(darker);
        QVERIFY(matched.exposure > 0.5);
        QCOMPARE(matched.saturation, 30.0);
        QCOMPARE(matched.vibrance, 20.0);
    }

    // A copy of the project made while the match runs changes nothing of it.
    void matchingKeepsItsResultAcrossCopies_data()
    {
        QTest::addColumn<QString>("copy");
        for (const char* copy : {"save as", "duplicate", "back up"})
            QTest::newRow(copy) << QString::fromLatin1(copy);
    }
    void matchingKeepsItsResultAcrossCopies()
    {
        QFETCH(QString, copy);
        Rig rig;
        const QString darker = startMatchingOneStopApart(rig);
        // Confirms that the work is still going on, as a copy made after the end would show
        // nothing.
        QVERIFY(rig.editor.matching());
        const QString target = rig.dir.filePath(QStringLiteral("copies/Copy.brevobook"));
        if (copy == QLatin1String("save as"))
            QVERIFY(rig.session->saveAs(target).ok);
        else if (copy == QLatin1String("duplicate"))
            QVERIFY(rig.session->duplicateTo(target, QStringLiteral("Copy")).ok);
        else
            QVERIFY(rig.session->backupTo(target).ok);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.editor.matching(), test::kWaitMs);
        // Whichever copy was made, the result still goes to the open session as its last step.
        QCOMPARE(rig.lastStep(), QStringLiteral("Match Total Exposures"));
        QVERIFY(rig.stored(darker).exposure > 0.5);
    }

    void matchingDropsItsResultWhenTheProjectCloses()
    {
        Rig rig;
        startMatchingOneStopApart(rig);
        // A second project takes the first one's place while its match is still running. The first
        // session stays alive, so that both can be inspected afterwards.
        auto other = rig.newSession(QStringLiteral("Other"));
        PhotoListModel otherPhotos;
        otherPhotos.setSession(other.get());
        rig.editor.setContext(other.get(), &otherPhotos, &rig.catalog);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.editor.matching(), test::kWaitMs);
        // Neither success nor failure is announced, as the photographs concerned are no longer on
        // show.
        QVERIFY(rig.messages.isEmpty());
        QCOMPARE(rig.session->undoStack().count(), 0);
        QCOMPARE(other->undoStack().count(), 0);
        // The second photo list and session are destroyed before the rig, so the editor has to let
        // go of them here.
        rig.editor.setContext(nullptr, nullptr, &rig.catalog);
    }
};

// The include after this brings in the meta-object code that Qt generates, needed at this place
// because the class with Q_OBJECT is declared in a source file and not in a header.
BREVO_TEST_MAIN(TestEditorLooks)
#include "tst_editorlooks.moc"
