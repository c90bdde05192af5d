/*
 * Drives the photo editor through its retouching commands (brush, clone and red-eye strokes,
 * object and AI removal, removal of people) and checks what lands in the recipe. A test builds a
 * rig, puts a picture in it, issues a command and then reads the strokes, the label of the last
 * step, the messages and the number of vision requests. Detection answers come from a fake vision
 * service that is filled before the command runs. Since detections, loads and renders finish
 * later, their effects are awaited with the QTRY macros, and only then is it checked that nothing
 * else has changed.
 */
#include "editorrig.h"
#include "masks.h"
#include "paths.h"
#include "people.h"
#include "photofixtures.h"
#include "photolistmodel.h"
#include "photoload.h"
#include "projectsession.h"
#include "render.h"
#include "skips.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPainter>
#include <QPointF>
#include <QRandomGenerator>
#include <QRectF>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

using namespace brevo;
using test::FakeVision;

namespace
{
// The masks below are drawn in pixels of this frame. As it is not square, one length gives two
// fractions: 40 pixels are 0.1 of the width but 0.4 / 3 of the height.
const QSize kPhoto(400, 300);
// Compared word for word with what the editor reports, so a change to its text has to be made here
// as well.
const QString kFullRemovals =
    QStringLiteral("That is as many removals as one photograph can hold.");
const QString kFullCorrections =
    QStringLiteral("That is as many corrections as one photograph can hold.");
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
// Detection and its mask refinement are slow on a busy machine.
constexpr int kWaitMs = 60000;

QImage scene()
{
    return test::twoBoxScene();
}

vision::Instances sceneObjects()
{
    return test::twoBoxObjects();
}

// The box is in pixels of size, unlike the boxes of people, which are fractions.
QImage ellipse(QSize size, const QRectF& box)
{
    return vision::maskPicture(test::ellipseMask(size, box), size);
}

// Three people side by side, each with a whole-person mask, in source fractions.
people::Result threePeople()
{
    people::Result result;
    result.size = kPhoto;
    for (int i = 0; i < 3; ++i) {
        people::Person person;
        // The box is in fractions and the mask in pixels, but they share a centre line: person 1
        // has the box centre 0.1 + 0.3 + 0.05 = 0.45 and the ellipse centre (140 + 40) / 400 =
        // 0.45. Their heights differ, with the box centred on 0.2 and the mask on 0.5, so a test
        // can tell which of the two a point came from.
        person.box = QRectF(0.1 + 0.3 * i, 0.1, 0.1, 0.2);
        person.parts.insert(QStringLiteral("person"),
                            ellipse(kPhoto, QRectF(20 + 120 * i, 20, 80, 260)));
        result.people.append(person);
    }
    // The joint mask is stored beside the parts. Tests that change the parts by hand set it again
    // too, to keep the two in step.
    result.mask = people::compose(result, {}, {QStringLiteral("person")});
    return result;
}

// What the vision service sees of one person standing in the middle.
brevo::Result<vision::PeopleObservation> onePersonSeen()
{
    vision::PeopleObservation seen;
    // The face lies wholly inside the body's ellipse and both are centred on x = 180, so face and
    // outline belong to one person.
    seen.faces = {test::observedFace(QRectF(150, 40, 60, 60))};
    seen.segmentation = test::ellipseMask(kPhoto, QRectF(100, 20, 160, 280));
    return brevo::Result<vision::PeopleObservation>::success(seen);
}

QVariantList pointList(const QList<QPointF>& points)
{
    QVariantList list;
    // Each pair is wrapped in a QVariant of its own, because appending a bare QVariantList to
    // another would splice its two numbers in instead of nesting them.
    for (const QPointF& p : points)
        list.append(QVariant(QVariantList{p.x(), p.y()}));
    return list;
}

// Takes a fraction, so the same spot can be read from a mask stored at a smaller size. Both
// coordinates must be below 1: at 1.0 the index would equal the width or height and fall outside
// the image.
int lit(const QImage& grey, QPointF fraction)
{
    return qGray(grey.pixel(int(fraction.x() * grey.width()), int(fraction.y() * grey.height())));
}

// The editor's rig with the retouching strokes at hand; photographs show the scene.
struct Rig : test::EditorRig {
    // The base call is qualified because a plain ready(picture) would find this very function and
    // recurse.
    bool ready(const QImage& picture = scene()) { return EditorRig::ready(picture); }
    // Refers into the recipe the editor is working on, so a stroke taken from it is to be read
    // before the next command changes the list.
    const QList<HealStroke>& strokes() const { return editor.workingSettings().heal; }

    // Tops the list up, so strokes already there count towards the number. The recipe goes in as a
    // whole, which saves running a command over a hundred times to get near the limit.
    void fill(int count)
    {
        DevelopSettings recipe = editor.workingSettings();
        HealStroke spot;
        spot.points = {QPointF(0.5, 0.5)};
        while (recipe.heal.size() < count)
            recipe.heal.append(spot);
        editor.setWorkingSettingsForTest(recipe);
    }
};
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one named without that ending.
class TestEditorRetouch : public QObject
{
    Q_OBJECT

  private slots:
    // Runs after each test and each data row. Jobs left in the global pool would otherwise run on
    // into the next one and disturb its timing.
    void cleanup() { QThreadPool::globalInstance()->waitForDone(); }

    void brushStrokesKeepSpacedPoints()
    {
        Rig rig;
        QVERIFY(rig.ready());
        QSignalSpy settings(&rig.editor, &EditorController::settingsChanged);
        QVariantList points = pointList({{0.5, 0.5}, {0.5, 0.52}, {0.5, 0.53}});
        // The list now holds a string, a list of one number and, at its end, a pair with a NaN.
        // The first two are no points and have to be skipped without losing their neighbours.
        points.insert(1, QVariant(QStringLiteral("x")));
        points.insert(1, QVariant(QVariantList{0.3}));
        points.append(QVariant(QVariantList{kNaN, 0.6}));
        rig.editor.addHealStroke(points, 0.1);

        QCOMPARE(rig.editor.healCount(), 1);
        QVERIFY(!settings.isEmpty());
        QCOMPARE(rig.lastLabel(), QStringLiteral("Remove Object"));
        const HealStroke& stroke = rig.strokes().last();
        // With a radius of 0.1, the step from 0.5 to 0.52 is too short and that point is dropped.
        // 0.53 stays although it is only 0.01 from 0.52, so spacing is measured from the last
        // point kept. The NaN becomes 0 and does not cost the stroke its point.
        QCOMPARE(stroke.points, (QList<QPointF>{{0.5, 0.5}, {0.5, 0.53}, {0, 0.6}}));
        QCOMPARE(stroke.radius, 0.1);
        QVERIFY(stroke.maskPng.isEmpty() && !stroke.clone && !stroke.redEye);

        // The radius is tiny so that steps of 1/4100, about 0.00024, are not thinned out for being
        // too close. What shortens the list is then the limit of 4000 points alone.
        QList<QPointF> long_;
        for (int i = 0; i < 4100; ++i)
            long_.append(QPointF(i / 4100.0, 0.5));
        rig.editor.addHealStroke(pointList(long_), 0.0005);
        QCOMPARE(rig.strokes().last().points.size(), 4000);
    }

    void radiusFollowsTheShownFrame_data()
    {
        QTest::addColumn<double>("radius");
        QTest::addColumn<QRectF>("crop");
        QTest::addColumn<double>("stored");
        // With the whole frame shown there is nothing to convert, so these two rows show the
        // limits by themselves: 0.3 is cut to 0.25 and 0.001 raised to 0.002.
        QTest::newRow("too large") << 0.3 << QRectF(0, 0, 1, 1) << 0.25;
        QTest::newRow("too small") << 0.001 << QRectF(0, 0, 1, 1) << 0.002;
        // The radius is given relative to the frame on screen and stored relative to the
        // photograph: this crop has half the long side, so 0.1 becomes 0.1 x 0.5 = 0.05.
        QTest::newRow("crop of half the long side") << 0.1 << QRectF(0, 0, 0.5, 0.5) << 0.05;
    }

    void radiusFollowsTheShownFrame()
    {
        QFETCH(double, radius);
        QFETCH(QRectF, crop);
        QFETCH(double, stored);
        Rig rig;
        QVERIFY(rig.ready());
        DevelopSettings recipe;
        recipe.crop.rect = crop;
        rig.editor.setWorkingSettingsForTest(recipe);
        rig.editor.addHealStroke(pointList({{0.5, 0.5}}), radius);
        QCOMPARE(rig.editor.healCount(), 1);
        QVERIFY(qFuzzyCompare(rig.strokes().last().radius, stored));
    }

    void eachCommandIsOneNamedStep()
    {
        Rig rig;
        QVERIFY(rig.ready());
        // With no stroke to take back, both commands must leave the history alone instead of
        // adding an empty step.
        rig.editor.undoHeal();
        rig.editor.clearHeals();
        QCOMPARE(rig.steps(), 0);

        rig.editor.fixRedEye(0.5, 0.5, 0.02);
        QCOMPARE(rig.lastLabel(), QStringLiteral("Red Eye"));
        rig.editor.addCloneStroke(pointList({{0.5, 0.5}}), 0.04, QStringLiteral("left"));
        QCOMPARE(rig.lastLabel(), QStringLiteral("Clone"));
        rig.editor.addHealStroke(pointList({{0.3, 0.3}}), 0.04);
        // Takes off the last stroke only, so the count falls from three to two and the red-eye and
        // clone strokes remain.
        rig.editor.undoHeal();
        QCOMPARE(rig.lastLabel(), QStringLiteral("Undo Removal"));
        QCOMPARE(rig.editor.healCount(), 2);
        rig.editor.clearHeals();
        QCOMPARE(rig.lastLabel(), QStringLiteral("Restore Removed Objects"));
        // Red eye, clone, heal, undo and restore make five: undoHeal is recorded as a step of its
        // own and does not take one out of the history.
        QCOMPARE(rig.steps(), 5);
        QCOMPARE(rig.editor.healCount(), 0);

        // Nothing without a point, in crop mode, or before the source is in.
        rig.editor.addHealStroke({}, 0.04);
        rig.editor.addHealStroke(QVariantList{QVariant(1.0)}, 0.04);
        rig.editor.setViewForTest(1, {0.5, 0.5}, true, QStringLiteral("crop"), -1);
        rig.editor.addHealStroke(pointList({{0.3, 0.3}}), 0.04);
        rig.editor.fixRedEye(0.5, 0.5, 0.02);
        // Crop mode is left again, so that the refusals further down can only come from the
        // missing source.
        rig.editor.setViewForTest(1, {0.5, 0.5}, false, QStringLiteral("none"), -1);
        // Starts without a permit, so the loader blocks until release() and the photograph stays
        // in its loading state as long as the test needs. The worker holds the semaphore by
        // shared_ptr, as it may still be using it when this function has returned.
        auto hold = std::make_shared<QSemaphore>(0);
        EditorController::Workers workers = EditorController::defaultWorkers();
        workers.load = [hold](const QString& path) {
            hold->acquire();
            return EditorController::loadPhoto(path);
        };
        rig.editor.setWorkers(workers);
        // A failing check returns from the function early, and the loader would then wait for
        // ever. Being declared after the rig, the guard also runs before the rig is destroyed. On
        // the normal path it only adds a spare permit.
        const auto opened = qScopeGuard([hold]() { hold->release(); });
        rig.show(rig.add(QStringLiteral("later.png"), scene()));
        rig.editor.addHealStroke(pointList({{0.3, 0.3}}), 0.04);
        rig.editor.findPeople();
        QCOMPARE(rig.editor.peopleState(), QStringLiteral("idle"));
        hold->release();
        QTRY_VERIFY_WITH_TIMEOUT(rig.editor.sourceBuffer(), kWaitMs);
        // Commands given too early are dropped, not queued: with the source in, the state is still
        // idle, the steps are still five and the vision service has not been asked.
        QCOMPARE(rig.editor.peopleState(), QStringLiteral("idle"));
        QCOMPARE(rig.steps(), 5);
        QCOMPARE(rig.vision.requests.load(), 0);
    }

    void limitOfStrokes_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        QTest::newRow("brush") << "heal" << kFullRemovals;
        QTest::newRow("AI") << "smart" << kFullRemovals;
        QTest::newRow("object") << "object" << kFullRemovals;
        QTest::newRow("people") << "people" << kFullRemovals;
        // Clone and red-eye strokes fill the same list as the removals and so meet the same limit,
        // but the refusal is worded differently.
        QTest::newRow("clone") << "clone" << kFullCorrections;
        QTest::newRow("red eye") << "redEye" << kFullCorrections;
    }

    void limitOfStrokes()
    {
        QFETCH(QString, command);
        QFETCH(QString, message);
        Rig rig;
        // Objects and people are both supplied, so that each command would succeed if there were
        // room and a refusal can only be due to the limit.
        rig.vision.foregroundAnswer = brevo::Result<vision::Instances>::success(sceneObjects());
        QVERIFY(rig.ready());
        rig.editor.setPeopleForTests(threePeople(), scene());
        const auto run = [&]() {
            // The point has to lie on one of the scene's objects, or the object row would report
            // that nothing was found there instead of adding a stroke.
            const QVariantList stroke = pointList({{0.375, 0.5}});
            if (command == QLatin1String("heal")) rig.editor.addHealStroke(stroke, 0.02);
            if (command == QLatin1String("smart")) rig.editor.addSmartHealStroke(stroke, 0.02);
            if (command == QLatin1String("object")) rig.editor.removeObjectAt(0.375, 0.5);
            if (command == QLatin1String("people")) rig.editor.removePeople({});
            if (command == QLatin1String("clone"))
                rig.editor.addCloneStroke(stroke, 0.02, QStringLiteral("up"));
            if (command == QLatin1String("redEye")) rig.editor.fixRedEye(0.375, 0.5, 0.02);
        };
        // One below the limit of 128. The first run must still fit, without a message, and the
        // second must be refused with exactly one.
        rig.fill(127);
        run();
        QTRY_COMPARE_WITH_TIMEOUT(rig.editor.healCount(), 128, kWaitMs);
        QVERIFY(rig.messages.isEmpty());
        run();
        // Waiting for the message first makes the count after it meaningful: by then the refused
        // command has run its course, even where it had to wait for a detection.
        QTRY_COMPARE_WITH_TIMEOUT(rig.messages, QStringList{message}, kWaitMs);
        QCOMPARE(rig.editor.healCount(), 128);
    }

    void theEditorShowsTheExportedRemoval()
    {
        // One drag of the Remove brush where a lake meets a tree line: the
        // editor heals its reduced source, and shows what the export at that
        // size shows, but for the grain of the synthesis, which blocks of
        // 5 x 5 pixels average out.
        const QString path = test::cameraPhoto(QStringLiteral("EveningGlow.jpg"));
        if (path.isEmpty())
            BREVO_SKIP_MISSING_FIXTURE(
                "the camera photographs are not unpacked (scripts/fetch-test-photos.sh)");
        Rig rig;
        QVERIFY(rig.ready(QImage(path)));
        rig.editor.addHealStroke(pointList({{0.382, 0.383}, {0.396, 0.383}}), 0.0439);
        QCOMPARE(rig.editor.healCount(), 1);
        // A picture taken while a render or the settling is still under way could be an interim
        // one, and before the first render there is none at all, so all three conditions must
        // hold.
        const auto settled = [&] {
            return !rig.editor.rendering() && !rig.editor.settling() &&
                   !rig.editor.previewImage().isNull();
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), kWaitMs);
        const QImage shown = rig.editor.previewImage();
        const Result<ImageBuffer> photo = photo::load(path, 0);
        QVERIFY(photo.ok());
        // Rendered with the long side of the preview as its limit, so that the two images have the
        // same size and can be compared pixel by pixel.
        const QImage exported = develop::render(*photo.value, rig.editor.workingSettings(),
                                                std::max(shown.width(), shown.height()))
                                    .toImage(false);
        QCOMPARE(exported.size(), shown.size());
        const HealStroke& stroke = rig.strokes().first();
        const double longSide = std::max(shown.width(), shown.height());
        // Together with the factor 0.8 below, this keeps the comparison to 0.8 x 1.15 = 0.92 of
        // the brush radius. On a long side of 1000 pixels the reach is about 50.5 and blocks up to
        // about 40.4 pixels from the stroke are compared.
        const double reach = stroke.radius * longSide * 1.15;
        double apart = 0;
        int blocks = 0;
        // Block centres start at 2 and go up in fives, so the windows of -2 to 2 tile the picture
        // without overlap, and the loop conditions keep each window inside it.
        for (int y = 2; y + 2 < shown.height(); y += 5)
            for (int x = 2; x + 2 < shown.width(); x += 5) {
                const QPointF p(double(x) / shown.width(), double(y) / shown.height());
                const QPointF a = stroke.points.first(), b = stroke.points.last();
                // Both ends of the stroke have the same y, so clamping x gives the nearest point
                // on it. A slanted stroke would need a true projection here.
                const double dx = std::clamp(p.x(), std::min(a.x(), b.x()), std::max(a.x(), b.x()));
                if (std::hypot((p.x() - dx) * shown.width(), (p.y() - a.y()) * shown.height()) >
                    0.8 * reach)
                    continue;
                std::array<double, 3> s = {}, e = {};
                for (int j = -2; j <= 2; ++j)
                    for (int i = -2; i <= 2; ++i) {
                        const QRgb c = shown.pixel(x + i, y + j), d = exported.pixel(x + i, y + j);
                        s = {s[0] + qRed(c), s[1] + qGreen(c), s[2] + qBlue(c)};
                        e = {e[0] + qRed(d), e[1] + qGreen(d), e[2] + qBlue(d)};
                    }
                // The sums cover 25 pixels, so dividing by 25 gives the distance between the two
                // mean colours of the block.
                apart += std::hypot(s[0] - e[0], s[1] - e[1], s[2] - e[2]) / 25;
                ++blocks;
            }
        // Makes sure the stroke covered enough of the picture to judge by, and comes first because
        // the next check divides by this count.
        QVERIFY(blocks > 100);
        // The limit is an average distance in RGB on the scale of 0 to 255: a difference of 11 in
        // all three channels is about 19.1 and passes, one of 12 is about 20.8 and fails.
        QVERIFY2(apart / blocks < 20, qPrintable(QString::number(apart / blocks)));
    }

    void theRemoveToolReadsThePhotographAheadOnce_data()
    {
        QTest::addColumn<bool>("whileLoading");
        QTest::newRow("chosen on the open photograph") << false;
        QTest::newRow("chosen while the photograph loads") << true;
    }

    void theRemoveToolReadsThePhotographAheadOnce()
    {
        // The photograph at its own size, which removals are made on, is read
        // off the interface's thread once the Remove tool is chosen on it, the
        // strokes after take that one, and it goes when the editor leaves the
        // photograph.
        QFETCH(bool, whileLoading);
        Rig rig;
        std::mutex lock; // guards the three below
        QStringList read;
        bool onInterfaceThread = false;
        std::weak_ptr<const ImageBuffer> last;
        EditorController::Workers workers = EditorController::defaultWorkers();
        workers.ownSize = [&](const QString& path) {
            // Read before the lock is taken, so that a slow read does not hold up the test's
            // polling. The path is recorded afterwards, which means a count of 1 stands for a
            // finished read.
            SharedBuffer own = EditorController::readOwnSize(path);
            std::lock_guard<std::mutex> guard(lock);
            read.append(path);
            onInterfaceThread |= QThread::currentThread() == QCoreApplication::instance()->thread();
            // Only a weak pointer is kept, so this record does not prolong the buffer's life and
            // expired() tells whether somebody else still holds it.
            last = own;
            return own;
        };
        rig.editor.setWorkers(workers);
        const auto reads = [&] {
            std::lock_guard<std::mutex> guard(lock);
            return read.size();
        };
        if (whileLoading) {
            rig.show(rig.add(QStringLiteral("first.png"), scene()));
            // Set right after show(), without waiting for the source, so the reading ahead has to
            // follow by itself once the photograph is in.
            rig.editor.setTool(QStringLiteral("remove"));
            QVERIFY(QTest::qWaitFor([&] { return rig.editor.sourceBuffer() != nullptr; }, kWaitMs));
        } else {
            QVERIFY(rig.ready());
            // Opening a photograph alone must not read it at its own size; choosing the tool is
            // what starts that.
            QCOMPARE(reads(), 0);
            rig.editor.setTool(QStringLiteral("remove"));
        }
        QCOMPARE(rig.editor.tool(), QStringLiteral("remove"));
        QTRY_COMPARE_WITH_TIMEOUT(reads(), 1, kWaitMs);
        rig.editor.addHealStroke(pointList({{0.3, 0.4}, {0.5, 0.45}}), 0.05);
        rig.editor.addHealStroke(pointList({{0.6, 0.6}, {0.7, 0.65}}), 0.04);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.editor.rendering() && !rig.editor.settling(), kWaitMs);
        QCOMPARE(rig.editor.healCount(), 2);
        {
            // The list is read directly here, as calling reads() would lock the same mutex a
            // second time on this thread, which std::mutex does not allow.
            std::lock_guard<std::mutex> guard(lock);
            QCOMPARE(read.size(), 1);
            QVERIFY(!onInterfaceThread);
            QVERIFY(!last.expired());
        }
        rig.show(rig.add(QStringLiteral("next.png"), scene()));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.editor.loading() && rig.editor.sourceBuffer(), kWaitMs);
        // The buffer goes when its last holder lets go of it, which may be some time after the
        // next photograph is shown, so this is polled.
        const auto released = [&] {
            std::lock_guard<std::mutex> guard(lock);
            return last.expired();
        };
        QTRY_VERIFY_WITH_TIMEOUT(released(), kWaitMs);
        // The tool goes with the photograph: the next one is not read.
        QCOMPARE(reads(), 1);
    }

    void cloneCopiesFromBeside_data()
    {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<QString>("side");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QPointF>("offset");
        // 400 × 300: a brush of 0.04 copies from 2.5 radii of the long side away.
        QTest::newRow("right") << QList<QPointF>{{0.5, 0.5}} << "right" << 0 << QPointF(0.1, 0);
        QTest::newRow("up") << QList<QPointF>{{0.5, 0.5}} << "up" << 0 << QPointF(0, -0.4 / 3);
        // To the right the source would lie at 0.95 + 0.1 = 1.05, outside the photograph, so the
        // copy is taken from the left instead.
        QTest::newRow("near the right edge")
            << QList<QPointF>{{0.95, 0.5}} << "right" << 0 << QPointF(-0.1, 0);
        // Neither side fits the whole stroke: 0.95 + 0.1 leaves the frame on the right and 0.05 -
        // 0.1 on the left. The result is still the side opposite to the one asked for.
        QTest::newRow("across the frame") << QList<QPointF>{{0.5, 0.5}, {0.95, 0.5}, {0.05, 0.5}}
                                          << "right" << 0 << QPointF(-0.1, 0);
        // Up on the turned picture is left in the source, so the 40 pixels are measured along the
        // width of 400 and give -0.1.
        QTest::newRow("up, turned a quarter")
            << QList<QPointF>{{0.5, 0.5}} << "up" << 90 << QPointF(-0.1, 0);
    }

    void cloneCopiesFromBeside()
    {
        QFETCH(QList<QPointF>, points);
        QFETCH(QString, side);
        QFETCH(int, rotation);
        QFETCH(QPointF, offset);
        Rig rig;
        QVERIFY(rig.ready());
        if (rotation) rig.session->rotate({rig.editor.currentAssetId()}, rotation);
        rig.editor.addCloneStroke(pointList(points), 0.04, side);
        QCOMPARE(rig.editor.healCount(), 1);
        const HealStroke& stroke = rig.strokes().last();
        QVERIFY(stroke.clone);
        // An absolute tolerance, because in each row one coordinate of the offset is zero and a
        // relative comparison is of no use there.
        QVERIFY2(
            std::abs(stroke.offset.x() - offset.x()) < 1e-9 &&
                std::abs(stroke.offset.y() - offset.y()) < 1e-9,
            qPrintable(QStringLiteral("%1, %2").arg(stroke.offset.x()).arg(stroke.offset.y())));

        // The side must match exactly: with a capital letter it is an unknown word, and the
        // command adds nothing.
        rig.editor.addCloneStroke(pointList(points), 0.04, QStringLiteral("Right"));
        QCOMPARE(rig.editor.healCount(), 1);
    }

    void redEyeLandsOnTheShownCorner()
    {
        Rig rig;
        QVERIFY(rig.ready());
        DevelopSettings recipe;
        recipe.crop.rect = QRectF(0.25, 0.25, 0.5, 0.5);
        rig.editor.setWorkingSettingsForTest(recipe);
        // The point lies outside the shown frame and is pulled to its nearest corner, (0, 1). In
        // the crop that is 0.25 + 0 x 0.5 = 0.25 across and 0.25 + 1 x 0.5 = 0.75 down, and the
        // size shrinks with the crop from 0.04 to 0.02.
        rig.editor.fixRedEye(-0.2, 1.4, 0.04);
        const HealStroke& stroke = rig.strokes().last();
        QVERIFY(stroke.redEye);
        QCOMPARE(stroke.points, QList<QPointF>{rig.editor.toSource({0, 1})});
        QCOMPARE(stroke.points.first(), QPointF(0.25, 0.75));
        QVERIFY(qFuzzyCompare(stroke.radius, 0.02));
    }

    // A number that is not finite would reach the recipe or a pixel index.
    void nonFiniteArgumentsDoNothing_data()
    {
        QTest::addColumn<QString>("command");
        // What the numbers mean depends on the command. The brushes take a as their radius, red
        // eye takes a point and a size, and the object command takes a point; values a command has
        // no use for are 0.
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("c");
        QTest::newRow("brush radius") << "heal" << kNaN << 0.0 << 0.0;
        QTest::newRow("clone radius") << "clone" << kInf << 0.0 << 0.0;
        QTest::newRow("AI radius") << "smart" << kNaN << 0.0 << 0.0;
        QTest::newRow("red-eye size") << "redEye" << 0.5 << 0.5 << kNaN;
        QTest::newRow("red-eye point") << "redEye" << kNaN << 0.5 << 0.02;
        QTest::newRow("object point") << "object" << 0.5 << kNaN << 0.0;
    }

    void nonFiniteArgumentsDoNothing()
    {
        QFETCH(QString, command);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, c);
        Rig rig;
        rig.vision.foregroundAnswer = brevo::Result<vision::Instances>::success(sceneObjects());
        QVERIFY(rig.ready());
        const QVariantList stroke = pointList({{0.375, 0.5}});
        if (command == QLatin1String("heal")) rig.editor.addHealStroke(stroke, a);
        if (command == QLatin1String("clone"))
            rig.editor.addCloneStroke(stroke, a, QStringLiteral("left"));
        if (command == QLatin1String("smart")) rig.editor.addSmartHealStroke(stroke, a);
        if (command == QLatin1String("redEye")) rig.editor.fixRedEye(a, b, c);
        if (command == QLatin1String("object")) rig.editor.removeObjectAt(a, b);
        // Proving that nothing happened needs this order: first the workers finish, then the
        // results they posted are delivered. Checking sooner could miss a late effect.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(rig.editor.healCount(), 0);
        QCOMPARE(rig.steps(), 0);
        QCOMPARE(rig.vision.requests.load(), 0);
        QVERIFY(rig.messages.isEmpty());
    }

    void peopleAreFoundOnceAndServeEveryone()
    {
        Rig rig;
        rig.vision.peopleAnswer = onePersonSeen();
        QVERIFY(rig.ready());
        QSignalSpy people(&rig.editor, &EditorController::peopleChanged);
        rig.editor.findPeople();
        // Asking again during a search joins the one under way, as the request count of 1 shows
        // further down.
        rig.editor.findPeople();
        QCOMPARE(rig.editor.peopleState(), QStringLiteral("finding"));
        QList<int> served;
        for (int i = 1; i <= 3; ++i)
            rig.editor.ensurePeople([&served, i]() { served << i; });
        QTRY_COMPARE_WITH_TIMEOUT(rig.editor.peopleState(), QStringLiteral("ready"), kWaitMs);
        // Callbacks that had to wait are served in the order they were handed in.
        QCOMPARE(served, (QList<int>{1, 2, 3}));
        QCOMPARE(rig.vision.requests.load(), 1);
        // One signal for the change to finding and one for ready; the second findPeople() and the
        // waiting callbacks add none.
        QCOMPARE(people.count(), 2);

        QCOMPARE(rig.editor.people().size(), 1);
        const QVariantMap entry = rig.editor.people().first().toMap();
        // The index counts from 0, as removePeople() expects it, while the name shown counts from
        // 1.
        QCOMPARE(entry.value("index").toInt(), 0);
        QCOMPARE(entry.value("name").toString(), QStringLiteral("Person 1"));
        QVERIFY(entry.value("thumb").toString().startsWith("data:image/png;base64,"));
        QCOMPARE(entry.value("parts").toStringList().first(), QStringLiteral("person"));
        // With the people known, the callback runs before ensurePeople() returns, so the result is
        // checked without waiting.
        rig.editor.ensurePeople([&served]() { served << 4; });
        QCOMPARE(served.last(), 4);
    }

    // The removal and mask tools offer the people, so choosing one looks for them.
    void choosingARemovalToolLooksForPeople()
    {
        Rig rig;
        rig.vision.peopleAnswer = onePersonSeen();
        QVERIFY(rig.ready());
        rig.editor.setTool(QStringLiteral("remove"));
        QCOMPARE(rig.editor.peopleState(), QStringLiteral("finding"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.editor.peopleState(), QStringLiteral("ready"), kWaitMs);
        // Would look for people too, but they are known by now, so the count stays at one request.
        rig.editor.setTool(QStringLiteral("mask"));
        QCOMPARE(rig.vision.requests.load(), 1);
    }

    void nobodyFound_data()
    {
        QTest::addColumn<bool>("available");
        QTest::newRow("nobody in the picture") << true;
        QTest::newRow("no people detection") << false;
    }

    void nobodyFound()
    {
        QFETCH(bool, available);
        Rig rig;
        rig.vision.hasPeople = available;
        QVERIFY(rig.ready());
        bool served = false;
        rig.editor.ensurePeople([&served]() { served = true; });
        // Without the detection the state changes at once and no request is made, so there is
        // nothing to wait for.
        if (!available) {
            QCOMPARE(rig.editor.peopleState(), QStringLiteral("unavailable"));
            QCOMPARE(rig.vision.requests.load(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(rig.editor.peopleState(), QStringLiteral("none"), kWaitMs);
        // The callback is for people who were found; a search that ends with nobody drops it.
        QVERIFY(!served);
        rig.editor.removePeople({});
        QCOMPARE(rig.messages, QStringList{"No people were found in this photograph."});
        // Nobody is an answer as well and is kept: looking again sends no second request.
        rig.editor.findPeople();
        QCOMPARE(rig.vision.requests.load(), 1);
    }

    void removePeopleChoosesWhom_data()
    {
        QTest::addColumn<QVariantList>("persons");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("centreOf");
        // The repeated 2 counts once and 7 does not exist, which leaves one person and hence the
        // singular label.
        QTest::newRow("person 2, twice, and one too many")
            << QVariantList{2, 2, 7} << "Remove Person" << 2;
        QTest::newRow("everyone") << QVariantList{} << "Remove People" << 0;
        // The stroke's point comes from the person named first, here 1, and not from the lowest
        // index.
        QTest::newRow("two") << QVariantList{1, 0} << "Remove People" << 1;
        // No valid person remains, yet this must not turn into the empty list that stands for
        // everyone. Here -1 marks that no stroke is expected.
        QTest::newRow("nobody there") << QVariantList{9} << "" << -1;
    }

    void removePeopleChoosesWhom()
    {
        QFETCH(QVariantList, persons);
        QFETCH(QString, label);
        QFETCH(int, centreOf);
        Rig rig;
        QVERIFY(rig.ready());
        const people::Result found = threePeople();
        rig.editor.setPeopleForTests(found, scene());
        QCOMPARE(rig.editor.peopleState(), QStringLiteral("ready"));
        rig.editor.removePeople(persons);
        QVERIFY(rig.messages.isEmpty());
        QCOMPARE(rig.lastLabel(), label);
        QCOMPARE(rig.editor.healCount(), centreOf < 0 ? 0 : 1);
        if (centreOf < 0) return;

        const HealStroke& stroke = rig.strokes().last();
        QCOMPARE(stroke.radius, 0.01);
        QCOMPARE(stroke.points, QList<QPointF>{found.people[centreOf].box.center()});
        const QImage mask = masks::decodeRaster(stroke.maskPng);
        QVERIFY(std::max(mask.width(), mask.height()) <= 1536);
        for (int i = 0; i < 3; ++i) {
            const bool chosen = persons.isEmpty() || persons.contains(i);
            // Samples the middle of each person's ellipse, at 0.15, 0.45 and 0.75 of the width, so
            // the mask must cover those chosen and leave out the rest.
            QCOMPARE(lit(mask, {0.15 + 0.3 * i, 0.5}) > 128, chosen);
        }
    }

    void removalsSayWhatStopsThem()
    {
        Rig rig;
        rig.vision.foregroundAnswer = brevo::Result<vision::Instances>::success(sceneObjects());
        QVERIFY(rig.ready());
        people::Result faceless = threePeople();
        // The people stay in the result but have no outline, which is a different case from
        // finding nobody and has its own message.
        for (people::Person& person : faceless.people)
            person.parts.clear();
        faceless.mask = QImage();
        rig.editor.setPeopleForTests(faceless, scene());
        rig.editor.removePeople({1});
        // This corner is on none of the objects. Its message depends on a detection, which is why
        // both are awaited together.
        rig.editor.removeObjectAt(0.05, 0.05);
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.messages,
            (QStringList{"That person could not be outlined in this photograph.",
                         "No object was found there. Paint over it with the brush "
                         "instead."}),
            kWaitMs);
        QCOMPARE(rig.steps(), 0);
    }

    // A mask whose PNG the recipe reader would drop is stored smaller instead.
    void largeMasksSurviveReopening()
    {
        Rig rig;
        QVERIFY(rig.ready());
        people::Result noisy = threePeople();
        noisy.size = QSize(2000, 1500);
        QImage grain(noisy.size, QImage::Format_Grayscale8);
        // A fixed seed gives the same grain, and so the same PNG size, on each run.
        QRandomGenerator random(7);
        for (int y = 0; y < grain.height(); ++y)
            for (int x = 0; x < grain.width(); ++x)
                grain.scanLine(y)[x] = uchar(128 + random.bounded(128));
        // Checks the premise of the test. Noise hardly compresses, so at the usual long side of
        // 1536 the PNG is larger than 1048576 bytes; with a smaller one the test would pass
        // without trying the reduction.
        QVERIFY(masks::encodeRaster(grain, 1536).size() > 1048576);
        noisy.people = {noisy.people.first()};
        noisy.people[0].parts.insert(QStringLiteral("person"), grain);
        noisy.mask = grain;
        rig.editor.setPeopleForTests(noisy, scene());
        rig.editor.removePeople({});
        // The label follows the request and not the number found: an empty list asks for everyone,
        // so it is plural even for this single person.
        QCOMPARE(rig.lastLabel(), QStringLiteral("Remove People"));

        const PhotoAsset& photo = rig.session->assets().last();
        // Goes through the stored bytes and the recipe reader, because the editor's own copy would
        // still hold a mask that the reader drops.
        const DevelopSettings reread = DevelopSettings::fromBytes(photo.recipe);
        QCOMPARE(reread.heal.size(), 1);
        QVERIFY(!reread.heal.first().maskPng.isEmpty());
        QVERIFY(!masks::decodeRaster(reread.heal.first().maskPng).isNull());
    }

    void removeObjectTakesTheFirstUnderTheClick()
    {
        Rig rig;
        rig.vision.foregroundAnswer = brevo::Result<vision::Instances>::success(sceneObjects());
        QVERIFY(rig.ready());
        QSignalSpy busy(&rig.editor, &EditorController::busyChanged);
        rig.editor.removeObjectAt(0.45, 0.55); // where A and B overlap
        QVERIFY(rig.editor.findingSubject());
        QCOMPARE(busy.count(), 1);
        QCOMPARE(rig.editor.busyText(), QStringLiteral("Finding the subject…"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.editor.healCount(), 1, kWaitMs);
        QCOMPARE(rig.lastLabel(), QStringLiteral("Remove Object"));
        const HealStroke& stroke = rig.strokes().last();
        QCOMPARE(stroke.radius, 0.02);
        QCOMPARE(stroke.points, QList<QPointF>{QPointF(0.45, 0.55)});
        const QImage mask = masks::decodeRaster(stroke.maskPng);
        // Of the two objects under the click the first one, A, is taken alone, so a spot that
        // belongs only to B must stay dark.
        QVERIFY(lit(mask, {0.3, 0.4}) > 128);  // A alone
        QVERIFY(lit(mask, {0.6, 0.65}) < 128); // B alone

        // The subject is kept: a second click asks nobody.
        rig.editor.removeObjectAt(0.6, 0.65);
        // Checked without waiting: with the subject at hand the removal is made within the call
        // itself.
        QCOMPARE(rig.editor.healCount(), 2);
        QCOMPARE(rig.vision.requests.load(), 1);
    }

    void aiStrokeSnapsToWhatItTouches_data()
    {
        QTest::addColumn<bool>("people");
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<QString>("label");
        // The number of points left in the stroke. One that snaps to an outline keeps only its
        // first point beside the mask, while a plain brush stroke keeps both and has no mask.
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("requests");
        QTest::newRow("an object")
            << false << QList<QPointF>{{0.3, 0.4}, {0.35, 0.45}} << "AI Remove" << 1 << 1;
        // The stroke runs down the centre line of the first person, x = 0.15. A person already
        // known is enough, so the subject is not looked for.
        QTest::newRow("a person found before")
            << true << QList<QPointF>{{0.15, 0.4}, {0.15, 0.5}} << "AI Remove" << 1 << 0;
        // Here the subject is looked for, but the stroke touches nothing that was found. It falls
        // back to an ordinary brush removal, label included, and gives no message.
        QTest::newRow("the sky") << false << QList<QPointF>{{0.05, 0.05}, {0.05, 0.15}}
                                 << "Remove Object" << 2 << 1;
    }

    void aiStrokeSnapsToWhatItTouches()
    {
        QFETCH(bool, people);
        QFETCH(QList<QPointF>, points);
        QFETCH(QString, label);
        QFETCH(int, kept);
        QFETCH(int, requests);
        Rig rig;
        rig.vision.foregroundAnswer = brevo::Result<vision::Instances>::success(sceneObjects());
        QVERIFY(rig.ready());
        if (people) rig.editor.setPeopleForTests(threePeople(), scene());
        rig.editor.addSmartHealStroke(pointList(points), 0.03);
        QTRY_COMPARE_WITH_TIMEOUT(rig.editor.healCount(), 1, kWaitMs);
        QCOMPARE(rig.lastLabel(), label);
        const HealStroke& stroke = rig.strokes().last();
        QCOMPARE(stroke.points.size(), kept);
        QCOMPARE(stroke.points.first(), points.first());
        QCOMPARE(stroke.maskPng.isEmpty(), kept > 1);
        QCOMPARE(rig.vision.requests.load(), requests);
        QVERIFY(rig.messages.isEmpty());
    }

    void withoutASubjectTheBrushRemovesAtOnce_data()
    {
        QTest::addColumn<bool>("available");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("during a search") << true << QStringList{};
        QTest::newRow("no subject detection")
            << false << QStringList{"Finding the subject is not available on this system."};
    }

    void withoutASubjectTheBrushRemovesAtOnce()
    {
        QFETCH(bool, available);
        QFETCH(QStringList, messages);
        Rig rig;
        rig.vision.hasSubjects = available;
        rig.vision.foregroundAnswer = brevo::Result<vision::Instances>::success(sceneObjects());
        QVERIFY(rig.ready());
        // Starts a search and leaves it running, so that the stroke below arrives in the middle of
        // it.
        if (available) rig.editor.ensureSubject({}, {});
        rig.editor.addSmartHealStroke(pointList({{0.3, 0.4}, {0.35, 0.45}}), 0.03);
        // No waiting here: the stroke must be in place when the call returns, as a plain removal
        // with both its points.
        QCOMPARE(rig.editor.healCount(), 1);
        QCOMPARE(rig.lastLabel(), QStringLiteral("Remove Object"));
        QCOMPARE(rig.strokes().last().points.size(), 2);
        rig.editor.removeObjectAt(0.3, 0.4);
        QCOMPARE(rig.messages, messages);
        // Lets the search end before counting again, so that a late result cannot add a second
        // stroke unnoticed.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.editor.findingSubject(), kWaitMs);
        QCOMPARE(rig.editor.healCount(), 1);
    }

    void aSwitchDropsTheDetections()
    {
        Rig rig;
        rig.vision.foregroundAnswer = brevo::Result<vision::Instances>::success(sceneObjects());
        rig.vision.peopleAnswer = onePersonSeen();
        QVERIFY(rig.ready());
        rig.editor.addSmartHealStroke(pointList({{0.3, 0.4}, {0.35, 0.45}}), 0.03);
        // Both commands now wait for a detection, one for the subject and one for the people, and
        // have changed nothing yet.
        rig.editor.removePeople({});
        QCOMPARE(rig.editor.peopleState(), QStringLiteral("finding"));

        // Opens another photograph while both are pending. What they find afterwards belongs to
        // the one left behind.
        QVERIFY(rig.ready());
        QCOMPARE(rig.editor.peopleState(), QStringLiteral("idle"));
        // Both requests must have reached the service before the pool is drained; otherwise the
        // checks below could pass simply because no answer had come in.
        QTRY_COMPARE_WITH_TIMEOUT(rig.vision.requests.load(), 2, kWaitMs);
        QThreadPool::globalInstance()->waitForDone();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.editor.findingSubject(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(rig.editor.busyText().isEmpty(), kWaitMs);
        QCOMPARE(rig.editor.peopleState(), QStringLiteral("idle"));
        QCOMPARE(rig.editor.healCount(), 0);
        // The stroke count covers the photograph now open. The stored recipe is looked at as well,
        // so that a late removal is not written behind the editor's back.
        QVERIFY(rig.session->assets().first().recipe.isEmpty());
        QVERIFY(rig.messages.isEmpty());
    }
};

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included
// below, after the class, for the test to link.
BREVO_TEST_MAIN(TestEditorRetouch)
#include "tst_editorretouch.moc"
