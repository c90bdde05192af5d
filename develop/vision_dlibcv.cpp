// The system's vision backend: faces from dlib's HOG face detector with its
// 68-point landmark model, subjects from a map of colour contrast to the
// picture's edges cut out with GrabCut, and persons cut out with GrabCut from
// body zones hung below the faces. The only file that sees dlib.
#include "vision.h"

#include <QFileInfo>

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_processing/shape_predictor.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>

namespace brevo::vision
{

namespace
{

// Faces are searched on a picture of at most this long side; smaller pictures
// are enlarged up to it, since the detector misses faces under about 80 pixels.
constexpr int kFaceSide = 1200;
// GrabCut works on a picture of at most this long side: its cost grows with
// the pixel count, and masks are scaled back up with soft edges anyway.
constexpr int kCutSide = 256;
// Edge contrast: the long side of its map, the samples per edge, how far apart
// (relative to the second closest edge) an edge must stand to be left out, and
// Lab distances for likely background, a possible subject and a sure subject.
constexpr int kContrastSide = 96;
constexpr size_t kEdgeSamples = 64;
constexpr double kEdgeApart = 1.45;
constexpr double kBackgroundContrast = 6;
constexpr double kMinContrast = 15;
constexpr double kSureContrast = 30;
constexpr int kMaxSubjects = 4;
// A region smaller than this share of the picture is no subject.
constexpr double kMinSubjectShare = 0.01;
constexpr int kGrabCutRounds = 3;
// dlib's 68-point layout: first and one-past-last index of each region. The
// region on the picture's left is called left.
struct Span {
    int first, end;
};
constexpr Span kJaw{0, 17}, kLeftBrow{17, 22}, kRightBrow{22, 27}, kLeftEye{36, 42},
    kRightEye{42, 48}, kOuterLips{48, 60}, kInnerLips{60, 68};

const QString kDefaultModel =
    QStringLiteral("/usr/share/dlib/shape_predictor_68_face_landmarks.dat");

struct FaceModels {
    dlib::frontal_face_detector detector;
    dlib::shape_predictor landmarks;
};

cv::Size scaledSize(cv::Size size, double factor)
{
    return {std::max(1, static_cast<int>(std::lround(size.width * factor))),
            std::max(1, static_cast<int>(std::lround(size.height * factor)))};
}

// The picture scaled by factor, as OpenCV's BGR.
cv::Mat scaledBgr(const QImage& rgb, double factor)
{
    const cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                       static_cast<size_t>(rgb.bytesPerLine()));
    cv::Mat scaled;
    if (factor == 1.0)
        scaled = view;
    else
        cv::resize(view, scaled, scaledSize(view.size(), factor), 0, 0,
                   factor < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    cv::Mat bgr;
    cv::cvtColor(scaled, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

double fitFactor(const QImage& rgb, int side)
{
    return std::min(1.0, side / static_cast<double>(std::max(rgb.width(), rgb.height())));
}

SoftMask softMask(const cv::Mat& binary)
{
    cv::Mat soft;
    cv::GaussianBlur(binary, soft, cv::Size(0, 0), 1.0);
    SoftMask mask;
    mask.width = soft.cols;
    mask.height = soft.rows;
    mask.bytes.resize(static_cast<size_t>(soft.cols) * soft.rows);
    for (int y = 0; y < soft.rows; ++y)
        std::memcpy(mask.bytes.data() + static_cast<size_t>(y) * soft.cols, soft.ptr(y),
                    static_cast<size_t>(soft.cols));
    return mask;
}

// The parts of a cut that touch an anchor.
cv::Mat connectedTo(const cv::Mat& cut, const cv::Mat& anchors)
{
    cv::Mat labels;
    const int count = cv::connectedComponents(cut, labels, 8, CV_32S);
    std::vector<bool> keep(static_cast<size_t>(count), false);
    for (int y = 0; y < cut.rows; ++y)
        for (int x = 0; x < cut.cols; ++x)
            if (anchors.at<uchar>(y, x)) keep[static_cast<size_t>(labels.at<int>(y, x))] = true;
    keep[0] = false;
    cv::Mat out(cut.size(), CV_8U);
    for (int y = 0; y < cut.rows; ++y)
        for (int x = 0; x < cut.cols; ++x)
            out.at<uchar>(y, x) = keep[static_cast<size_t>(labels.at<int>(y, x))] ? 255 : 0;
    return out;
}

cv::Mat foregroundOf(const cv::Mat& labels)
{
    return (labels == cv::GC_FGD) | (labels == cv::GC_PR_FGD);
}

// GrabCut from seed labels: the parts of the cut that touch an anchor, 0 or
// 255. Without samples of both kinds, or when GrabCut fails, the seeds' own
// foreground.
cv::Mat cutOut(const cv::Mat& bgr, const cv::Mat& seeds, const cv::Mat& anchors)
{
    const cv::Mat seedForeground = foregroundOf(seeds);
    const int foreground = cv::countNonZero(seedForeground);
    const int background = static_cast<int>(seeds.total()) - foreground;
    // Each colour model has five components and needs samples for all of them.
    if (foreground < 16 || background < 16) return seedForeground;
    cv::Mat labels = seeds.clone();
    try {
        // GrabCut seeds its colour models from the thread's generator; a fixed
        // start keeps results the same on every thread and every call.
        cv::theRNG() = cv::RNG(0x5eed);
        cv::Mat backgroundModel, foregroundModel;
        cv::grabCut(bgr, labels, cv::Rect(), backgroundModel, foregroundModel, kGrabCutRounds,
                    cv::GC_INIT_WITH_MASK);
    } catch (const cv::Exception&) {
        return seedForeground;
    }
    return connectedTo(foregroundOf(labels), anchors);
}

// How far each pixel's colour lies from the colours along the picture's edges,
// in Lab units. The top edge always counts as background; another edge whose
// colours stand apart from the rest is taken to be crossed by the subject and
// left out.
cv::Mat edgeContrast(const cv::Mat& bgr)
{
    const double factor = kContrastSide / static_cast<double>(std::max(bgr.cols, bgr.rows));
    cv::Mat small, lab;
    cv::resize(bgr, small, scaledSize(bgr.size(), factor), 0, 0, cv::INTER_AREA);
    small.convertTo(small, CV_32FC3, 1 / 255.0);
    cv::cvtColor(small, lab, cv::COLOR_BGR2Lab);
    const int band = std::min({std::max(2, std::max(lab.cols, lab.rows) / 20), lab.cols, lab.rows});
    const cv::Rect edges[] = {{0, 0, lab.cols, band},
                              {0, 0, band, lab.rows},
                              {lab.cols - band, 0, band, lab.rows},
                              {0, lab.rows - band, lab.cols, band}};
    std::vector<cv::Vec3f> samples[4];
    for (int e = 0; e < 4; ++e) {
        const cv::Mat area = lab(edges[e]);
        const size_t step = std::max<size_t>(1, area.total() / kEdgeSamples);
        size_t i = 0;
        for (int y = 0; y < area.rows; ++y)
            for (int x = 0; x < area.cols; ++x, ++i)
                if (i % step == 0) samples[e].push_back(area.at<cv::Vec3f>(y, x));
    }
    // Mean distance to the three nearest samples, so that a stray sample of
    // the subject on an edge does not make its colour background.
    auto distance = [&](const cv::Vec3f& colour, const std::vector<int>& from) {
        float nearest[3] = {1e30f, 1e30f, 1e30f};
        for (int e : from)
            for (const cv::Vec3f& s : samples[e]) {
                const cv::Vec3f d = colour - s;
                float v = d.dot(d);
                for (float& n : nearest)
                    if (v < n) std::swap(v, n);
            }
        return (std::sqrt(nearest[0]) + std::sqrt(nearest[1]) + std::sqrt(nearest[2])) / 3;
    };
    double apart[4];
    for (int e = 0; e < 4; ++e) {
        std::vector<int> others;
        for (int o = 0; o < 4; ++o)
            if (o != e) others.push_back(o);
        double sum = 0;
        for (const cv::Vec3f& s : samples[e])
            sum += distance(s, others);
        apart[e] = samples[e].empty() ? 0 : sum / samples[e].size();
    }
    double sorted[4];
    std::copy(apart, apart + 4, sorted);
    std::sort(sorted, sorted + 4);
    std::vector<int> background{0};
    for (int e = 1; e < 4; ++e)
        if (apart[e] <= kEdgeApart * sorted[1]) background.push_back(e);

    cv::Mat contrast(lab.size(), CV_32F);
    for (int y = 0; y < lab.rows; ++y)
        for (int x = 0; x < lab.cols; ++x)
            contrast.at<float>(y, x) = distance(lab.at<cv::Vec3f>(y, x), background);
    cv::GaussianBlur(contrast, contrast, cv::Size(0, 0), 1.5);
    cv::Mat full;
    cv::resize(contrast, full, bgr.size(), 0, 0, cv::INTER_LINEAR);
    return full;
}

// Regions whose colours stand out from the picture's edges, cut out with
// GrabCut; the largest first.
Instances subjectsOf(const cv::Mat& bgr)
{
    Instances found;
    const cv::Mat contrast = edgeContrast(bgr);
    double high = 0;
    cv::minMaxLoc(contrast, nullptr, &high);
    if (!(high > kMinContrast)) return found;
    cv::Mat map8, salient;
    contrast.convertTo(map8, CV_8U, 255.0 / high);
    cv::threshold(map8, salient, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    salient &= contrast > kMinContrast;

    const double minArea = kMinSubjectShare * static_cast<double>(bgr.total());
    cv::Mat labels, stats, centroids;
    int count = cv::connectedComponentsWithStats(salient, labels, stats, centroids, 8, CV_32S);
    cv::Mat regions(bgr.size(), CV_8U, cv::Scalar(0));
    for (int i = 1; i < count; ++i)
        if (stats.at<int>(i, cv::CC_STAT_AREA) >= minArea) regions.setTo(255, labels == i);
    if (cv::countNonZero(regions) == 0) return found;

    cv::Mat seeds(bgr.size(), CV_8U, cv::Scalar(cv::GC_PR_BGD));
    seeds.setTo(cv::GC_BGD, contrast < kBackgroundContrast);
    seeds.setTo(cv::GC_PR_FGD, regions);
    seeds.setTo(cv::GC_FGD, regions & (contrast > std::max(0.6 * high, kSureContrast)));
    const cv::Mat cut = cutOut(bgr, seeds, regions);

    count = cv::connectedComponentsWithStats(cut, labels, stats, centroids, 8, CV_32S);
    std::vector<int> parts;
    for (int i = 1; i < count; ++i)
        if (stats.at<int>(i, cv::CC_STAT_AREA) >= minArea) parts.push_back(i);
    std::stable_sort(parts.begin(), parts.end(), [&](int a, int b) {
        return stats.at<int>(a, cv::CC_STAT_AREA) > stats.at<int>(b, cv::CC_STAT_AREA);
    });
    if (parts.size() > kMaxSubjects) parts.resize(kMaxSubjects);
    for (int part : parts) {
        const int number = static_cast<int>(found.numbers.size()) + 1;
        found.numbers.append(number);
        found.masks[number] = softMask(labels == part);
    }
    return found;
}

// The darkest disc inside the eye outline: the pupil, or nothing for an eye
// too small to tell.
QList<QPointF> pupilOf(const cv::Mat& grey, const std::vector<cv::Point>& eye)
{
    const cv::Rect bounds = cv::boundingRect(eye) & cv::Rect(0, 0, grey.cols, grey.rows);
    if (bounds.width < 6 || bounds.height < 2) return {};
    cv::Mat outline(bounds.size(), CV_8U, cv::Scalar(0));
    std::vector<cv::Point> local;
    for (const cv::Point& p : eye)
        local.push_back(p - bounds.tl());
    cv::fillConvexPoly(outline, local, cv::Scalar(255));
    const int radius = std::max(1, static_cast<int>(std::lround(0.15 * bounds.width)));
    cv::Mat mean;
    cv::blur(grey(bounds), mean, cv::Size(2 * radius + 1, 2 * radius + 1), cv::Point(-1, -1),
             cv::BORDER_REPLICATE);
    double darkest = 0;
    cv::Point at;
    cv::minMaxLoc(mean, &darkest, nullptr, &at, nullptr, outline);
    if (cv::countNonZero(outline) == 0) return {};
    return {QPointF(bounds.x + at.x + 0.5, bounds.y + at.y + 0.5)};
}

// GrabCut seeds for the person whose face is faces[index]: certain face and
// neck, likely head and torso, possible body below; other faces are certainly
// not this person.
cv::Mat personSeeds(cv::Size size, const std::vector<cv::Rect2d>& faces, size_t index)
{
    const cv::Rect2d& f = faces[index];
    const double cx = f.x + f.width / 2, cy = f.y + f.height / 2, w = f.width, h = f.height;
    auto ellipse = [](cv::Mat& m, double x, double y, double rx, double ry, int label) {
        cv::ellipse(m, cv::Point2d(x, y), cv::Size2d(rx, ry), 0, 0, 360, cv::Scalar(label),
                    cv::FILLED);
    };
    auto rect = [](cv::Mat& m, double x0, double y0, double x1, double y1, int label) {
        cv::rectangle(m, cv::Point2d(x0, y0), cv::Point2d(x1, y1), cv::Scalar(label), cv::FILLED);
    };
    cv::Mat seeds(size, CV_8U, cv::Scalar(cv::GC_BGD));
    ellipse(seeds, cx, cy + 2.4 * h, 2.0 * w, 4.5 * h, cv::GC_PR_BGD);
    ellipse(seeds, cx, cy - 0.1 * h, 1.0 * w, 1.1 * h, cv::GC_PR_BGD);
    ellipse(seeds, cx, cy - 0.15 * h, 0.7 * w, 0.8 * h, cv::GC_PR_FGD);
    ellipse(seeds, cx, cy + 2.6 * h, 1.2 * w, 1.9 * h, cv::GC_PR_FGD);
    rect(seeds, cx - 0.3 * w, cy - 0.3 * h, cx + 0.3 * w, cy + 0.3 * h, cv::GC_FGD);
    rect(seeds, cx - 0.2 * w, cy + 0.5 * h, cx + 0.2 * w, cy + 1.1 * h, cv::GC_FGD);
    for (size_t other = 0; other < faces.size(); ++other) {
        if (other == index) continue;
        const cv::Rect2d& o = faces[other];
        rect(seeds, o.x + 0.2 * o.width, o.y + 0.2 * o.height, o.x + 0.8 * o.width,
             o.y + 0.8 * o.height, cv::GC_BGD);
    }
    return seeds;
}

QList<QPointF> pointsOf(const dlib::full_object_detection& shape, Span span, double scale)
{
    QList<QPointF> points;
    if (shape.num_parts() < static_cast<unsigned long>(span.end)) return points;
    for (int i = span.first; i < span.end; ++i) {
        const dlib::point& p = shape.part(static_cast<unsigned long>(i));
        points.append(QPointF((p.x() + 0.5) / scale, (p.y() + 0.5) / scale));
    }
    return points;
}

std::vector<cv::Point> eyeOf(const dlib::full_object_detection& shape, Span span)
{
    std::vector<cv::Point> eye;
    for (int i = span.first; i < span.end; ++i) {
        const dlib::point& p = shape.part(static_cast<unsigned long>(i));
        eye.emplace_back(static_cast<int>(p.x()), static_cast<int>(p.y()));
    }
    return eye;
}

class DlibCvBackend final : public Backend
{
  public:
    explicit DlibCvBackend(const QString& model) : m_model(model) {}

    bool subjectsAvailable() const override { return true; }
    bool peopleAvailable() const override { return QFileInfo(m_model).isReadable(); }

    brevo::Result<Instances> foreground(const QImage& rgb) const override
    {
        try {
            return brevo::Result<Instances>::success(
                subjectsOf(scaledBgr(rgb, fitFactor(rgb, kCutSide))));
        } catch (const std::exception&) {
            // The caller words the failure; library texts mean nothing to the user.
            return brevo::Result<Instances>::failure(QString());
        }
    }

    brevo::Result<PeopleObservation> people(const QImage& rgb) const override
    {
        const FaceModels* models = loadedModels();
        if (!models)
            return brevo::Result<PeopleObservation>::failure(
                QStringLiteral("Finding people is not available on this system."));
        try {
            return brevo::Result<PeopleObservation>::success(observe(rgb, *models));
        } catch (const std::exception&) {
            return brevo::Result<PeopleObservation>::failure(QString());
        }
    }

  private:
    // Loaded once, on first use; afterwards only read.
    const FaceModels* loadedModels() const
    {
        std::call_once(m_loading, [this] {
            try {
                auto models = std::make_unique<FaceModels>();
                models->detector = dlib::get_frontal_face_detector();
                dlib::deserialize(m_model.toStdString()) >> models->landmarks;
                m_models = std::move(models);
            } catch (const std::exception&) {
                m_models.reset();
            }
        });
        return m_models.get();
    }

    static PeopleObservation observe(const QImage& rgb, const FaceModels& models)
    {
        PeopleObservation seen;
        const double faceScale =
            kFaceSide / static_cast<double>(std::max(rgb.width(), rgb.height()));
        cv::Mat grey;
        cv::cvtColor(scaledBgr(rgb, faceScale), grey, cv::COLOR_BGR2GRAY);
        dlib::array2d<unsigned char> image(grey.rows, grey.cols);
        for (int y = 0; y < grey.rows; ++y)
            std::memcpy(&image[y][0], grey.ptr(y), static_cast<size_t>(grey.cols));

        // The detector keeps scan state, so every call searches with its own copy.
        dlib::frontal_face_detector detector = models.detector;
        std::vector<dlib::rect_detection> found;
        detector(image, found);
        for (const dlib::rect_detection& face : found) {
            const dlib::rectangle& r = face.rect;
            FaceObservation observed;
            observed.box = QRectF(r.left() / faceScale, r.top() / faceScale, r.width() / faceScale,
                                  r.height() / faceScale);
            // The detector's margin over its threshold, mapped onto 0 … 1 (0.5 at the threshold).
            observed.confidence = 1.0 / (1.0 + std::exp(-2.0 * face.detection_confidence));
            const dlib::full_object_detection shape = models.landmarks(image, r);
            observed.hasLandmarks = shape.num_parts() == 68;
            if (observed.hasLandmarks) {
                observed.faceContour = pointsOf(shape, kJaw, faceScale);
                observed.leftEyebrow = pointsOf(shape, kLeftBrow, faceScale);
                observed.rightEyebrow = pointsOf(shape, kRightBrow, faceScale);
                observed.leftEye = pointsOf(shape, kLeftEye, faceScale);
                observed.rightEye = pointsOf(shape, kRightEye, faceScale);
                observed.outerLips = pointsOf(shape, kOuterLips, faceScale);
                observed.innerLips = pointsOf(shape, kInnerLips, faceScale);
                for (auto [eye, pupil] : {std::pair{kLeftEye, &observed.leftPupil},
                                          std::pair{kRightEye, &observed.rightPupil}})
                    for (const QPointF& p : pupilOf(grey, eyeOf(shape, eye)))
                        pupil->append(p / faceScale);
            }
            seen.faces.append(observed);
        }
        // Masks only matter around faces; a picture without any needs none.
        if (seen.faces.isEmpty()) return seen;

        const double maskScale = fitFactor(rgb, kCutSide);
        const cv::Mat bgr = scaledBgr(rgb, maskScale);
        std::vector<cv::Rect2d> faceBoxes;
        for (const FaceObservation& face : seen.faces)
            faceBoxes.emplace_back(face.box.x() * maskScale, face.box.y() * maskScale,
                                   face.box.width() * maskScale, face.box.height() * maskScale);
        cv::Mat everyone(bgr.size(), CV_8U, cv::Scalar(0));
        for (size_t i = 0; i < faceBoxes.size(); ++i) {
            const cv::Mat seeds = personSeeds(bgr.size(), faceBoxes, i);
            const cv::Mat person = cutOut(bgr, seeds, seeds == cv::GC_FGD);
            everyone |= person;
            const int number = static_cast<int>(i) + 1;
            seen.persons.numbers.append(number);
            seen.persons.masks[number] = softMask(person);
        }
        seen.segmentation = softMask(everyone);
        seen.foreground = subjectsOf(bgr);
        return seen;
    }

    QString m_model;
    mutable std::once_flag m_loading;
    mutable std::unique_ptr<FaceModels> m_models;
};

} // namespace

const Backend& systemBackend()
{
    static const DlibCvBackend backend(kDefaultModel);
    return backend;
}

std::unique_ptr<Backend> makeDlibCvBackend(const QString& landmarkModel)
{
    return std::make_unique<DlibCvBackend>(landmarkModel);
}

} // namespace brevo::vision
