#include "editorrig.h"
#include "masks.h"
#include "people.h"
#include "photofixtures.h"
#include "render.h"
#include "skips.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QPainter>
#include <QPair>
#include <QPointF>
#include <QRandomGenerator>
#include <QRectF>
#include <QRgb>
#include <QSignalSpy>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <functional>
#include <limits>

using namespace brevo;
using test::EditorRig;

namespace
{
// The people masks, the flat matte and the person segmentation are drawn at this size, and a
// finished cut-out of the scene is compared with it, so it has to stay equal to the size of the
// two-box scene.
const QSize kPhoto(400, 300);
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// This and the next two texts are compared word for word with what the editor reports, so a change
// of wording there has to be made here too.
const QString kFullMasks = QStringLiteral("That is as many masks as one photograph can hold.");
const QString kFullParts = QStringLiteral("That is as many parts as one mask can hold.");
const QString kNoObject = QStringLiteral("No object was found there.");

QImage scene()
{
    return test::twoBoxScene();
}

vision::Instances sceneObjects()
{
    return test::twoBoxObjects();
}

// Three people side by side, each with a whole-person mask only.
people::Result threePeople(QSize size = kPhoto)
{
    people::Result result;
    result.size = size;
    // At 400 × 300 the white bodies cover x = 20 to 100, 140 to 220 and 260 to 340, each from y =
    // 30 to 270. They don't touch, so a mask of one person holds nothing of the others.
    for (int i = 0; i < 3; ++i) {
        people::Person person;
        person.box = QRectF(0.1 + 0.3 * i, 0.1, 0.1, 0.2);
        QImage body(size, QImage::Format_Grayscale8);
        body.fill(0);
        QPainter painter(&body);
        painter.fillRect(QRectF(size.width() * (0.05 + 0.3 * i), size.height() * 0.1,
                                size.width() * 0.2, size.height() * 0.8),
                         Qt::white);
        // Painting ends before the image is put into the map, so the stored picture is finished
        // and not shared with a painter still at work on it.
        painter.end();
        person.parts.insert(QStringLiteral("person"), body);
        result.people.append(person);
    }
    return result;
}

// Builds points in the shape the interface sends them: a list of two-number lists. Each pair is
// wrapped in a QVariant because appending a bare QVariantList would join its numbers to the outer
// list, and {0.3, 0.3}, {0.6, 0.6} would become four loose entries.
QVariantList pointList(const QList<QPointF>& points)
{
    QVariantList list;
    for (const QPointF& p : points)
        list.append(QVariant(QVariantList{p.x(), p.y()}));
    return list;
}

// Gives the grey level, 0 to 255, of an encoded mask at a place named as fractions of its width
// and height, so callers needn't know the size it was stored at. Fractions have to stay below 1:
// at 1.0 the index would equal the width or height, one past the last pixel.
int lit(const QByteArray& raster, QPointF fraction)
{
    const QImage grey = masks::decodeRaster(raster);
    return qGray(grey.pixel(int(fraction.x() * grey.width()), int(fraction.y() * grey.height())));
}

// Reads the list from the working settings at each call. Fetch a layer again after a command
// instead of keeping a reference across it, since adding or removing masks can move the layers in
// memory.
const QList<MaskLayer>& masksOf(const EditorRig& rig)
{
    return rig.editor.workingSettings().masks;
}

// Fills the recipe with brush masks up to count, without steps.
void fillMasks(EditorRig& rig, int count)
{
    // The recipe is changed as a copy and handed back whole. A list that already has count masks
    // or more keeps its length.
    DevelopSettings recipe = rig.editor.workingSettings();
    while (recipe.masks.size() < count)
        recipe.masks.append(MaskLayer());
    rig.editor.setWorkingSettingsForTest(recipe);
}

// Tops the mask up to count parts, keeping those it has: a mask with one raster part filled to 12
// gains eleven of the given kind. The mask index must exist, and a count of 0 adds nothing.
void fillParts(EditorRig& rig, int mask, int count, const QString& kind)
{
    DevelopSettings recipe = rig.editor.workingSettings();
    MaskLayer part;
    part.kind = kind;
    while (recipe.masks[mask].parts.size() < count)
        recipe.masks[mask].parts.append(part);
    rig.editor.setWorkingSettingsForTest(recipe);
}

// QImage reports a file it can't read as a null image of size 0 × 0, so callers compare the size
// first to catch a missing or broken file.
QImage readPng(const QString& path)
{
    QImage picture(path);
    return picture;
}
} // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data fills the table
// of rows for the slot it is named after. Tests that need an editor build their own rig, so no
// recipe or history carries over from one row to the next.
class TestEditorMasks : public QObject
{
    Q_OBJECT

  private slots:
    // Qt Test calls this after each test and each data row. Waiting for the global thread pool
    // keeps background work begun by one row from running on into the next.
    void cleanup() { QThreadPool::globalInstance()->waitForDone(); }

    void addMaskNamesEachKindAndStopsAtSixteen()
    {
        EditorRig rig;
        QVERIFY(rig.ready(scene()));
        // Kinds are matched by exact case, so the capital letter makes this an unknown kind: it
        // gives -1 and records no step.
        QCOMPARE(rig.editor.masking()->addMask(QStringLiteral("Brush")), -1);
        QCOMPARE(rig.steps(), 0);

        // The return value is the index of the new mask. A luminance mask starts with the band 0.6
        // to 1.0, the brighter tones, and becomes the active mask.
        QCOMPARE(rig.editor.masking()->addMask(QStringLiteral("luma")), 0);
        QCOMPARE(masksOf(rig)[0].name, QStringLiteral("Luminance Range 1"));
        QCOMPARE(masksOf(rig)[0].lumaLow, 0.6);
        QCOMPARE(masksOf(rig)[0].lumaHigh, 1.0);
        QCOMPARE(rig.editor.masking()->activeMask(), 0);
        // Stored only with the first change that gives it something to hold.
        QCOMPARE(rig.steps(), 0);

        rig.editor.masking()->addMask(QStringLiteral("brush"));
        rig.editor.masking()->addMask(QStringLiteral("brush"));
        QCOMPARE(masksOf(rig)[2].name, QStringLiteral("Brush 2"));
        // Takes out the first brush, leaving the luminance mask and the brush called Brush 2. The
        // next brush is numbered from the one brush still there, so it is called Brush 2 as well.
        // Names can therefore repeat, and a mask is identified by its index.
        rig.editor.masking()->removeMask(1);
        QCOMPARE(rig.editor.masking()->addMask(QStringLiteral("brush")), 2);
        QCOMPARE(masksOf(rig)[2].name, QStringLiteral("Brush 2"));
        QCOMPARE(rig.editor.masking()->activeMask(), 2);

        // Sixteen masks are the most a photograph holds. The seventeenth is refused with -1 and a
        // message, and the list keeps its length.
        fillMasks(rig, 16);
        QCOMPARE(rig.editor.masking()->addMask(QStringLiteral("radial")), -1);
        QCOMPARE(masksOf(rig).size(), 16);
        QCOMPARE(rig.messages.last(), kFullMasks);
    }

    // A mask started and left before it holds anything leaves no trace: not
    // in the recipe, not in the history, not as an edit of the photograph.
    void aMaskLeftEmptyLeavesNoTrace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("leave");
        // Crosses five kinds with five ways of leaving, which gives 25 rows with names such as
        // "brush, no tool". Qt Test stores the plain C strings as QString to match the columns.
        for (const char* kind : {"brush", "linear", "radial", "color", "luma"})
            for (const char* leave : {"no tool", "another tool", "another photograph",
                                      "the editor", "a second mask"})
                QTest::addRow("%s, %s", kind, leave) << kind << leave;
    }
    void aMaskLeftEmptyLeavesNoTrace()
    {
        QFETCH(QString, kind);
        QFETCH(QString, leave);
        EditorRig rig;
        QVERIFY(rig.ready(scene()));
        const QString first = rig.editor.currentAssetId();
        const QString other = rig.add(QStringLiteral("other.png"), scene());
        rig.editor.setTool(QStringLiteral("mask"));
        QCOMPARE(rig.editor.masking()->addMask(kind), 0);
        // While the mask is still being set up it counts as an edit in the working settings. That
        // makes the later check that the photograph is unedited meaningful, as leaving has to take
        // this state back.
        QVERIFY(rig.editor.edited());
        if (leave == "no tool") {
            rig.editor.setTool(QStringLiteral("none"));
        } else if (leave == "another tool") {
            rig.editor.setTool(QStringLiteral("remove"));
        } else if (leave == "another photograph") {
            // Coming back to the first photograph matters, because the checks below read the
            // editor's current recipe and would otherwise look at the wrong picture.
            rig.show(other);
            rig.show(first);
        } else if (leave == "the editor") {
            rig.editor.setActive(false);
            rig.editor.setActive(true);
        } else {
            // Index 1 shows that the first empty mask is still in the list when a second one is
            // begun. Leaving the tool then has to drop both.
            QCOMPARE(rig.editor.masking()->addMask(QStringLiteral("radial")), 1);
            rig.editor.setTool(QStringLiteral("none"));
        }
        QCOMPARE(rig.editor.currentAssetId(), first);
        QVERIFY(masksOf(rig).isEmpty());
        QVERIFY(!rig.editor.edited());
        QCOMPARE(rig.steps(), 0);
        // The rig holds two photographs here, so the stored asset is looked up by its id and not
        // by position. Its recipe must be empty bytes, since a serialized recipe without masks
        // would still mark the photograph as touched.
        const PhotoAsset& stored = rig.session->assets().at(rig.session->index().value(first));
        QCOMPARE(stored.recipe, QByteArray());
        QVERIFY(stored.history.isEmpty());
        QCOMPARE(rig.editor.masking()->activeMask(), -1);
    }

    // Once it holds something the mask is stored with that, as one step.
    void aMaskIsStoredWithWhatItFirstHolds()
    {
        EditorRig rig;
        QVERIFY(rig.ready(scene()));
        rig.editor.setTool(QStringLiteral("mask"));
        QCOMPARE(rig.editor.masking()->addMask(QStringLiteral("brush")), 0);
        // The first stroke gives the mask something to hold, so mask and stroke go into the
        // history together: one step, labelled for the painting.
        rig.editor.masking()->paintMask(pointList({{0.3, 0.3}, {0.6, 0.6}}), 0.05, 0.5, false);
        QCOMPARE(rig.steps(), 1);
        QCOMPARE(rig.lastLabel(), QStringLiteral("Paint Mask"));
        rig.editor.setTool(QStringLiteral("none"));
        QCOMPARE(masksOf(rig).size(), 1);
        // Reads the recipe back from the project's asset and not from the editor, to show that the
        // mask reached storage.
        QCOMPARE(DevelopSettings::fromBytes(rig.session->assets().first().recipe).masks.size(), 1);
        // Since mask and stroke were one step, one undo takes away both and leaves no empty mask
        // behind.
        rig.session->undoStack().undo();
        QVERIFY(masksOf(rig).isEmpty());
    }

    // Painting goes into the layer being edited if that is a brush, and otherwise starts a new
    // brush part. Here the first stroke on a linear mask adds a brush part, and the second joins
    // it, which gives one part with two strokes.
    void paintMaskFindsItsBrushLayer()
    {
        EditorRig rig;
        QVERIFY(rig.ready(scene()));
        rig.editor.masking()->addMask(QStringLiteral("linear"));
        const QVariantList stroke = pointList({{0.3, 0.3}, {0.6, 0.6}});
        rig.editor.masking()->paintMask(stroke, 0.05, 0.5, false);
        rig.editor.masking()->paintMask(stroke, 0.05, 0.5, false);
        QCOMPARE(masksOf(rig)[0].parts.size(), 1);
        const MaskLayer& brush = masksOf(rig)[0].parts[0];
        QCOMPARE(brush.kind, QStringLiteral("brush"));
        QCOMPARE(brush.name, QStringLiteral("Brush"));
        QCOMPARE(brush.op, QStringLiteral("add"));
        QCOMPARE(brush.strokes.size(), 2);
        QCOMPARE(rig.lastLabel(), QStringLiteral("Paint Mask"));

        // The radial part becomes the layer being edited. The erasing stroke that follows
        // therefore opens a third part instead of returning to the brush in parts[0].
        rig.editor.masking()->addMaskPart(QStringLiteral("radial"), QStringLiteral("subtract"));
        QCOMPARE(rig.lastLabel(), QStringLiteral("Subtract from Mask"));
        QCOMPARE(masksOf(rig)[0].parts[1].op, QStringLiteral("subtract"));
        rig.editor.masking()->paintMask(stroke, 0.05, 0.5, true);
        QCOMPARE(masksOf(rig)[0].parts.size(), 3);
        QCOMPARE(masksOf(rig)[0].parts[2].name, QStringLiteral("Brush"));
        QVERIFY(masksOf(rig)[0].parts[2].strokes[0].erase);
        QCOMPARE(rig.lastLabel(), QStringLiteral("Erase Mask"));
    }

    // Each row breaks a different condition for painting: room for another stroke in the layer,
    // room for another part in the mask, at least one usable point, and a radius that is a number.
    void paintMaskRefuses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("parts");
        QTest::addColumn<int>("strokes");
        QTest::addColumn<QVariantList>("points");
        QTest::addColumn<double>("radius");
        const QVariantList path = pointList({{0.5, 0.5}});
        // A brush layer holds at most 256 strokes, so the one painted by the test would be number
        // 257.
        QTest::newRow("full brush layer") << "brush" << 0 << 256 << path << 0.05;
        // A radial mask has no brush layer, so painting would have to add one. With twelve parts
        // present the mask is full.
        QTest::newRow("a 13th part") << "radial" << 12 << 0 << path << 0.05;
        // None of the three entries is a point: one is text, one has a single number and one has a
        // coordinate that isn't a number. With all of them dropped no stroke is left to add.
        QTest::newRow("no point among three entries")
            << "brush" << 0 << 0
            << QVariantList{QVariant(QStringLiteral("x")), QVariant(QVariantList{0.3}),
                            QVariant(QVariantList{kNaN, 0.5})}
            << 0.05;
        QTest::newRow("radius not a number") << "brush" << 0 << 0 << path << kNaN;
    }

    void paintMaskRefuses()
    {
        QFETCH(QString, kind);
        QFETCH(int, parts);
        QFETCH(int, strokes);
        QFETCH(QVariantList, points);
        QFETCH(double, radius);
        EditorRig rig;
        QVERIFY(rig.ready(scene()));
        rig.editor.masking()->addMask(kind);
        fillParts(rig, 0, parts, QStringLiteral("radial"));
        // The recipe is copied after the parts were filled in and then gets the strokes, so it is
        // the exact state expected after the refused call.
        DevelopSettings recipe = rig.editor.workingSettings();
        MaskStroke dab;
        dab.points = {QPointF(0.5, 0.5)};
        for (int i = 0; i < strokes; ++i)
            recipe.masks[0].strokes.append(dab);
        rig.editor.setWorkingSettingsForTest(recipe);
        const int steps = rig.steps();

        rig.editor.masking()->paintMask(points, radius, 0.5, false, 1, 1, false, 0.5);
        // Comparing whole recipes also catches a brush part that was added before the stroke was
        // refused.
        QCOMPARE(rig.editor.workingSettings(), recipe);
        QCOMPARE(rig.steps(), steps);
    }

    // Smoothing averages each point with its neighbours but keeps both ends, so a stroke starts
    // and stops where the hand did. Entries that aren't points are dropped beforehand and don't
    // count as neighbours.
    void paintMaskSmoothsBetweenItsEnds()
    {
        EditorRig rig;
        QVERIFY(rig.ready(scene()));
        rig.editor.masking()->addMask(QStringLiteral("brush"));
        // A zigzag with entries that are no points in between.
        QList<QPointF> zigzag;
        for (int i = 0; i < 11; ++i)
            zigzag.append(QPointF(0.1 + 0.05 * i, i % 2 ? 0.6 : 0.4));
        QVariantList points = pointList(zigzag);
        // Inserting at 3 first and at 1 second puts both strays among the real points. The list
        // grows to 13 entries, of which 11 must survive.
        points.insert(3, QVariant(QVariantList{kNaN, 0.5}));
        points.insert(1, QVariant(QStringLiteral("x")));
        rig.editor.masking()->paintMask(points, 0, 0.5, false, 1, 1, false, 0.5);

        const MaskStroke& stroke = masksOf(rig)[0].strokes.last();
        // A radius of 0 is raised to the least allowed, 0.002, and the stroke isn't refused.
        QCOMPARE(stroke.radius, 0.002);
        QCOMPARE(stroke.points.size(), 11);
        QCOMPARE(stroke.points.first(), zigzag.first());
        QCOMPARE(stroke.points.last(), zigzag.last());
        // Four points on each side: the middle one is the mean of the nine around it.
        QVERIFY(qAbs(stroke.points[5].x() - 0.35) < 1e-9);
        // The window around index 5 runs from 1 to 9. Its five odd points lie at 0.6 and its four
        // even ones at 0.4, so the mean is 4.6 / 9, about 0.511. The x values are evenly spaced,
        // so their mean is that of the middle point, 0.35.
        QVERIFY(qAbs(stroke.points[5].y() - (5 * 0.6 + 4 * 0.4) / 9) < 1e-9);

        // A stroke of two points is nothing but ends, so even a smoothing of 1 must leave it as
        // drawn.
        rig.editor.masking()->paintMask(pointList({{0.2, 0.2}, {0.8, 0.4}}), 0.01, 0.5, false, 1, 1,
                                        false, 1);
        QCOMPARE(masksOf(rig)[0].strokes.last().points, (QList<QPointF>{{0.2, 0.2}, {0.8, 0.4}}));
    }

    // The two right-hand columns are the values expected afterwards. A colour mask starts with
    // lumaLow at 0.0 and colorRange at 0.3, and a row that doesn't touch one of them expects that
    // start value again.
    void shapingCommandsHoldTheirRanges_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("lumaLow");
        QTest::addColumn<double>("colorRange");
        // The test lowers lumaHigh to 0.7 beforehand, so asking for a low end of 0.8 stops at 0.7
        // and the band can't turn inside out.
        QTest::newRow("low above high") << "lumaLow" << 0.8 << 0.7 << 0.3;
        QTest::newRow("range below its least") << "colorRange" << 0.0 << 0.0 << 0.02;
        QTest::newRow("unknown name") << "opacity" << 0.5 << 0.0 << 0.3;
    }

    void shapingCommandsHoldTheirRanges()
    {
        QFETCH(QString, name);
        QFETCH(double, value);
        QFETCH(double, lumaLow);
        QFETCH(double, colorRange);
        EditorRig rig;
        QVERIFY(rig.ready(scene()));
        rig.editor.masking()->addMask(QStringLiteral("color"));
        // Has to come before the value under test, because the upper end set here is the limit
        // that lumaLow is held to.
        rig.editor.masking()->setMaskTarget(0, QStringLiteral("lumaHigh"), 0.7);
        rig.editor.masking()->setMaskTarget(0, name, value);
        QCOMPARE(masksOf(rig)[0].lumaLow, lumaLow);
        QCOMPARE(masksOf(rig)[0].colorRange, colorRange);
    }

    void maskAdjustmentsKeepOnlyWhatDiffers()
    {
        EditorRig rig;
        QVERIFY(rig.ready(scene()));
        rig.editor.masking()->addMask(QStringLiteral("brush"));
        // An exposure of 9 is held to 5. Going back to 0 removes the entry instead of storing a
        // zero, so a mask without effect has an empty adjust map.
        rig.editor.masking()->setMaskAdjust(0, QStringLiteral("exposure"), 9);
        QCOMPARE(masksOf(rig)[0].adjust.value(QStringLiteral("exposure")), 5.0);
        rig.editor.masking()->setMaskAdjust(0, QStringLiteral("exposure"), 0);
        QVERIFY(masksOf(rig)[0].adjust.isEmpty());
        // An unknown adjustment is not stored at all, so a mistyped name can't find its way into
        // the recipe.
        rig.editor.masking()->setMaskAdjust(0, QStringLiteral("bogus"), 1);
        QVERIFY(masksOf(rig)[0].adjust.isEmpty());
        rig.editor.masking()->setMaskAmount(0, -3);
        QCOMPARE(masksOf(rig)[0].amount, 0.0);
    }

    void numbersThatAreNoNumbersChangeNothing()
    {
        EditorRig rig;
        // Gives the detector something to find, so the object and subject calls below fail because
        // of their coordinates and not for lack of an answer.
        rig.vision.foregroundAnswer = brevo::Result<vision::Instances>::success(sceneObjects());
        QVERIFY(rig.ready(scene()));
        rig.editor.masking()->addMask(QStringLiteral("color"));
        // Together with the colour mask itself, these parts give the colour, ellipse and line
        // calls a layer of their own kind to act on.
        rig.editor.masking()->addMaskPart(QStringLiteral("radial"), QStringLiteral("add"));
        rig.editor.masking()->addMaskPart(QStringLiteral("linear"), QStringLiteral("add"));
        const DevelopSettings before = rig.editor.workingSettings();
        const int steps = rig.steps();
        const double inf = std::numeric_limits<double>::infinity();
        // Each call passes one value that is not a number or is infinite among otherwise usable
        // ones. The lambdas refer to the rig, so they act on the same editor one after the other.
        const QList<QPair<const char*, std::function<void()>>> calls{
            {"amount", [&] { rig.editor.masking()->setMaskAmount(0, kNaN); }},
            {"target",
             [&] { rig.editor.masking()->setMaskTarget(0, QStringLiteral("soften"), inf); }},
            {"colour", [&] { rig.editor.masking()->pickMaskColor(kNaN, 0.5); }},
            {"line", [&] { rig.editor.masking()->setMaskLine(0, 0, 1, kNaN); }},
            {"ellipse", [&] { rig.editor.masking()->setMaskEllipse(0.5, 0.5, inf, 0.2, 0.3); }},
            {"brush",
             [&] {
                 rig.editor.masking()->paintMask(pointList({{0.5, 0.5}}), 0.1, kNaN, false);
             }},
            {"object",
             [&] {
                 rig.editor.masking()->addMaskPart(QStringLiteral("object"), QStringLiteral("add"),
                                                   kNaN, 0.5);
             }},
            {"subject", [&] { rig.editor.masking()->selectSubject(false, 0.5, -inf); }},
        };
        // The recipe is compared after each call and not once at the end, so a failure names the
        // call that let a bad value in.
        for (const auto& [name, call] : calls) {
            call();
            QVERIFY2(rig.editor.workingSettings() == before, name);
        }
        QCOMPARE(rig.steps(), steps);
        // A click at an impossible place must not even start a search.
        QVERIFY(!rig.editor.findingSubject());
    }

    // The interface gives radii along the axes of the picture as shown, while the recipe keeps
    // them along those of the stored one. After a quarter turn the two axes trade places, so a
    // drag of 0.2 across and 0.1 down is stored as radiusX 0.1 and radiusY 0.2.
    void gradientDragsFollowTheShownPicture()
    {
        EditorRig rig;
        QVERIFY(rig.ready(scene()));
        PhotoMarks marks = rig.session->assets().first().marks;
        marks.rotation = 90;
        rig.session->applyMarks({{rig.editor.currentAssetId(), marks}});
        rig.editor.masking()->addMask(QStringLiteral("radial"));
        rig.editor.masking()->setMaskEllipse(0.5, 0.5, 0.2, 0.1, 0.3);
        QCOMPARE(masksOf(rig)[0].radiusX, 0.1);
        QCOMPARE(masksOf(rig)[0].radiusY, 0.2);
        // Both radii are held to at least 0.01, so a click without a drag still leaves an ellipse
        // of some size.
        rig.editor.masking()->setMaskEllipse(0.5, 0.5, 0, 0.001, 0.3);
        QCOMPARE(masksOf(rig)[0].radiusX, 0.01);
        QCOMPARE(masksOf(rig)[0].radiusY, 0.01);
    }

    void pickMaskColorRepeatsEdgePixels()
    {
        QImage picture(kPhoto, QImage::Format_RGB32);
        picture.fill(Qt::black);
        // One white pixel on black makes the result a direct count of how often the corner was
        // sampled.
        picture.setPixel(0, 0, qRgb(255, 255, 255));
        EditorRig rig;
        QVERIFY(rig.ready(picture));
        rig.editor.masking()->addMask(QStringLiteral("color"));
        // The picked colour is the mean of a 5 × 5 square. At the corner, offsets -2, -1 and 0 all
        // land on the first row or column, so the white pixel is taken three times on each axis
        // and each channel comes to 9 / 25 = 0.36.
        rig.editor.masking()->pickMaskColor(0, 0);
        // The corner pixel is counted 3 × 3 times of 25.
        const auto& rgb = masksOf(rig)[0].color;
        for (double channel : rgb)
            QVERIFY(qAbs(channel - 9.0 / 25) < 1e-6);
        QCOMPARE(rig.lastLabel(), QStringLiteral("Pick Color"));
        // The list shows the colour in 8 bits per channel: 0.36 × 255 = 91.8 rounds to 92, which
        // is 5c in hexadecimal.
        QCOMPARE(rig.editor.masking()
                     ->masks()[0]
                     .toMap()[QStringLiteral("target")]
                     .toMap()[QStringLiteral("sample")]
                     .toString(),
                 QStringLiteral("#5c5c5c"));
    }

    // Masks are known by index, so removing one moves those behind it down. With mask 2 active,
    // removing mask 0 leaves the same mask active as number 1; removing a later one changes
    // nothing, and removing the active one leaves none.
    void removingMasksKeepsTheChosenOne_data()
    {
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("after");
        QTest::newRow("the active one") << 1 << 1 << -1;
        QTest::newRow("one before it") << 2 << 0 << 1;
        QTest::newRow("one after it") << 0 << 2 << 0;
    }

    void removingMasksKeepsTheChosenOne()
    {
        QFETCH(int, active);
        QFETCH(int, removed);
        QFETCH(int, after);
        EditorRig rig;
        QVERIFY(rig.ready(scene()));
        for (int i = 0; i < 3; ++i)
            rig.editor.masking()->addMask(QStringLiteral("brush"));
        // An index outside the list clears the choice, so activeMask is either -1 or a mask that
        // exists.
        rig.editor.masking()->setActiveMask(99);
        QCOMPARE(rig.editor.masking()->activeMask(), -1);
        rig.editor.masking()->setActiveMask(active);
        rig.editor.masking()->removeMask(removed);
        QCOMPARE(rig.editor.masking()->activeMask(), after);
        QCOMPARE(rig.lastLabel(), QStringLiteral("Delete Mask"));
    }

    // Adjusting a mask hides its tint so that the effect on the picture can be judged. This hiding
    // is kept apart from the user's own choice to show masks, and the steps below check that the
    // two don't overwrite each other.
    void tintStepsAsideWhileAdjusting()
    {
        EditorRig rig;
        QVERIFY(rig.ready(scene()));
        rig.editor.masking()->addMask(QStringLiteral("brush"));
        rig.editor.setTool(QStringLiteral("mask"));
        rig.editor.masking()->setMaskAdjust(0, QStringLiteral("exposure"), 1);
        QVERIFY(rig.editor.masking()->tintHidden());
        QVERIFY(!rig.editor.masking()->overlayVisible());
        // Peeking shows the overlay for the moment but leaves the tint marked as hidden, so there
        // is still a state to fall back to.
        rig.editor.masking()->peekMask(true);
        QVERIFY(rig.editor.masking()->overlayVisible());
        QVERIFY(rig.editor.masking()->tintHidden());
        // With the tint hidden by adjusting, the toggle brings it back. It doesn't switch showMask
        // off, which would leave the user with no tint after asking for it.
        rig.editor.masking()->toggleMaskOverlay();
        QVERIFY(!rig.editor.masking()->tintHidden());
        QVERIFY(rig.editor.masking()->showMask());
        // A name that isn't a known mode must not be stored; the mode reads back as "color".
        rig.editor.masking()->setOverlayMode(QStringLiteral("red"));
        QCOMPARE(rig.editor.masking()->overlayMode(), QStringLiteral("color"));
    }

    // An entry in the list mixes two levels: kind and strokes describe the mask itself, a brush
    // with one stroke, while editKind and target describe the part being edited, the luminance
    // range added last.
    void masksListReportsTheCurrentLayer()
    {
        EditorRig rig;
        QVERIFY(rig.ready(scene()));
        rig.editor.masking()->addMask(QStringLiteral("brush"));
        rig.editor.masking()->paintMask(pointList({{0.5, 0.5}}), 0.05, 0.5, false);
        rig.editor.masking()->addMaskPart(QStringLiteral("luma"), QStringLiteral("add"));
        // Reaches the luminance part because that is the layer being edited. Its low end keeps the
        // 0.6 it started with.
        rig.editor.masking()->setMaskTarget(0, QStringLiteral("lumaHigh"), 0.9);
        const QVariantMap mask = rig.editor.masking()->masks()[0].toMap();
        QCOMPARE(mask[QStringLiteral("kind")].toString(), QStringLiteral("brush"));
        QCOMPARE(mask[QStringLiteral("editKind")].toString(), QStringLiteral("luma"));
        QCOMPARE(mask[QStringLiteral("strokes")].toInt(), 1);
        const QVariantMap target = mask[QStringLiteral("target")].toMap();
        QCOMPARE(target[QStringLiteral("lumaLow")].toDouble(), 0.6);
        QCOMPARE(target[QStringLiteral("lumaHigh")].toDouble(), 0.9);
        // No colour was picked for this layer, so the sample is the mid grey a layer starts with.
        QCOMPARE(target[QStringLiteral("sample")].toString(), QStringLiteral("#808080"));
        QCOMPARE(mask[QStringLiteral("parts")].toList()[0].toMap()[QStringLiteral("name")],
                 QVariant(QStringLiteral("Luminance range")));
        // The entry is null for a mask not made from people, which lets a reader tell the two
        // sorts apart.
        QVERIFY(mask[QStringLiteral("people")].isNull());
    }

    // The tint covers the masked area and leaves the rest clear. The other two modes work the
    // other way round: the overlay is clear inside the mask and opaque outside, so the photograph
    // shows through just where the mask is.
    void overlayDrawsTheActiveMask_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QRgb>("inside");
        QTest::addColumn<QRgb>("outside");
        QTest::newRow("color") << "color" << qRgba(129, 23, 23, 150) << qRgba(0, 0, 0, 0);
        QTest::newRow("on black") << "onBlack" << qRgba(0, 0, 0, 0) << qRgba(0, 0, 0, 255);
        QTest::newRow("on white") << "onWhite" << qRgba(0, 0, 0, 0) << qRgba(255, 255, 255, 255);
    }

    void overlayDrawsTheActiveMask()
    {
        QFETCH(QString, mode);
        QFETCH(QRgb, inside);
        QFETCH(QRgb, outside);
        EditorRig rig;
        QVERIFY(rig.ready(scene()));
        rig.editor.masking()->addMask(QStringLiteral("radial"));
        rig.editor.masking()->setMaskEllipse(0.5, 0.5, 0.3, 0.3, 0);
        rig.editor.commit(QStringLiteral("Adjust Mask"));
        rig.editor.masking()->setOverlayMode(mode);
        rig.editor.setTool(QStringLiteral("mask"));
        // Gives 1 as long as there is no overlay or the editor is still at work. None of the
        // expected colours has that value, so the wait can't end on a half-finished picture, and
        // the second point can then be compared without waiting.
        const auto overlayAt = [&rig](double x, double y) {
            const QImage& overlay = rig.editor.overlayImage();
            if (overlay.isNull() || rig.editor.rendering() || rig.editor.settling()) return QRgb(1);
            return overlay.pixel(int(x * overlay.width()), int(y * overlay.height()));
        };
        QTRY_COMPARE_WITH_TIMEOUT(overlayAt(0.5, 0.5), inside, EditorRig::kWaitMs);
        // The ellipse has its centre at 0.5 and radii of 0.3, so a point at 0.02 lies well outside
        // it.
        QCOMPARE(overlayAt(0.02, 0.02), outside);
        rig.editor.masking()->setShowMask(false);
        QTRY_VERIFY_WITH_TIMEOUT(rig.editor.overlayImage().isNull(), EditorRig::kWaitMs);
    }

    void subjectSelectionsBecomeMasks()
    {
        EditorRig rig;
        rig.vision.foregroundAnswer = brevo::Result<vision::Instances>::success(sceneObjects());
        QVERIFY(rig.ready(scene()));
        // True asks for the background, which is stored as an inverted raster mask. The first
        // request has to wait for detection; the later ones use the objects already found, and are
        // therefore compared at once.
        rig.editor.masking()->selectSubject(true);
        QTRY_COMPARE_WITH_TIMEOUT(masksOf(rig).size(), 1, EditorRig::kWaitMs);
        QCOMPARE(masksOf(rig)[0].kind, QStringLiteral("raster"));
        QCOMPARE(masksOf(rig)[0].name, QStringLiteral("Background"));
        QVERIFY(masksOf(rig)[0].invert);
        QCOMPARE(rig.lastLabel(), QStringLiteral("Select Background"));
        QCOMPARE(rig.editor.tool(), QStringLiteral("mask"));

        // Where both boxes are lit, the one listed first is taken.
        rig.editor.masking()->selectSubject(false, 170.0 / 400, 150.0 / 300);
        QCOMPARE(masksOf(rig).size(), 2);
        const MaskLayer& object = masksOf(rig)[1];
        QCOMPARE(object.name, QStringLiteral("Object"));
        QVERIFY(!object.invert);
        QVERIFY(lit(object.raster, {0.3, 0.4}) > 128);
        QVERIFY(lit(object.raster, {0.62, 0.7}) < 128);
        QCOMPARE(rig.lastLabel(), QStringLiteral("Select Subject"));
        QCOMPARE(rig.editor.masking()->activeMask(), 1);

        // The background becomes an inverted part of the active mask, and op says how it is
        // combined. Inversion and subtraction are separate settings, and both must be kept.
        rig.editor.masking()->addMaskPart(QStringLiteral("background"), QStringLiteral("subtract"));
        QCOMPARE(masksOf(rig)[1].parts.size(), 1);
        const MaskLayer& part = masksOf(rig)[1].parts[0];
        QVERIFY(part.invert);
        QCOMPARE(part.kind, QStringLiteral("raster"));
        QCOMPARE(part.op, QStringLiteral("subtract"));
        QCOMPARE(rig.lastLabel(), QStringLiteral("Subtract from Mask"));

        // The mask already has its background part, so this adds eleven more. The subject asked
        // for next would be the thirteenth and is refused with a message and no step.
        fillParts(rig, 1, 12, QStringLiteral("radial"));
        const int steps = rig.steps();
        rig.editor.masking()->addMaskPart(QStringLiteral("subject"), QStringLiteral("add"));
        QCOMPARE(rig.messages.last(), kFullParts);
        QCOMPARE(rig.steps(), steps);

        fillMasks(rig, 16);
        // The list is full by now, yet a click on an empty spot reports that no object was found.
        // The message about a full list is for a request that would otherwise have given a mask.
        rig.editor.masking()->selectSubject(false, 0.02, 0.02);
        QCOMPARE(rig.messages.last(), kNoObject);
        rig.editor.masking()->selectSubject(false);
        QCOMPARE(rig.messages.last(), kFullMasks);
        QCOMPARE(masksOf(rig).size(), 16);
        QCOMPARE(rig.steps(), steps);
    }

    void peopleMasksNameWhoAndWhat_data()
    {
        QTest::addColumn<QVariantList>("persons");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("people");
        // An empty list of persons means everyone, and is recorded as an empty "p".
        QTest::newRow("everyone") << QVariantList{} << QStringList{"person"} << "All people"
                                  << R"({"k":["person"],"p":[]})";
        // Persons are counted from 0 in commands and in the record but from 1 in names, so index 1
        // is called Person 2.
        QTest::newRow("one") << QVariantList{1} << QStringList{"person"} << "Person 2"
                             << R"({"k":["person"],"p":[1]})";
        // Persons are sorted and repeats dropped, so 2, 0, 2 becomes 0, 2. Parts follow a fixed
        // order and the unknown "x" is left out. Lips stay in the record although these people
        // have no lips mask, as the body alone is enough to make the mask.
        QTest::newRow("several, parts in order")
            << QVariantList{2, 0, 2} << QStringList{"lips", "person", "x"}
            << "People · Entire person, Lips"
            << R"({"k":["person","lips"],"p":[0,2]})";
        // Index 7 matches nobody. After it is dropped the list must not be taken for the empty one
        // that means everyone, so no mask is made.
        QTest::newRow("nobody of those")
            << QVariantList{7} << QStringList{"person"} << QString() << QString();
    }

    void peopleMasksNameWhoAndWhat()
    {
        QFETCH(QVariantList, persons);
        QFETCH(QStringList, parts);
        QFETCH(QString, name);
        QFETCH(QString, people);
        EditorRig rig;
        QVERIFY(rig.ready(scene()));
        // Puts finished people in place without running detection, so the mask exists as soon as
        // the command returns and can be compared without a wait.
        rig.editor.setPeopleForTests(threePeople(), scene());
        rig.editor.masking()->addPeopleMask(persons, parts);
        if (name.isEmpty()) {
            QVERIFY(masksOf(rig).isEmpty());
            QCOMPARE(rig.steps(), 0);
            return;
        }
        QCOMPARE(masksOf(rig).size(), 1);
        QCOMPARE(masksOf(rig)[0].name, name);
        QCOMPARE(masksOf(rig)[0].people, people);
        QCOMPARE(masksOf(rig)[0].kind, QStringLiteral("raster"));
        QCOMPARE(rig.lastLabel(), QStringLiteral("Select People"));
        QCOMPARE(rig.editor.tool(), QStringLiteral("mask"));
        QVERIFY(!rig.editor.masking()->masks()[0].toMap()[QStringLiteral("people")].isNull());
    }

    void peopleMasksChangeAndRefuse()
    {
        EditorRig rig;
        QVERIFY(rig.ready(scene()));
        rig.editor.setPeopleForTests(threePeople(), scene());
        rig.editor.masking()->addPeopleMask({}, {QStringLiteral("person")});
        // Narrows the mask from everyone to the first person without naming any parts. It still
        // ends up with the whole person, and its name follows the new choice.
        rig.editor.masking()->setPeopleMask(0, {0}, {});
        QCOMPARE(masksOf(rig)[0].name, QStringLiteral("Person 1"));
        QCOMPARE(rig.editor.masking()->masks()[0].toMap()[QStringLiteral("people")].toMap(),
                 (QVariantMap{{QStringLiteral("persons"), QVariantList{0}},
                              {QStringLiteral("parts"), QStringList{"person"}}}));
        QCOMPARE(rig.lastLabel(), QStringLiteral("Change People Mask"));

        // Nobody here has teeth drawn.
        rig.editor.masking()->addPeopleMask({0}, {QStringLiteral("teeth")});
        QCOMPARE(rig.messages.last(),
                 QStringLiteral("Nothing of that kind was found for the chosen people."));

        // Every part named: the name is cut to what the recipe reader keeps.
        DevelopSettings recipe;
        people::Result all = threePeople();
        // Gives the first person an area for every known part by reusing the body. Each part named
        // in the command then has something to draw, and the mask name becomes as long as it can.
        for (const QString& key : people::partKeys())
            all.people[0].parts.insert(key, all.people[0].parts.value(QStringLiteral("person")));
        rig.editor.setPeopleForTests(all, scene());
        rig.editor.masking()->addPeopleMask({0, 1}, people::partKeys());
        const QString name = masksOf(rig).last().name;
        QCOMPARE(name.size(), 80);
        QVERIFY(name.startsWith(QStringLiteral("People · Entire person, Facial skin")));
        // Writing the recipe and reading it back must leave the name alone. A longer one would
        // come back changed, and the mask would have another name after reopening.
        recipe = DevelopSettings::fromBytes(rig.editor.workingSettings().toBytes());
        QCOMPARE(recipe.masks.last().name, name);
    }

    void aPeopleMaskForADeletedMaskDoesNothing()
    {
        EditorRig rig;
        vision::PeopleObservation seen;
        seen.faces = {test::observedFace(QRectF(150, 40, 60, 60))};
        seen.segmentation = test::ellipseMask(kPhoto, QRectF(100, 20, 160, 280));
        rig.vision.peopleAnswer = brevo::Result<vision::PeopleObservation>::success(seen);
        QVERIFY(rig.ready(scene()));
        rig.editor.masking()->addMask(QStringLiteral("brush"));
        // Asks for people before detection has answered, so the choice has to wait. The mask it
        // was meant for is deleted on the next line.
        rig.editor.masking()->setPeopleMask(0, {0}, {QStringLiteral("person")});
        rig.editor.masking()->removeMask(0);
        // Counted after the deletion, which makes a step of its own, so a difference at the end
        // could come from nothing but the late answer.
        const int steps = rig.steps();
        QTRY_COMPARE_WITH_TIMEOUT(rig.editor.peopleState(), QStringLiteral("ready"),
                                  EditorRig::kWaitMs);
        QVERIFY(masksOf(rig).isEmpty());
        QCOMPARE(rig.steps(), steps);
        QVERIFY(rig.messages.isEmpty());
    }

    void aNoisyAreaIsStoredSmallEnoughToReopen()
    {
        EditorRig rig;
        QVERIFY(rig.ready(scene()));
        const QSize size(1600, 1200);
        // The people are made at the size of the noise, because the body of the first one is
        // replaced by it below and the areas have to match the size recorded in the result.
        people::Result noisy = threePeople(size);
        QImage noise(size, QImage::Format_Grayscale8);
        // A fixed seed gives the same noise on each run. Noise barely compresses, which makes it
        // the hardest area to store.
        QRandomGenerator random(7);
        for (int y = 0; y < size.height(); ++y) {
            uchar* line = noise.scanLine(y);
            for (int x = 0; x < size.width(); ++x)
                line[x] = uchar(random.bounded(256));
        }
        noisy.people[0].parts.insert(QStringLiteral("person"), noise);
        rig.editor.setPeopleForTests(noisy, scene());
        // Checks that the case is as hard as intended: encoded at 1536 the noise takes more than
        // 1048576 bytes. Without this the test could pass with an area that was small to begin
        // with.
        QVERIFY(masks::encodeRaster(noise, 1536).size() > 1048576);

        rig.editor.masking()->addPeopleMask({0}, {QStringLiteral("person")});
        QCOMPARE(masksOf(rig).size(), 1);
        // Goes through the same bytes as a saved recipe. The mask must survive the reader, and its
        // raster must still decode to a picture.
        const DevelopSettings reopened =
            DevelopSettings::fromBytes(rig.editor.workingSettings().toBytes());
        QCOMPARE(reopened.masks.size(), 1);
        QVERIFY(!masks::decodeRaster(reopened.masks[0].raster).isNull());
    }

    void cutoutNamesAFreeFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("written");
        // The row lists the results of three calls in a row. The first name has no number, and the
        // next ones count from 2.
        QTest::newRow("raw file") << "IMG_0042.CR2"
                                  << QStringList{"IMG_0042-cutout.png", "IMG_0042-cutout-2.png",
                                                 "IMG_0042-cutout-3.png"};
        // The name is cut at its last dot, so "a.b.jpg" keeps "a.b".
        QTest::newRow("dots in the name") << "a.b.jpg" << QStringList{"a.b-cutout.png"};
    }

    void cutoutNamesAFreeFile()
    {
        QFETCH(QString, fileName);
        QFETCH(QStringList, written);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.png"));
        QVERIFY(scene().save(source));
        MaskController::CutoutRequest request;
        // The picture is read from sourcePath, while fileName serves for the name alone. That is
        // why a PNG can stand behind a row named as a raw file.
        request.sourcePath = source;
        // The folder is placed beside the project file and takes its name without the extension,
        // which gives "Wedding Cutouts".
        request.projectPath = dir.filePath(QStringLiteral("Wedding.brevobook"));
        request.fileName = fileName;
        request.matte = QImage(kPhoto, QImage::Format_Grayscale8);
        request.matte.fill(255);
        // The request stays the same for every turn. Each file remains on disk, and that is what
        // makes the next call move on to another number instead of overwriting it.
        for (const QString& name : written)
            QCOMPARE(MaskController::writeCutout(request),
                     dir.filePath(QStringLiteral("Wedding Cutouts/") + name));
    }

    void cutoutKeepsTheDevelopmentAndClearsAllButTheSubject()
    {
        // Green left of x = 100, red right of it; the matte rises from 0 to
        // full over x = 96 … 104.
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(QColor(20, 200, 30));
        // The painter is a temporary that ends with this statement, so the picture is complete
        // before it is saved.
        QPainter(&picture).fillRect(100, 0, 100, 100, QColor(220, 30, 20));
        QImage matte(picture.size(), QImage::Format_Grayscale8);
        // The matte is 32 at x = 97, 128 at 100 and 224 at 103. At 104 the product is 256, which
        // has to be clamped before the cast because a uchar would wrap it to 0.
        for (int y = 0; y < matte.height(); ++y)
            for (int x = 0; x < matte.width(); ++x)
                matte.scanLine(y)[x] = uchar(std::clamp((x - 96) * 32, 0, 255));
        QTemporaryDir dir;
        MaskController::CutoutRequest request;
        request.sourcePath = dir.filePath(QStringLiteral("p.png"));
        QVERIFY(picture.save(request.sourcePath));
        request.projectPath = dir.filePath(QStringLiteral("T.brevobook"));
        request.fileName = QStringLiteral("p.png");
        request.matte = matte;
        // Cuts the left quarter off the 200 pixel picture, leaving 150 × 100. A pixel at x in the
        // cut-out is therefore x + 50 in the picture: 10 is 60, on the clear side, and 110 is 160,
        // on the solid side.
        request.recipe.crop.rect = QRectF(0.25, 0, 0.75, 1);
        request.recipe.setValue(QStringLiteral("exposure"), 0.5);
        HealStroke spot;
        spot.points = {QPointF(0.8, 0.5)};
        request.recipe.heal.append(spot);
        MaskLayer darken;
        // A wide dab over the red side with a strong darkening. If masks were carried into the
        // cut-out, the colour compared at x = 110 would come out much darker.
        darken.strokes.append(MaskStroke{0.3, 0, false, 1, 1, false, {QPointF(0.8, 0.5)}});
        darken.adjust.insert(QStringLiteral("exposure"), -5);
        request.recipe.masks.append(darken);

        const QImage cutout = readPng(MaskController::writeCutout(request));
        QCOMPARE(cutout.size(), QSize(150, 100));
        QVERIFY(cutout.hasAlphaChannel());
        // Four channels of 8 bits make 32 bits for each pixel, so the file holds no deeper format.
        QCOMPARE(cutout.depth(), 32);
        // The reference is rendered from the same recipe with its masks taken out, so a difference
        // in crop, retouching or exposure would show up in the comparison.
        DevelopSettings unmasked = request.recipe;
        unmasked.masks.clear();
        const QImage developed =
            develop::render(ImageBuffer::fromImage(picture), unmasked, 0).toImage(false);
        // Crop, retouching and development stay; the mask does not.
        QCOMPARE(cutout.pixelColor(110, 50).rgb(), developed.pixelColor(110, 50).rgb());
        QCOMPARE(qAlpha(cutout.pixel(10, 50)), 0);
        QCOMPARE(qAlpha(cutout.pixel(110, 50)), 255);
        int edges = 0;
        for (int x = 0; x < cutout.width(); ++x) {
            const QRgb pixel = cutout.pixel(x, 50);
            // Leaves out clear pixels and those that are nearly or fully solid, as the colour
            // mixing in question happens where the subject is partly transparent.
            if (qAlpha(pixel) < 1 || qAlpha(pixel) > 249) continue;
            ++edges;
            // The edge takes the subject's red, not the green behind it.
            QVERIFY2(qRed(pixel) > 200 && qGreen(pixel) < 100, qPrintable(QString::number(x)));
        }
        // Guards against a loop that checked nothing: a hard edge would have no partly transparent
        // pixels and pass unnoticed.
        QVERIFY(edges > 0);
    }

    // The rows fit one pixel of reach for each full 700 pixels of the longer side, and never less
    // than 2: 2099 still gives 2, 2100 gives 3 and 2800 gives 4. The 300 pixel picture would give
    // 0 and is raised to 2.
    void cutoutEdgeReachGrowsWithThePicture_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("radius");
        QTest::newRow("small") << QSize(300, 200) << 2;
        QTest::newRow("2099") << QSize(1500, 2099) << 2;
        QTest::newRow("2100") << QSize(2100, 1400) << 3;
        QTest::newRow("2800") << QSize(2800, 1900) << 4;
    }

    void cutoutEdgeReachGrowsWithThePicture()
    {
        QFETCH(QSize, size);
        QFETCH(int, radius);
        QCOMPARE(MaskController::cutoutEdgeRadius(size), radius);
    }

    void cutOutSubjectJoinsItsOwnProjectOnly()
    {
        EditorRig rig(QStringLiteral("Wedding"));
        rig.vision.foregroundAnswer = brevo::Result<vision::Instances>::success(sceneObjects());
        QVERIFY(rig.ready(scene()));
        PhotoMarks marks = rig.session->assets().first().marks;
        // The turn is there for the size check further down: a cut-out that followed it would be
        // 300 × 400 instead of 400 × 300.
        marks.rotation = 90;
        rig.session->applyMarks({{rig.editor.currentAssetId(), marks}});
        rig.editor.masking()->addMask(QStringLiteral("brush"));
        const int steps = rig.steps();
        // The spy has to be in place before the cut-out starts, or the signal could be missed.
        QSignalSpy created(&rig.editor, &EditorController::photoCreated);

        // The busy text is gone again by the time the cut-out is ready, so each change is recorded
        // as it happens.
        QStringList busyTexts;
        connect(&rig.editor, &EditorController::busyChanged, this,
                [&]() { busyTexts << rig.editor.busyText(); });

        rig.editor.masking()->cutOutSubject();
        QVERIFY(created.wait(EditorRig::kWaitMs));
        QVERIFY(busyTexts.contains(QStringLiteral("Cutting out the subject…")));
        QCOMPARE(rig.editor.busyText(), QString());
        const QString path = created.first().first().toString();
        QCOMPARE(path, rig.dir.filePath(QStringLiteral("Wedding Cutouts/p0-cutout.png")));
        // Not turned: the file shows the photograph as stored.
        QCOMPARE(readPng(path).size(), kPhoto);
        // A cut-out makes a new file and leaves the recipe of its photograph alone, so the history
        // doesn't grow.
        QCOMPARE(rig.steps(), steps);

        // A Save As while it runs leaves it the open project's.
        rig.editor.masking()->cutOutSubject();
        // The target was settled when the cut-out began, so the file still lands in the Wedding
        // folder, as number 2 beside the first. It is still announced, because saving under
        // another name doesn't close the project.
        QVERIFY(rig.session->saveAs(rig.dir.filePath(QStringLiteral("away/Away.brevobook"))).ok);
        QVERIFY(created.wait(EditorRig::kWaitMs));
        QCOMPARE(created.size(), 2);
        QCOMPARE(created.last().first().toString(),
                 rig.dir.filePath(QStringLiteral("Wedding Cutouts/p0-cutout-2.png")));

        // Ending after its project was closed, it is not added to the next one.
        rig.editor.masking()->cutOutSubject();
        // Closes the project while its third cut-out is running. By now that project is called
        // Away, whose folder has no cut-outs yet, so the file is written there without a number.
        rig.openAnother(QStringLiteral("Other"));
        // No message has come up to this point, so the first one to arrive belongs to the orphaned
        // cut-out.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.messages.isEmpty(), EditorRig::kWaitMs);
        QCOMPARE(rig.messages.last(),
                 QStringLiteral("The cut-out was saved as %1, but its project was closed, so it "
                                "was not added.")
                     .arg(rig.dir.filePath(QStringLiteral("away/Away Cutouts/p0-cutout.png"))));
        // The file exists but was not announced, so the count stays at the two from before.
        QCOMPARE(created.size(), 2);
    }

    // The system's own detection finds the player and clears the pitch around him.
    void aRealPhotographIsCutOut()
    {
        const QImage photograph(test::cameraPhoto(QStringLiteral("messi5.jpg")));
        if (photograph.isNull())
            BREVO_SKIP_MISSING_FIXTURE("messi5.jpg is missing; run scripts/fetch-test-photos.sh");
        EditorRig rig;
        // Replaces the rig's prepared answers with the detection of the running system. Where that
        // finds no subjects the test is skipped, as there is nothing to measure.
        rig.editor.setVisionBackend(vision::systemBackend());
        if (!rig.editor.subjectAvailable()) BREVO_SKIP("This system finds no subjects.");
        rig.show(rig.add(QStringLiteral("messi5.jpg"), photograph));
        // The cut-out needs the loaded picture, so the test waits until loading has ended and the
        // source buffer exists.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.editor.loading() && rig.editor.sourceBuffer(),
                                 EditorRig::kWaitMs);
        QSignalSpy created(&rig.editor, &EditorController::photoCreated);
        rig.editor.masking()->cutOutSubject();
        QVERIFY(created.wait(EditorRig::kWaitMs));
        const QString path = created.first().first().toString();
        QCOMPARE(path, rig.dir.filePath(QStringLiteral("T Cutouts/messi5-cutout.png")));
        const QImage cutout = readPng(path);
        QCOMPARE(cutout.size(), photograph.size());
        int clear = 0, solid = 0;
        // Counts fully clear and fully solid pixels, leaving out the soft edge between them. Each
        // comparison adds 1 or 0.
        for (int y = 0; y < cutout.height(); ++y)
            for (int x = 0; x < cutout.width(); ++x) {
                const int alpha = qAlpha(cutout.pixel(x, y));
                clear += alpha == 0;
                solid += alpha == 255;
            }
        const int pixels = cutout.width() * cutout.height();
        // The bounds are loose because detection can differ between systems: more than a quarter
        // clear and more than a fiftieth solid, or 25000 and 2000 of 100000 pixels. They rule out
        // a matte that kept everything or nothing.
        QVERIFY2(clear > pixels / 4 && solid > pixels / 50,
                 qPrintable(QStringLiteral("%1 clear, %2 solid").arg(clear).arg(solid)));
    }

    void aMissingPhotographIsNoCutout()
    {
        EditorRig rig;
        rig.vision.foregroundAnswer = brevo::Result<vision::Instances>::success(sceneObjects());
        QVERIFY(rig.ready(scene()));
        // The photograph is already loaded, so the subject can still be found. Writing the cut-out
        // reads the source file again, and that is the step that fails here.
        QVERIFY(QFile::remove(rig.session->assets().first().sourcePath));
        rig.editor.masking()->cutOutSubject();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.messages.isEmpty(), EditorRig::kWaitMs);
        QCOMPARE(rig.messages.last(), QStringLiteral("The cut-out could not be saved."));
        // The failure has to clear the busy text as well, or the editor would look as if it were
        // still working.
        QCOMPARE(rig.editor.busyText(), QString());
    }
};

// The class is declared in a source file and not in a header, so its moc output has to be included
// after it for the slots to be found.
BREVO_TEST_MAIN(TestEditorMasks)
#include "tst_editormasks.moc"
