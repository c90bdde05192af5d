/*
 * Checks the way from a vision backend's answer to the masks of single persons: preparing the
 * picture, scaling soft masks, finding the subject and the faces, building persons from them and
 * drawing their parts. Many tests put a ready answer into a FakeVision and run the real detection
 * on it; others fill a people::Detection by hand and go straight to people::build or
 * people::drawParts. Results are judged by message texts, fractions of the picture and grey values
 * at chosen pixels. The tests named real use the dlib and OpenCV backend, some of them on
 * photographs, and skip where a photograph or the people model is absent.
 */
#include "fakevision.h"
#include "imagebuffer.h"
#include "people.h"
#include "photofixtures.h"
#include "skips.h"
#include "subject.h"
#include "testsupport.h"
#include "vision.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPainter>
#include <QPainterPath>
#include <QPair>
#include <QPoint>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrentRun>

#include <cmath>

using namespace brevo;
using brevo::test::FakeVision;

namespace
{

// Subject and people detection must both give this sentence for a null picture, word for word.
const QString kNoPicture = QStringLiteral("There is no picture to look at.");
// Comes from people::build. people::detect leaves its message empty when it ran well and saw
// nobody.
const QString kNoPeople = QStringLiteral("No people were found in this photograph.");
using Parts = QList<QPair<int, QString>>;

// The cast to size_t comes before the multiplication, so the product is not worked out in int. The
// values lie row by row, so pixel (x, y) is floats[y * width + x].
vision::SoftMask floatMask(int width, int height, float value)
{
    vision::SoftMask m;
    m.format = vision::SoftMask::Format::Floats;
    m.width = width;
    m.height = height;
    m.floats.assign(static_cast<size_t>(width) * height, value);
    return m;
}

// Truncates the point to a pixel, so (18.9, 30.2) reads (18, 30). Outside the picture, or on a
// null one, pixelColor gives an invalid colour whose red is 0. A check for 0 therefore also passes
// on a missing mask, and needs a check for 255 or for the size beside it.
int at(const QImage& grey, QPointF p)
{
    return grey.pixelColor(static_cast<int>(p.x()), static_cast<int>(p.y())).red();
}

// A grey picture with the ellipses filling the boxes (pixels) white.
QImage ellipses(QSize size, const QList<QRectF>& boxes)
{
    // The boxes become instances numbered from 0, which vision::combined merges into one mask. The
    // masks already have the target size, so a box keeps its pixel coordinates in the returned
    // picture.
    vision::Instances all;
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        all.numbers.append(int(i));
        all.masks[int(i)] = test::ellipseMask(size, boxes[i]);
    }
    return vision::maskPicture(vision::combined(all, all.numbers), size);
}

// The faces as people::detect hands them on, with the fake's landmarks.
QList<people::Face> facesAt(QSize picture, const QList<QRectF>& boxes, bool mouthOpen = false)
{
    // Goes through people::detect instead of filling people::Face directly, so the boxes and
    // landmarks become fractions of the picture by the same code the program uses. The faces come
    // back in the order of the boxes; several tests index both lists alike.
    FakeVision fake;
    vision::PeopleObservation seen;
    for (const QRectF& box : boxes)
        seen.faces.append(test::observedFace(box, mouthOpen));
    fake.peopleAnswer = brevo::Result<vision::PeopleObservation>::success(seen);
    QImage blank(picture, QImage::Format_RGB888);
    blank.fill(Qt::gray);
    return people::detect(blank, fake).faces;
}

// Every pixel of the picture lit (128 or more) lies inside the rectangle.
bool litOnlyInside(const QImage& grey, const QRectF& pixels)
{
    // Measures at pixel centres: pixel 9 counts as 9.5 and lies inside a rectangle that ends at
    // 10. Reading one byte per pixel needs an 8-bit grey picture. A picture with no lit pixel
    // passes, so this alone does not show that a part was drawn.
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            if (grey.constScanLine(y)[x] >= 128 && !pixels.contains(QPointF(x + 0.5, y + 0.5)))
                return false;
    return true;
}

// The plain mean of the lit pixels' centres, without weighing them by brightness: lit pixels (3,
// 0) and (5, 0) give (4.5, 0.5). With nothing lit it returns (-1, -1), which keeps the division
// from running on zero and lies far from the points the callers expect.
QPointF litCentre(const QImage& grey)
{
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            if (grey.constScanLine(y)[x] >= 128) {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
    return n > 0 ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
}

// Converts both pictures to one byte per pixel, because the loop reads and writes bytes. The loop
// runs over the size of a, so b has to be at least as large.
QImage pixelMax(const QImage& a, const QImage& b)
{
    QImage out = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage other = b.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.scanLine(y)[x] = std::max(out.scanLine(y)[x], other.constScanLine(y)[x]);
    return out;
}

// Compares numbers and pictures exactly, without a tolerance, because repeated runs on the same
// picture have to agree to the last bit. The count is compared first, since the loop indexes both
// lists up to the length of a.
bool sameDetection(const people::Detection& a, const people::Detection& b)
{
    if (a.faces.size() != b.faces.size() || a.message != b.message) return false;
    for (qsizetype i = 0; i < a.faces.size(); ++i) {
        const people::Face &fa = a.faces[i], &fb = b.faces[i];
        if (fa.box != fb.box || fa.outerLips != fb.outerLips || fa.leftEye != fb.leftEye ||
            fa.leftPupil != fb.leftPupil || fa.confidence != fb.confidence)
            return false;
    }
    return a.segmentation == b.segmentation && a.foreground == b.foreground &&
           a.instances == b.instances;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table, and the
// slot of the same name without that ending runs once for each row of it. The column names and
// types there must match the QFETCH lines. Helpers such as photo stay out of the slots section, or
// they would be taken for tests.
class TestPeople : public QObject
{
    Q_OBJECT

  private slots:
    void preparedTransparencyAsLoaded_data();
    void preparedTransparencyAsLoaded();
    void maskPicture_data();
    void maskPicture();
    void maskPictureScaledToExactSize();

    void subjectFailures_data();
    void subjectFailures();
    void subjectInstances_data();
    void subjectInstances();

    void peopleFailures_data();
    void peopleFailures();
    void peopleCoordinates();
    void peoplePupils_data();
    void peoplePupils();
    void peopleMasks();

    void buildWithoutMasks();
    void buildFindsNoPeople_data();
    void buildFindsNoPeople();
    void buildOrdersLeftToRight();
    void buildOwnersOrGeometry_data();
    void buildOwnersOrGeometry();
    void buildSharesLitPixels();
    void compose_data();
    void compose();
    void partsOf();
    void faceThumbnail_data();
    void faceThumbnail();

    void drawPartsWithoutLandmarks();
    void drawPartsOutline_data();
    void drawPartsOutline();
    void drawPartsOneBrow();
    void drawPartsEyes();
    void drawPartsMouth_data();
    void drawPartsMouth();

    void realPortrait();
    void realWithoutPeople();
    void realSubject();
    void realConcurrent();
    void realNullAndFlatPictures();
    void realMissingModel();

  private:
    static QImage photo(const QString& name);
};

// Gives a null picture both when the photograph is not there and when it cannot be read, so one
// isNull check in the caller covers both.
QImage TestPeople::photo(const QString& name)
{
    const QString path = test::cameraPhoto(name);
    return path.isEmpty() ? QImage() : QImage(path);
}

void TestPeople::preparedTransparencyAsLoaded_data()
{
    // The same four pixels are tried in three layouts. Premultiplying wipes the colour of a fully
    // transparent pixel while the straight layout keeps its red, yet both have to come out white.
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("straight") << QImage::Format_ARGB32;
    QTest::newRow("premultiplied") << QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("16-bit") << QImage::Format_RGBA64;
}

void TestPeople::preparedTransparencyAsLoaded()
{
    // Detection sees transparent parts as the photograph is developed: over white.
    QFETCH(QImage::Format, format);
    // The alphas are 0, 255, 128 and 64: one hidden pixel, one opaque and two mixed with the
    // background.
    QImage straight(4, 1, QImage::Format_ARGB32);
    straight.setPixel(0, 0, qRgba(255, 0, 0, 0)); // a colour nobody sees
    straight.setPixel(1, 0, qRgba(0, 0, 255, 255));
    straight.setPixel(2, 0, qRgba(0, 0, 0, 128));
    straight.setPixel(3, 0, qRgba(200, 40, 90, 64));
    const QImage picture = straight.convertToFormat(format);
    const QImage prepared = vision::preparePicture(picture);
    QCOMPARE(prepared.format(), QImage::Format_RGB888);
    QCOMPARE(prepared.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(prepared.pixel(1, 0), qRgb(0, 0, 255));
    // The second route to the same pixels. If the two differed in background, detection would see
    // other colours than the developed photograph shows.
    const QImage developed = ImageBuffer::fromImage(picture).toImage(false);
    // One step per channel is allowed, which leaves room for rounding but not for a different
    // background.
    for (int x = 0; x < 4; ++x) {
        const QRgb a = prepared.pixel(x, 0), b = developed.pixel(x, 0);
        QVERIFY2(std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
                     std::abs(qBlue(a) - qBlue(b)) <= 1,
                 qPrintable(QStringLiteral("%1: %2 against %3")
                                .arg(x)
                                .arg(a, 0, 16)
                                .arg(b, 0, 16)));
    }
}

void TestPeople::maskPicture_data()
{
    QTest::addColumn<vision::SoftMask>("mask");
    QTest::addColumn<int>("grey");

    // The format is left unset here, so this row holds only as long as bytes are the default
    // format of a SoftMask.
    vision::SoftMask bytes;
    bytes.width = 1;
    bytes.height = 1;
    bytes.bytes = {77};
    vision::SoftMask unsupported = floatMask(1, 1, 1);
    unsupported.format = vision::SoftMask::Format::Unsupported;
    // Claims 2 by 2 values but holds three. Such a mask has to come out black, not be read past
    // its end.
    vision::SoftMask short_ = floatMask(2, 2, 1);
    short_.floats.pop_back();

    // Floats are limited to 0 to 1 and then scaled with rounding: 1.2 gives 255, -0.1 gives 0, and
    // 0.5 gives 127.5, which becomes 128. NaN has to become 0. Bytes pass through unchanged.
    QTest::newRow("float above 1") << floatMask(1, 1, 1.2f) << 255;
    QTest::newRow("float below 0") << floatMask(1, 1, -0.1f) << 0;
    QTest::newRow("float half") << floatMask(1, 1, 0.5f) << 128;
    QTest::newRow("float NaN") << floatMask(1, 1, std::nanf("")) << 0;
    QTest::newRow("bytes") << bytes << 77;
    QTest::newRow("unsupported format") << unsupported << 0;
    QTest::newRow("values short of the size") << short_ << 0;
}

void TestPeople::maskPicture()
{
    QFETCH(vision::SoftMask, mask);
    QFETCH(int, grey);
    // The target is not square, so swapped width and height would show. Masks that cannot be used
    // still have to give a picture of this size, filled with 0, not a null one.
    const QImage picture = vision::maskPicture(mask, QSize(5, 3));
    QCOMPARE(picture.size(), QSize(5, 3));
    QCOMPARE(picture.format(), QImage::Format_Grayscale8);
    // Read line by line, because QImage pads its lines to a multiple of four bytes: 5 pixels take
    // 8 bytes.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            QCOMPARE(int(picture.constScanLine(y)[x]), grey);
}

void TestPeople::maskPictureScaledToExactSize()
{
    // The two left columns of the four are 1 and the two right ones 0; the loop sets indices 0 and
    // 1 in the first row, 4 and 5 in the second.
    vision::SoftMask mask = floatMask(4, 2, 0);
    for (int y = 0; y < 2; ++y)
        mask.floats[static_cast<size_t>(y) * 4] = mask.floats[static_cast<size_t>(y) * 4 + 1] = 1;
    // Scales by 2.25 across and 8.5 down, so the size must be met exactly although neither factor
    // is whole. The pixels checked lie at the far left and right, away from the blended middle.
    const QImage picture = vision::maskPicture(mask, QSize(9, 17));
    QCOMPARE(picture.size(), QSize(9, 17));
    QCOMPARE(picture.format(), QImage::Format_Grayscale8);
    QCOMPARE(at(picture, {0, 8}), 255);
    QCOMPARE(at(picture, {8, 8}), 0);
}

void TestPeople::subjectFailures_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    // How often the backend is asked. A null picture and a missing backend have to be answered
    // before any request is made, hence 0.
    QTest::addColumn<int>("requests");

    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QTest::newRow("null picture") << QImage() << true << false << QString() << kNoPicture << 0;
    QTest::newRow("unavailable") << picture << false << false << QString()
                                 << QStringLiteral(
                                        "Finding the subject is not available on this system.")
                                 << 0;
    // A text from the backend reaches the user as it is. With an empty text, as in the next row, a
    // general sentence takes its place, so a failure is not left without a message.
    QTest::newRow("failure with a text")
        << picture << true << true << QStringLiteral("Out of memory.")
        << QStringLiteral("Out of memory.") << 1;
    QTest::newRow("failure without a text")
        << picture << true << true << QString() << QStringLiteral("The subject could not be found.")
        << 1;
    // The fake keeps its default answer here: the request succeeds but brings no instance. For the
    // subject that is reported with a message, while people detection leaves the message empty in
    // the same case.
    QTest::newRow("no instance") << picture << true << false << QString()
                                 << QStringLiteral("No clear subject was found in this photograph.")
                                 << 1;
}

void TestPeople::subjectFailures()
{
    QFETCH(QImage, picture);
    QFETCH(bool, available);
    QFETCH(bool, fails);
    QFETCH(QString, failure);
    QFETCH(QString, message);
    QFETCH(int, requests);

    FakeVision fake;
    fake.hasSubjects = available;
    if (fails) fake.foregroundAnswer = brevo::Result<vision::Instances>::failure(failure);
    // Availability belongs to the backend and does not depend on the picture: the row with the
    // null picture still expects true.
    QCOMPARE(subject::available(fake), available);
    const subject::Result result = subject::detect(picture, fake);
    QCOMPARE(result.message, message);
    // On failure both results stay empty, so a caller cannot take a half-filled answer for a
    // subject.
    QVERIFY(result.mask.isNull());
    QVERIFY(result.instances.isEmpty());
    QCOMPARE(fake.requests.load(), requests);
}

void TestPeople::subjectInstances_data()
{
    // Layouts the backend is not meant to see: palette, grey, 16 bits per channel and alpha. The
    // check on lastFormat below expects RGB888 for each of them.
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("indexed") << QImage::Format_Indexed8;
    QTest::newRow("grey") << QImage::Format_Grayscale8;
    QTest::newRow("16-bit") << QImage::Format_RGBA64;
    QTest::newRow("alpha") << QImage::Format_ARGB32;
}

void TestPeople::subjectInstances()
{
    QFETCH(QImage::Format, format);
    QImage picture(80, 60, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture = picture.convertToFormat(format);

    // Number 1 left at half resolution, number 3 right as floats, number 2 without a mask;
    // the numbers arrive out of order.
    vision::Instances objects;
    // Number 2 is listed but has no entry in masks, and has to be passed over without leaving an
    // empty instance behind.
    objects.numbers = {3, 2, 1};
    objects.masks[1] = test::ellipseMask(QSize(40, 30), QRectF(2, 5, 14, 20));
    objects.masks[3] = test::ellipseMaskFloats(QSize(40, 30), QRectF(24, 5, 14, 20));
    FakeVision fake;
    fake.foregroundAnswer = brevo::Result<vision::Instances>::success(objects);

    const subject::Result result = subject::detect(picture, fake);
    QCOMPARE(result.message, QString());
    // The picture has to reach the backend at full size; only the masks that come back are
    // smaller.
    QCOMPARE(fake.lastSize, picture.size());
    QVERIFY(fake.lastFormat == QImage::Format_RGB888);
    QCOMPARE(result.mask.size(), picture.size());
    QCOMPARE(result.mask.format(), QImage::Format_Grayscale8);
    // Centres of the ellipses after doubling from 40 by 30 to 80 by 60. The left box (2, 5, 14,
    // 20) becomes (4, 10, 28, 40) with its centre at (18, 30); the right one has its centre at
    // (62, 30).
    const QPointF left(18, 30), right(62, 30), between(40, 30);
    QCOMPARE(at(result.mask, left), 255);
    QCOMPARE(at(result.mask, right), 255);
    QCOMPARE(at(result.mask, between), 0);
    // Three numbers arrived but one had no mask, so two instances remain. They are sorted by
    // number: the left ellipse, number 1, comes first although it was listed last.
    QCOMPARE(result.instances.size(), 2);
    QCOMPARE(at(result.instances[0], left), 255);
    QCOMPARE(at(result.instances[0], right), 0);
    QCOMPARE(at(result.instances[1], right), 255);
    QCOMPARE(result.instances[1].size(), picture.size());
}

void TestPeople::peopleFailures_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");

    QImage picture(40, 30, QImage::Format_RGB888);
    picture.fill(Qt::white);
    QTest::newRow("null picture") << QImage() << true << false << QString() << kNoPicture;
    QTest::newRow("unavailable") << picture << false << false << QString()
                                 << QStringLiteral(
                                        "Finding people is not available on this system.");
    QTest::newRow("failure with a text")
        << picture << true << true << QStringLiteral("Busy.") << QStringLiteral("Busy.");
    QTest::newRow("failure without a text")
        << picture << true << true << QString() << QStringLiteral("The people could not be found.");
    // Seeing nobody is a valid answer of detection, so the message stays empty. people::build
    // turns it into a sentence for the user.
    QTest::newRow("nobody there") << picture << true << false << QString() << QString();
}

void TestPeople::peopleFailures()
{
    QFETCH(QImage, picture);
    QFETCH(bool, available);
    QFETCH(bool, fails);
    QFETCH(QString, failure);
    QFETCH(QString, message);

    FakeVision fake;
    fake.hasPeople = available;
    if (fails) fake.peopleAnswer = brevo::Result<vision::PeopleObservation>::failure(failure);
    QCOMPARE(people::available(fake), available);
    const people::Detection d = people::detect(picture, fake);
    QCOMPARE(d.message, message);
    QVERIFY(d.faces.isEmpty());
    QVERIFY(d.segmentation.isNull());
    QVERIFY(d.foreground.isNull());
    QVERIFY(d.instances.isEmpty());
    // The backend is asked once, or not at all when the picture is null or people detection is
    // unavailable.
    QCOMPARE(fake.requests.load(), picture.isNull() || !available ? 0 : 1);
}

void TestPeople::peopleCoordinates()
{
    // The box and the landmarks are given in pixels of the picture, and detection has to turn both
    // into fractions of its width and height.
    vision::FaceObservation seen;
    seen.box = QRectF(100, 40, 80, 60);
    seen.confidence = 0.7;
    seen.hasLandmarks = true;
    seen.leftEye = {QPointF(100, 50), QPointF(200, 150)};
    seen.innerLips = {QPointF(0, 200)};
    vision::FaceObservation bare;
    bare.box = QRectF(300, 20, 40, 40);
    bare.confidence = 0.5;
    bare.leftEye = {QPointF(1, 1)}; // without landmarks, points are not taken
    vision::PeopleObservation observed;
    observed.faces = {seen, bare};
    FakeVision fake;
    fake.peopleAnswer = brevo::Result<vision::PeopleObservation>::success(observed);

    QImage picture(400, 200, QImage::Format_RGB888);
    picture.fill(Qt::white);
    const people::Detection d = people::detect(picture, fake);
    QCOMPARE(d.faces.size(), 2);
    // With a picture of 400 by 200 pixels: 100 / 400 = 0.25, 40 / 200 = 0.2, 80 / 400 = 0.2 and 60
    // / 200 = 0.3.
    QCOMPARE(d.faces[0].box, QRectF(0.25, 0.2, 0.2, 0.3));
    QCOMPARE(d.faces[0].confidence, 0.7);
    // Landmarks are divided by the size of the picture, not of the face's box: (200, 150) becomes
    // (0.5, 0.75), though it lies outside this box. A point on the bottom edge, as in the lips
    // below, becomes exactly 1.
    QCOMPARE(d.faces[0].leftEye, (QList<QPointF>{QPointF(0.25, 0.25), QPointF(0.5, 0.75)}));
    QCOMPARE(d.faces[0].innerLips, QList<QPointF>{QPointF(0, 1)});
    QCOMPARE(d.faces[1].box, QRectF(0.75, 0.1, 0.1, 0.2));
    QCOMPARE(d.faces[1].confidence, 0.5);
    QVERIFY(d.faces[1].leftEye.isEmpty());
    QVERIFY(d.faces[1].faceContour.isEmpty());
    QVERIFY(!d.faces[1].hasPupils);
}

void TestPeople::peoplePupils_data()
{
    // Pupils count only as a pair. When one is missing, hasPupils is false and the one that was
    // seen is dropped too.
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("right");
    QTest::newRow("both") << true << true;
    QTest::newRow("left only") << true << false;
    QTest::newRow("right only") << false << true;
    QTest::newRow("none") << false << false;
}

void TestPeople::peoplePupils()
{
    QFETCH(bool, left);
    QFETCH(bool, right);
    vision::FaceObservation seen = test::observedFace(QRectF(20, 20, 100, 100));
    // The second point is a decoy: the pupil has to come from the first one, (40, 50), which is
    // (0.2, 0.5) in a picture of 200 by 100.
    seen.leftPupil = left ? QList<QPointF>{QPointF(40, 50), QPointF(1, 1)} : QList<QPointF>{};
    seen.rightPupil = right ? QList<QPointF>{QPointF(80, 60)} : QList<QPointF>{};
    vision::PeopleObservation observed;
    observed.faces = {seen};
    FakeVision fake;
    fake.peopleAnswer = brevo::Result<vision::PeopleObservation>::success(observed);
    QImage picture(200, 100, QImage::Format_RGB888);
    picture.fill(Qt::white);

    // value(0) gives a default face when the list is empty, where an index would assert.
    const people::Face face = people::detect(picture, fake).faces.value(0);
    QCOMPARE(face.hasPupils, left && right);
    QCOMPARE(face.leftPupil, left && right ? QPointF(0.2, 0.5) : QPointF());
    QCOMPARE(face.rightPupil, left && right ? QPointF(0.4, 0.6) : QPointF());
}

void TestPeople::peopleMasks()
{
    // Half the size of the picture, so positions double: the ellipse in (0, 0, 25, 40) has its
    // centre at (12.5, 20) and is probed at (25, 40).
    const QSize small(50, 40);
    vision::PeopleObservation observed;
    observed.faces = {test::observedFace(QRectF(10, 10, 20, 20))};
    observed.segmentation = test::ellipseMask(small, QRectF(0, 0, 25, 40));
    // Listed in reverse. The instances are expected by ascending number, so person 1 on the left
    // comes first.
    observed.persons.numbers = {2, 1};
    observed.persons.masks[1] = test::ellipseMask(small, QRectF(0, 0, 25, 40));
    observed.persons.masks[2] = test::ellipseMaskFloats(small, QRectF(25, 0, 25, 40));
    // Unlike the persons, the foreground objects are merged into one picture, so both corners are
    // lit in it and the middle stays dark.
    observed.foreground.numbers = {1, 2};
    observed.foreground.masks[1] = test::ellipseMask(small, QRectF(0, 0, 10, 10));
    observed.foreground.masks[2] = test::ellipseMask(small, QRectF(40, 30, 10, 10));
    FakeVision fake;
    fake.peopleAnswer = brevo::Result<vision::PeopleObservation>::success(observed);
    QImage picture(100, 80, QImage::Format_RGB888);
    picture.fill(Qt::white);

    const people::Detection d = people::detect(picture, fake);
    QCOMPARE(d.segmentation.size(), picture.size());
    QCOMPARE(at(d.segmentation, {25, 40}), 255);
    QCOMPARE(at(d.segmentation, {75, 40}), 0);
    QCOMPARE(d.instances.size(), 2);
    QCOMPARE(at(d.instances[0], {25, 40}), 255);
    QCOMPARE(at(d.instances[1], {75, 40}), 255);
    QCOMPARE(at(d.instances[1], {25, 40}), 0);
    QCOMPARE(d.foreground.size(), picture.size());
    QCOMPARE(at(d.foreground, {10, 10}), 255);
    QCOMPARE(at(d.foreground, {90, 70}), 255);
    QCOMPARE(at(d.foreground, {50, 40}), 0);
}

void TestPeople::buildWithoutMasks()
{
    const QSize size(400, 300);
    // Neither a segmentation nor instances are set, so the persons rest on the faces alone. The
    // result then has no union mask and the persons have no "person" part.
    people::Detection d;
    d.faces = facesAt(size, {QRectF(200, 50, 60, 60), QRectF(20, 50, 60, 60),
                             QRectF(300, 50, 60, 9), QRectF(100, 50, 60, 60)});
    // Pins the limits for a face: a confidence of 0.39 is dropped and 0.4 kept, and the third face
    // falls out for being 9 pixels high.
    d.faces[1].confidence = 0.39;
    d.faces[3].confidence = 0.4;

    const people::Result r = people::build(d, size);
    QCOMPARE(r.message, QString());
    QCOMPARE(r.size, size);
    QVERIFY(r.mask.isNull());
    QCOMPARE(r.people.size(), 2);
    // Of the two faces left, the one at x = 100 comes before the one at x = 200, whatever their
    // order in the detection.
    QCOMPARE(r.people[0].box, d.faces[3].box);
    QCOMPARE(r.people[1].box, d.faces[0].box);
    // "teeth" is absent because the mouth is closed, "person" because there are no masks.
    QCOMPARE(r.partsOf(0), (QStringList{"facialSkin", "eyebrows", "eyeWhites", "iris", "lips"}));
}

void TestPeople::buildFindsNoPeople_data()
{
    QTest::addColumn<people::Detection>("detection");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("message");

    const QSize size(200, 200);
    const QList<people::Face> faces = facesAt(size, {QRectF(70, 40, 60, 60)});
    people::Detection plain;
    plain.faces = faces;
    people::Detection told = plain;
    told.message = QStringLiteral("Busy.");
    people::Detection doubtful = plain;
    doubtful.faces[0].confidence = 0.39;
    people::Detection doubtfulTold = doubtful;
    doubtfulTold.message = QStringLiteral("Busy.");
    people::Detection wall = plain;
    // Lit only at the bottom left, while the face spans (70, 40) to (130, 100). A face that the
    // segmentation does not support, such as one in a poster, is not taken for a person.
    wall.segmentation = ellipses(size, {QRectF(0, 150, 40, 40)});
    people::Detection nobody;
    nobody.segmentation = ellipses(size, {QRectF(0, 0, 200, 200)});

    // A negative size asks build to take the size from the masks. This detection has none, so
    // there is no size to work with.
    QTest::newRow("size unknown") << plain << QSize(-1, -1) << kNoPeople;
    // One negative side is enough to make the size unknown. Here the message of the detection is
    // handed on in place of the general sentence.
    QTest::newRow("size unknown, told why") << told << QSize(-1, 5) << QStringLiteral("Busy.");
    QTest::newRow("no face") << nobody << QSize(-1, -1) << kNoPeople;
    QTest::newRow("confidence 0.39") << doubtful << size << kNoPeople;
    // With the size known the faces were judged and found wanting, so the general sentence is used
    // even though the detection brought a message of its own.
    QTest::newRow("confidence 0.39, told why") << doubtfulTold << size << kNoPeople;
    // The box is 60 / 200 = 0.3 of the height, which makes 9 pixels in a picture 30 high. The
    // height limit is thus applied in pixels of the requested size.
    QTest::newRow("9 pixels high") << plain << QSize(200, 30) << kNoPeople;
    QTest::newRow("in front of a wall") << wall << QSize(-1, -1) << kNoPeople;
}

void TestPeople::buildFindsNoPeople()
{
    QFETCH(people::Detection, detection);
    QFETCH(QSize, size);
    QFETCH(QString, message);
    const people::Result r = people::build(detection, size);
    QCOMPARE(r.message, message);
    QVERIFY(r.people.isEmpty());
    QVERIFY(r.mask.isNull());
}

void TestPeople::buildOrdersLeftToRight()
{
    const QSize size(400, 300);
    // The right face is handed over first below, so the order of the result cannot come from the
    // order of the input.
    const QRectF left(60, 40, 50, 50), right(280, 40, 50, 50);
    people::Detection d;
    d.faces = facesAt(size, {right, left});
    // The bodies below the faces, at a third of the size.
    d.segmentation = ellipses(size / 3, {QRectF(15, 10, 30, 90), QRectF(88, 10, 30, 90)});

    const people::Result r = people::build(d, QSize(-1, -1));
    // Without a requested size the result takes that of the segmentation, 133 by 100, and not the
    // 400 by 300 the faces were seen in. The boxes are fractions and fit both.
    QCOMPARE(r.size, d.segmentation.size());
    QCOMPARE(r.people.size(), 2);
    QCOMPARE(r.people[0].box, d.faces[1].box);
    QCOMPARE(r.partsOf(0).first(), QStringLiteral("person"));
    const QImage leftPerson = r.people[0].parts.value("person");
    QCOMPARE(leftPerson.size(), r.size);
    // The ellipses have their centres near x = 30 and x = 103 in the small picture. Each person
    // has to own the body below their own face, while the union mask holds both.
    QCOMPARE(at(leftPerson, {30, 50}), 255);
    QCOMPARE(at(leftPerson, {103, 50}), 0);
    QCOMPARE(at(r.people[1].parts.value("person"), {103, 50}), 255);
    QCOMPARE(at(r.mask, {30, 50}), 255);
    QCOMPARE(at(r.mask, {103, 50}), 255);
}

void TestPeople::buildOwnersOrGeometry_data()
{
    QTest::addColumn<int>("faces");
    QTest::addColumn<bool>("ownedByA");
    // A few persons are told apart by their instance masks; in the crowded row the position
    // relative to the heads decides. The same patch therefore changes its owner between the two
    // rows.
    QTest::newRow("two faces: the instance decides") << 2 << true;
    QTest::newRow("five faces: head rectangles decide") << 5 << false;
}

void TestPeople::buildOwnersOrGeometry()
{
    QFETCH(int, faces);
    QFETCH(bool, ownedByA);
    const QSize size(600, 300);
    const QRectF a(100, 100, 40, 40), b(180, 100, 40, 40);
    // A patch in b's head rectangle, above its box, lit only in a's instance.
    const QRectF patch(192, 76, 16, 16);
    // The right face b goes first, so after sorting person 0 is a, which is face 1 of the
    // detection.
    QList<QRectF> boxes{b, a};
    // Further faces start at x = 300 and stand 90 pixels apart, the last of five at 480 to 520,
    // clear of the patch and inside the width of 600.
    for (int i = 2; i < faces; ++i)
        boxes.append(QRectF(300 + 90 * (i - 2), 100, 40, 40));

    people::Detection d;
    d.faces = facesAt(size, boxes);
    QImage instanceA = ellipses(size, {a.adjusted(-5, -5, 5, 5)});
    QPainter(&instanceA).fillRect(patch, Qt::white);
    d.instances = {instanceA, ellipses(size, {b.adjusted(-5, -5, 5, 5)})};
    QList<QRectF> others;
    for (int i = 2; i < faces; ++i)
        others.append(boxes[i].adjusted(-5, -5, 5, 5));
    // The segmentation covers just the extra faces. The patch is lit in a's instance alone, so
    // finding it in the union mask shows that instances add to that mask.
    if (!others.isEmpty()) d.segmentation = ellipses(size, others);

    const people::Result r = people::build(d, size);
    QCOMPARE(r.people.size(), faces);
    QCOMPARE(r.people[0].box, d.faces[1].box);
    // The middle of the patch, (200, 84), has lit neighbours on all sides and stays at 255. The
    // last check reads the patch's edge: columns 191, 192 and 193 hold 0, 255 and 255, and their
    // mean is 170.
    const QPointF inPatch = patch.center();
    QCOMPARE(at(r.mask, inPatch), 255);
    QCOMPARE(at(r.people[0].parts.value("person"), inPatch), ownedByA ? 255 : 0);
    QCOMPARE(at(r.people[1].parts.value("person"), inPatch), ownedByA ? 0 : 255);
    // The patch's left column is averaged with the unlit column beside it.
    QCOMPARE(at(r.people[ownedByA ? 0 : 1].parts.value("person"), {192, 84}), 170);
}

void TestPeople::buildSharesLitPixels()
{
    const QSize size(300, 400);
    const QList<QRectF> boxes{QRectF(40, 40, 40, 40), QRectF(130, 40, 40, 40),
                              QRectF(220, 40, 40, 40)};
    people::Detection d;
    d.faces = facesAt(size, boxes);
    // An uneven segmentation with unlit holes over the faces, and scattered
    // lit pixels below them.
    QImage seg(size, QImage::Format_Grayscale8);
    // A fixed pattern, so a failure repeats at the same pixel. In the upper 200 rows (0, 0) is a
    // hole and (1, 0) gets 128 + 7 = 135. Below, a pixel gets 200 where the remainder by 97 is
    // under 8, as at (0, 200), where it is 5.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            seg.scanLine(y)[x] = static_cast<uchar>(
                y < 200 ? ((x * 7 + y * 13) % 11 == 0 ? 0 : 128 + (x * 7 + y * 13) % 128)
                        : ((x * 31 + y * 17) % 97 < 8 ? 200 : 0));
    const QImage stray = ellipses(size, {QRectF(0, 0, 3, 3)}); // an instance with no face
    d.segmentation = seg;
    d.foreground = ellipses(size, {QRectF(100, 100, 100, 250)});
    // Three faces but two instances, one of them matching no face, so instances and faces cannot
    // be paired by position or count.
    d.instances = {ellipses(size, {boxes[0].adjusted(-10, -10, 10, 60)}), stray};

    const people::Result r = people::build(d, size);
    QCOMPARE(r.people.size(), 3);
    // The rule under test: a person's mask is nowhere brighter than the union mask. Smoothing at
    // the borders between persons must not spill into holes or unlit ground.
    for (const people::Person& person : r.people) {
        const QImage mask = person.parts.value("person");
        QCOMPARE(mask.size(), size);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                QVERIFY2(mask.constScanLine(y)[x] <= r.mask.constScanLine(y)[x],
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }

    // A lit pixel in no head rectangle and more than three body radii away.
    people::Detection lone;
    // The face is 20 pixels wide and the second patch begins 860 pixels to its right.
    lone.faces = facesAt(QSize(1000, 1000), {QRectF(20, 20, 20, 20)});
    lone.segmentation =
        ellipses(QSize(1000, 1000), {QRectF(10, 10, 40, 40), QRectF(900, 20, 60, 60)});
    const people::Result spread = people::build(lone, QSize(-1, -1));
    QCOMPARE(spread.people.size(), 1);
    // The far patch stays in the union mask but is given to nobody, so the persons' masks together
    // may cover less than the union.
    QCOMPARE(at(spread.mask, {930, 50}), 255);
    QCOMPARE(at(spread.people[0].parts.value("person"), {930, 50}), 0);
    QCOMPARE(at(spread.people[0].parts.value("person"), {30, 30}), 255);
}

void TestPeople::compose_data()
{
    QTest::addColumn<QList<int>>("persons");
    QTest::addColumn<QStringList>("keys");
    // Expected: the larger of these parts (person, key); person −1 is the union mask.
    QTest::addColumn<Parts>("parts");

    // An empty list of persons means everyone. For "person" the expected picture is the union mask
    // itself, which may hold pixels that belong to no single person.
    QTest::newRow("everyone") << QList<int>{} << QStringList{"person"} << Parts{{-1, "person"}};
    QTest::newRow("lips and teeth of person 1")
        << QList<int>{1} << QStringList{"lips", "teeth"} << Parts{{1, "lips"}, {1, "teeth"}};
    // A part the person does not have is passed over and does not empty the result.
    QTest::newRow("closed mouth has no teeth")
        << QList<int>{0} << QStringList{"teeth", "lips"} << Parts{{0, "lips"}};
    QTest::newRow("iris of two persons")
        << QList<int>{2, 0} << QStringList{"iris"} << Parts{{0, "iris"}, {2, "iris"}};
    // With no valid person left the result is a null picture, not a black one.
    QTest::newRow("person out of range") << QList<int>{7} << QStringList{"iris"} << Parts{};
    // Keys are matched by exact case, so "Person" is unknown. Once the unknown keys are gone
    // nothing is left to draw, although an empty list of persons stands for everyone.
    QTest::newRow("no part key left") << QList<int>{} << QStringList{"nose", "Person"} << Parts{};
    QTest::newRow("other keys ignored")
        << QList<int>{1} << QStringList{"nose", "eyebrows"} << Parts{{1, "eyebrows"}};
}

void TestPeople::compose()
{
    QFETCH(QList<int>, persons);
    QFETCH(QStringList, keys);
    QFETCH(Parts, parts);

    const QSize size(600, 300);
    const QList<QRectF> boxes{QRectF(60, 40, 60, 60), QRectF(260, 40, 60, 60),
                              QRectF(460, 40, 60, 60)};
    people::Detection d;
    d.faces = facesAt(size, boxes);
    // Person 1 alone gets an open mouth, so "teeth" exists for one person and is missing for the
    // others. The box stays the same, which keeps the order from left to right.
    d.faces[1] = facesAt(size, {boxes[1]}, true).first();
    d.segmentation = ellipses(
        size, {QRectF(40, 20, 100, 280), QRectF(240, 20, 100, 280), QRectF(440, 20, 100, 280)});
    const people::Result r = people::build(d, size);
    QCOMPARE(r.people.size(), 3);

    const QImage composed = people::compose(r, persons, keys);
    if (parts.isEmpty()) {
        QVERIFY(composed.isNull());
        return;
    }
    QImage expected(size, QImage::Format_Grayscale8);
    // Starts black and takes the brighter value part by part. The persons can be indexed like the
    // boxes because those were listed from left to right.
    expected.fill(0);
    for (const auto& [person, key] : parts)
        expected = pixelMax(expected, person < 0 ? r.mask : r.people[person].parts.value(key));
    QCOMPARE(composed.format(), QImage::Format_Grayscale8);
    QVERIFY(composed == expected);
    // A default Result has no people, so whatever is asked for, the answer is a null picture.
    QVERIFY(people::compose(people::Result(), persons, keys).isNull());
}

void TestPeople::partsOf()
{
    const QSize size(200, 200);
    people::Detection d;
    // An open mouth and a segmentation together bring out the complete set of parts, so partsOf
    // has to equal partKeys, in the same order.
    d.faces = facesAt(size, {QRectF(70, 40, 60, 60)}, true);
    d.segmentation = ellipses(size, {QRectF(50, 20, 100, 180)});
    const people::Result r = people::build(d, size);
    QCOMPARE(r.partsOf(0), people::partKeys());
    // An index outside the list, on either side, gives an empty list where a plain lookup would
    // fail.
    QVERIFY(r.partsOf(-1).isEmpty());
    QVERIFY(r.partsOf(1).isEmpty());
    QCOMPARE(people::partKeys(), (QStringList{"person", "facialSkin", "eyebrows", "eyeWhites",
                                              "iris", "lips", "teeth"}));
    QVERIFY(people::isPartKey("teeth"));
    QVERIFY(!people::isPartKey("Teeth"));
}

void TestPeople::faceThumbnail_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<bool>("drawn");

    QImage picture(200, 100, QImage::Format_RGB32);
    // One flat colour: wherever the thumbnail shows something other than the picture, its green
    // value differs from 200.
    picture.fill(QColor(10, 200, 30));
    QTest::newRow("inside") << picture << QRectF(0.4, 0.3, 0.1, 0.2) << true;
    // Here and in the next row a square centred on the face with some margin would reach past the
    // picture, and has to be moved or cut to stay inside.
    QTest::newRow("touching the left edge") << picture << QRectF(0.0, 0.3, 0.1, 0.3) << true;
    QTest::newRow("in a corner") << picture << QRectF(0.9, 0.8, 0.1, 0.2) << true;
    QTest::newRow("null picture") << QImage() << QRectF(0.4, 0.3, 0.1, 0.2) << false;
    QTest::newRow("empty box") << picture << QRectF(0.4, 0.3, 0, 0.2) << false;
    // Only x is not a number while width and height are valid, so a check for an empty box would
    // not catch it.
    QTest::newRow("not a number") << picture << QRectF(std::nan(""), 0.3, 0.1, 0.2) << false;
}

void TestPeople::faceThumbnail()
{
    QFETCH(QImage, picture);
    QFETCH(QRectF, box);
    QFETCH(bool, drawn);
    const int n = 48;
    const QImage thumb = people::faceThumbnail(picture, box, n);
    // The size and the alpha channel are promised even when nothing can be drawn; the thumbnail is
    // then transparent throughout.
    QCOMPARE(thumb.size(), QSize(n, n));
    QVERIFY(thumb.hasAlphaChannel());
    for (QPoint corner : {QPoint(0, 0), QPoint(n - 1, 0), QPoint(0, n - 1), QPoint(n - 1, n - 1)})
        QCOMPARE(thumb.pixelColor(corner).alpha(), 0);
    // Inside the circle the photograph shows through everywhere: the square was
    // cut inside the picture.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Distance of the pixel's centre from the middle of the thumbnail. Pixels beyond 24 -
            // 2 = 22 are passed over, because the smoothed rim of the circle is neither opaque nor
            // clear.
            const double dx = x + 0.5 - n / 2.0, dy = y + 0.5 - n / 2.0;
            if (dx * dx + dy * dy > (n / 2.0 - 2) * (n / 2.0 - 2)) continue;
            const QColor c = thumb.pixelColor(x, y);
            QCOMPARE(c.alpha(), drawn ? 255 : 0);
            if (drawn) QCOMPARE(c.green(), 200);
        }
}

void TestPeople::drawPartsWithoutLandmarks()
{
    people::Face face;
    // In a picture of 200 by 100 this is (50, 25) to (150, 75), so the ellipse has its middle at
    // (100, 50) and radii of 50 and 25. At the pixel (53, 28) the squared distances add up to
    // about 1.6, which is outside.
    face.box = QRectF(0.25, 0.25, 0.5, 0.5);
    QMap<QString, QImage> parts;
    people::drawParts(face, QSize(200, 100), parts);
    // Without landmarks the other parts are left out of the map altogether, not added as black
    // pictures.
    QCOMPARE(parts.keys(), QStringList{"facialSkin"});
    const QImage skin = parts.value("facialSkin");
    QCOMPARE(skin.size(), QSize(200, 100));
    QCOMPARE(skin.format(), QImage::Format_Grayscale8);
    QCOMPARE(at(skin, {100, 50}), 255);
    QCOMPARE(at(skin, {80, 40}), 255); // where eyes would be: no hole
    QCOMPARE(at(skin, {53, 28}), 0);   // the box's corner is outside its ellipse
    QCOMPARE(at(skin, {100, 20}), 0);
}

void TestPeople::drawPartsOutline_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("contour");
    // Five contour points are the fewest shown here to be used; with four the outline falls back
    // to the ellipse.
    QTest::newRow("4 points: the box's ellipse") << 4 << false;
    QTest::newRow("5 points: the jaw line and forehead") << 5 << true;
}

void TestPeople::drawPartsOutline()
{
    QFETCH(int, points);
    QFETCH(bool, contour);
    const QSize size(400, 400);
    people::Face face;
    face.box = QRectF(0.25, 0.25, 0.25, 0.25); // (100, 100) to (200, 200) in pixels
    const QList<QPointF> jaw{{100, 140}, {120, 190}, {150, 200}, {180, 190}, {200, 140}};
    for (int i = 0; i < points; ++i) {
        // The row with four points skips the first jaw point, so its line starts at (120, 190).
        const QPointF p = jaw[points == 5 ? i : i + 1];
        face.faceContour.append(QPointF(p.x() / 400, p.y() / 400));
    }
    QMap<QString, QImage> parts;
    people::drawParts(face, size, parts);
    // At y = 160 the jaw line from (100, 140) to (120, 190) stands at x = 108, so the pixel at x =
    // 102 lies outside it. The ellipse around (150, 150) with radius 50 still covers that pixel,
    // which tells the two outlines apart.
    const QImage skin = parts.value("facialSkin");
    // Left of the straight jaw segment but inside the box's ellipse.
    QCOMPARE(at(skin, {102, 160}), contour ? 0 : 255);
    if (contour) {
        // No brows: the brow line lies at a third of the box, and the forehead
        // arc rises 0.42 of the brow-to-chin height above it, to y ≈ 104.9.
        QCOMPARE(at(skin, {150, 107}), 255);
        // The ellipse would reach up to y = 100 at this column, so a dark pixel here also shows
        // that the forehead arc was used in its place.
        QCOMPARE(at(skin, {150, 102}), 0);
    }
}

void TestPeople::drawPartsOneBrow()
{
    const QSize size(300, 300);
    people::Face face = facesAt(size, {QRectF(50, 50, 200, 200)}).first();
    // Kept before the next line cuts the brow down to a single point, since the place is needed
    // for the check below.
    const QPointF browPoint = face.rightEyebrow[2];
    face.rightEyebrow = {face.rightEyebrow.first()};
    QMap<QString, QImage> parts;
    people::drawParts(face, size, parts);
    // One brow too short to draw removes the whole part, even though the other is complete. The
    // skin must then have no hole where the brow was, or that area would belong to no part.
    QVERIFY(!parts.contains("eyebrows"));
    QCOMPARE(at(parts.value("facialSkin"), {browPoint.x() * 300, browPoint.y() * 300}), 255);
    QCOMPARE(at(parts.value("facialSkin"), {110, 130}), 0); // the left eye is still a hole
}

void TestPeople::drawPartsEyes()
{
    const QSize size(300, 300);
    people::Face face = facesAt(size, {QRectF(50, 50, 200, 200)}).first();
    // Clears the flag and the points alike, so the iris has to be placed from the outline of the
    // eye.
    face.hasPupils = false;
    face.leftPupil = face.rightPupil = QPointF();
    QMap<QString, QImage> parts;
    people::drawParts(face, size, parts);
    const QImage iris = parts.value("iris"), whites = parts.value("eyeWhites");
    QVERIFY(!iris.isNull());
    QVERIFY(!whites.isNull());

    // A reference drawn by the test itself from the eye outlines, to compare the two drawn parts
    // with.
    QImage openings(size, QImage::Format_Grayscale8);
    openings.fill(0);
    {
        // The painter lives in a block of its own, so it has finished with the picture before the
        // pixels are read.
        QPainter p(&openings);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (const QList<QPointF>* eye : {&face.leftEye, &face.rightEye}) {
            QPolygonF polygon;
            for (const QPointF& q : *eye)
                polygon.append(QPointF(q.x() * 300, q.y() * 300));
            p.drawPolygon(polygon);
        }
    }
    // Together they fill the openings exactly: all of each opening, nothing outside.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            // 255 means wholly inside an opening and 0 wholly outside. The values between belong
            // to the smoothed edge and are not checked.
            const int ref = openings.constScanLine(y)[x];
            // The brighter of the two parts, so a pixel counts as filled whether the iris or the
            // white covers it.
            const int both = std::max(iris.constScanLine(y)[x], whites.constScanLine(y)[x]);
            if (ref == 255)
                QVERIFY2(both >= 128, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            if (ref == 0) QVERIFY2(both <= 8, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    // Without pupils the iris sits in the middle of the eye's rectangle.
    const QPointF middle(0.3 * 200 + 50, 0.4 * 200 + 50);
    // The middle is (110, 130) in pixels. The iris is cut out of the white, so a pixel well inside
    // it is lit in one part and dark in the other.
    QCOMPARE(at(iris, middle), 255);
    QCOMPARE(at(whites, middle), 0);
}

void TestPeople::drawPartsMouth_data()
{
    QTest::addColumn<bool>("open");
    QTest::newRow("closed") << false;
    QTest::newRow("open") << true;
}

void TestPeople::drawPartsMouth()
{
    QFETCH(bool, open);
    const QSize size(300, 300);
    const people::Face face = facesAt(size, {QRectF(50, 50, 200, 200)}, open).first();
    QMap<QString, QImage> parts;
    people::drawParts(face, size, parts);
    // The mouth's middle is (150, 206) and the probe on the upper lip lies 12 pixels above it, at
    // (150, 194).
    const QPointF mouth(150, 0.78 * 200 + 50), lip(150, (0.78 - 0.06) * 200 + 50);
    QCOMPARE(parts.contains("teeth"), open);
    QCOMPARE(at(parts.value("lips"), lip), 255);
    // A closed mouth is filled by the lips; an open one leaves a gap in them that the teeth take.
    // The skin has a hole there in both cases.
    QCOMPARE(at(parts.value("lips"), mouth), open ? 0 : 255);
    QCOMPARE(at(parts.value("facialSkin"), mouth), 0);
    if (open) QCOMPARE(at(parts.value("teeth"), mouth), 255);
}

void TestPeople::realPortrait()
{
    // A missing photograph is reported before a missing model, so the skip message names the first
    // thing to put right.
    const QImage portrait = photo(QStringLiteral("grace_hopper.jpg"));
    if (portrait.isNull())
        BREVO_SKIP_MISSING_FIXTURE("grace_hopper.jpg is missing; run scripts/fetch-test-photos.sh");
    if (!people::available()) BREVO_SKIP("people detection is not available on this system");

    const people::Result r = people::build(people::detect(portrait), QSize(-1, -1));
    QCOMPARE(r.message, QString());
    QCOMPARE(r.size, portrait.size());
    QCOMPARE(r.people.size(), 1);
    const people::Person& person = r.people.first();
    // Turns the fractions back into pixels of the portrait, 512 by 600, because the points and
    // masks below are in pixels.
    const QRectF box(person.box.x() * 512, person.box.y() * 600, person.box.width() * 512,
                     person.box.height() * 600);
    // Her eyes and mouth, read off the photograph.
    const QPointF leftEye(222, 200), rightEye(318, 195), mouth(265, 280);
    QVERIFY(box.contains(leftEye));
    QVERIFY(box.contains(rightEye));
    QVERIFY(box.contains(mouth));
    for (const char* key : {"lips", "eyeWhites", "iris"}) {
        QVERIFY2(person.parts.contains(key), key);
        QVERIFY2(litOnlyInside(person.parts.value(key), box), key);
    }
    // Being inside the box is not enough, as an empty mask would pass. The centre has to lie
    // within 20 pixels of the mouth, which (-1, -1) for an empty mask does not.
    QVERIFY(QLineF(litCentre(person.parts.value("lips")), mouth).length() < 20);
    // Both irises are in one mask, so their common centre falls between the eyes, near (270,
    // 197.5).
    QVERIFY(QLineF(litCentre(person.parts.value("iris")), (leftEye + rightEye) / 2).length() < 20);
    QCOMPARE(at(person.parts.value("person"), mouth), 255);
    QCOMPARE(at(person.parts.value("person"), {130, 480}), 255); // her jacket
    QCOMPARE(at(r.mask, {490, 60}), 0);                          // the sky behind her
}

void TestPeople::realWithoutPeople()
{
    const QImage street = photo(QStringLiteral("leuvenA.jpg"));
    if (street.isNull())
        BREVO_SKIP_MISSING_FIXTURE("leuvenA.jpg is missing; run scripts/fetch-test-photos.sh");
    if (!people::available()) BREVO_SKIP("people detection is not available on this system");
    const people::Detection d = people::detect(street);
    // A street without people is no failure: detection stays silent and the sentence for the user
    // comes from build.
    QCOMPARE(d.message, QString());
    QVERIFY(d.faces.isEmpty());
    const people::Result r = people::build(d, QSize(-1, -1));
    QCOMPARE(r.message, kNoPeople);
    QVERIFY(r.people.isEmpty());
}

void TestPeople::realSubject()
{
    const QImage match = photo(QStringLiteral("messi5.jpg"));
    if (match.isNull())
        BREVO_SKIP_MISSING_FIXTURE("messi5.jpg is missing; run scripts/fetch-test-photos.sh");
    // Required, not skipped: finding the subject works without the landmark model that people
    // detection depends on.
    QVERIFY(subject::available());
    const subject::Result r = subject::detect(match);
    QCOMPARE(r.message, QString());
    QVERIFY(!r.instances.isEmpty());
    QCOMPARE(r.mask.size(), match.size());
    QCOMPARE(at(r.mask, {230, 170}), 255); // the player's shirt
    QCOMPARE(at(r.mask, {480, 60}), 0);    // the crowd
    QCOMPARE(at(r.mask, {100, 310}), 0);   // the grass
}

void TestPeople::realConcurrent()
{
    const QImage portrait = photo(QStringLiteral("grace_hopper.jpg"));
    const QImage match = photo(QStringLiteral("messi5.jpg"));
    if (portrait.isNull() || match.isNull())
        BREVO_SKIP_MISSING_FIXTURE("photographs missing; run scripts/fetch-test-photos.sh");
    if (!people::available()) BREVO_SKIP("people detection is not available on this system");

    // Run one after another first, as the reference for the runs that follow at the same time.
    const people::Detection portraitAlone = people::detect(portrait);
    const people::Detection matchAlone = people::detect(match);
    const subject::Result subjectAlone = subject::detect(match);

    // A pool of its own with four threads lets the four runs overlap even where the global pool is
    // smaller. The pool is declared after the pictures that the lambdas hold by reference, and its
    // destructor waits for the runs, so none outlives them when a check ends the test early.
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    auto portraitRun = QtConcurrent::run(&pool, [&] { return people::detect(portrait); });
    auto matchRun = QtConcurrent::run(&pool, [&] { return people::detect(match); });
    auto subjectRun = QtConcurrent::run(&pool, [&] { return subject::detect(match); });
    // The same request a second time, so two subject runs work on one shared picture at once.
    auto subjectAgain = QtConcurrent::run(&pool, [&] { return subject::detect(match); });

    // result() waits for the run to end. The comparison is exact, so detection has to give the
    // same answer on each run, whatever else is running.
    QVERIFY(sameDetection(portraitRun.result(), portraitAlone));
    QVERIFY(sameDetection(matchRun.result(), matchAlone));
    for (const subject::Result& s : {subjectRun.result(), subjectAgain.result()}) {
        QVERIFY(s.mask == subjectAlone.mask);
        QVERIFY(s.instances == subjectAlone.instances);
    }
}

void TestPeople::realNullAndFlatPictures()
{
    // Asked without looking at people::available first, so the null picture has to be answered
    // before a missing model is.
    QCOMPARE(people::detect(QImage()).message, kNoPicture);
    QCOMPARE(subject::detect(QImage()).message, kNoPicture);
    QImage flat(300, 200, QImage::Format_RGB32);
    flat.fill(QColor(120, 130, 140));
    QCOMPARE(subject::detect(flat).message,
             QStringLiteral("No clear subject was found in this photograph."));
    // Without the model the message would say that people detection is unavailable, so the empty
    // message is expected only when it can run.
    if (people::available()) {
        const people::Detection d = people::detect(flat);
        QCOMPARE(d.message, QString());
        QVERIFY(d.faces.isEmpty());
    }
    // Slivers and single pixels end in an answer, never in a crash.
    for (QSize odd : {QSize(1, 1), QSize(1, 400), QSize(400, 1), QSize(3, 2)}) {
        // One white pixel on dark red keeps the larger of these pictures from being a single flat
        // colour.
        QImage sliver(odd, QImage::Format_RGB32);
        sliver.fill(Qt::darkRed);
        sliver.setPixelColor(0, 0, Qt::white);
        const subject::Result s = subject::detect(sliver);
        // Whether a subject is found in such a picture is left open. Without a message, though,
        // the mask must have the exact size of the picture.
        QVERIFY(!s.message.isEmpty() || s.mask.size() == odd);
        if (people::available()) QVERIFY(people::detect(sliver).faces.isEmpty());
    }
}

void TestPeople::realMissingModel()
{
    const QString unavailable = QStringLiteral("Finding people is not available on this system.");
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::gray);

    // A model file that is not there makes people detection unavailable from the start and leaves
    // subject detection working.
    const auto missing = vision::makeDlibCvBackend(QStringLiteral("/nonexistent/model.dat"));
    QVERIFY(!people::available(*missing));
    QVERIFY(subject::available(*missing));
    QCOMPARE(people::detect(picture, *missing).message, unavailable);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("model.dat"));
    // The file exists but holds no model. Availability still says yes, so the fault comes to light
    // in detect, which has to answer with the sentence for an unavailable system and no faces.
    QVERIFY(test::writeFile(path, QByteArray("not a landmark model")));
    const auto broken = vision::makeDlibCvBackend(path);
    QVERIFY(people::available(*broken));
    const people::Detection d = people::detect(picture, *broken);
    QCOMPARE(d.message, unavailable);
    QVERIFY(d.faces.isEmpty());
}

// Q_OBJECT in a source file makes moc write tst_people.moc, which has to be included after the
// class is defined.
BREVO_TEST_MAIN(TestPeople)
#include "tst_people.moc"
