#include "imagefacts.h"

#include "detail/heifreader.h"
#include "formats.h"
#include "foundation.h"
#include "librawfile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace brevo
{

namespace platform
{

namespace
{

std::mutex xmpMutex;

void lockXmp(void*, bool lock)
{
    if (lock)
        xmpMutex.lock();
    else
        xmpMutex.unlock();
}

// Reads run on worker threads: the XMP toolkit must be set up once, with a
// lock for the namespace registry, before any of them parses a file.
void initialiseExiv2()
{
    static const bool ready = [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXmp, nullptr);
        return true;
    }();
    (void)ready;
}

bool isNumberType(Exiv2::TypeId type)
{
    switch (type) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::unsignedRational:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::signedRational:
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble:
        return true;
    default:
        return false;
    }
}

// A RATIONAL is two unsigned 32-bit numbers; exiv2's toRational hands them
// back signed, so a denominator above 2^31 would turn the value negative.
double rationalValue(const Exiv2::Value& value)
{
    if (const auto* unsignedValue = dynamic_cast<const Exiv2::URationalValue*>(&value)) {
        const Exiv2::URational r = unsignedValue->value_.front();
        return r.second == 0 ? 0 : double(r.first) / double(r.second);
    }
    const Exiv2::Rational r = value.toRational(0);
    return r.second == 0 ? 0 : double(r.first) / double(r.second);
}

// The first element of a numeric tag; 0 when missing or not a number.
double number(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() == 0 || !isNumberType(it->typeId())) return 0;
    double v = 0;
    if (it->typeId() == Exiv2::unsignedRational || it->typeId() == Exiv2::signedRational) {
        v = rationalValue(it->value());
    } else if (it->typeId() == Exiv2::tiffFloat || it->typeId() == Exiv2::tiffDouble) {
        v = it->toFloat(0);
    } else {
        v = double(it->toLong(0));
    }
    return std::isfinite(v) ? v : 0;
}

QString trimmedText(const std::string& s)
{
    const std::string::size_type nul = s.find('\0');
    return QString::fromStdString(s.substr(0, nul)).trimmed();
}

// A text tag, trimmed; empty when missing or not text.
QString text(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->typeId() != Exiv2::asciiString) return {};
    return trimmedText(it->toString());
}

// The lens as the maker notes name it, for files without a lens model.
QString makerLensName(const Exiv2::ExifData& exif)
{
    const auto it = Exiv2::lensName(exif);
    if (it == exif.end()) return {};
    const QString name = trimmedText(it->print(&exif));
    // Printed placeholders of an unknown lens are no name.
    if (name == QLatin1String("n/a") ||
        (name.startsWith(QLatin1Char('(')) && name.endsWith(QLatin1Char(')'))))
        return {};
    return name;
}

// "yyyy:MM:dd HH:mm:ss" from the first 19 characters, taken as it reads (UTC).
QDateTime captureTime(const QString& value)
{
    const QString t = value.left(19);
    if (t.size() != 19 || t.at(10) != QLatin1Char(' ')) return {};
    const QDate date = QDate::fromString(t.left(10), QStringLiteral("yyyy:MM:dd"));
    const QTime time = QTime::fromString(t.mid(11), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time, Qt::UTC);
}

// The whole part of a number; 0 when an int cannot hold it, as converting it
// would be undefined.
int wholePart(double value)
{
    return value > std::numeric_limits<int>::min() - 1.0 &&
                   value < std::numeric_limits<int>::max() + 1.0
               ? int(value)
               : 0;
}

int orientationCode(double value)
{
    const int code = wholePart(value);
    return code >= 1 && code <= 8 ? code : 1;
}

void fillFromExif(const Exiv2::ExifData& exif, PhotoMetadata& m)
{
    m.cameraMake = text(exif, "Exif.Image.Make");
    m.cameraModel = text(exif, "Exif.Image.Model");
    m.iso = wholePart(number(exif, "Exif.Photo.ISOSpeedRatings"));
    m.shutterSeconds = number(exif, "Exif.Photo.ExposureTime");
    m.aperture = number(exif, "Exif.Photo.FNumber");
    m.focalLengthMm = number(exif, "Exif.Photo.FocalLength");
    m.lens = text(exif, "Exif.Photo.LensModel");
    if (m.lens.isEmpty()) m.lens = makerLensName(exif);
    for (const char* key :
         {"Exif.Photo.DateTimeOriginal", "Exif.Photo.DateTimeDigitized", "Exif.Image.DateTime"}) {
        const QString t = text(exif, key);
        if (!t.isEmpty()) {
            m.capturedAt = captureTime(t);
            break;
        }
    }
    m.orientation = orientationCode(number(exif, "Exif.Image.Orientation"));
}

// LibRaw's view of a RAW file whose tags exiv2 cannot read (CR3, X3F, …).
void fillFromLibRaw(const LibRaw& raw, PhotoMetadata& m)
{
    const libraw_data_t& d = raw.imgdata;
    m.cameraMake =
        trimmedText(std::string(d.idata.make, strnlen(d.idata.make, sizeof d.idata.make)));
    m.cameraModel =
        trimmedText(std::string(d.idata.model, strnlen(d.idata.model, sizeof d.idata.model)));
    m.lens = trimmedText(std::string(d.lens.Lens, strnlen(d.lens.Lens, sizeof d.lens.Lens)));
    m.iso = wholePart(librawfile::fact(d.other.iso_speed));
    m.shutterSeconds = librawfile::fact(d.other.shutter);
    m.aperture = librawfile::fact(d.other.aperture);
    m.focalLengthMm = librawfile::fact(d.other.focal_len);
    if (d.other.timestamp > 0) {
        // LibRaw turned the recorded wall-clock time into local epoch seconds.
        const QDateTime local =
            QDateTime::fromSecsSinceEpoch(qint64(d.other.timestamp), Qt::LocalTime);
        m.capturedAt = QDateTime(local.date(), local.time(), Qt::UTC);
    }
    switch (d.sizes.flip) {
    case 3:
        m.orientation = 3;
        break;
    case 5:
        m.orientation = 8;
        break;
    case 6:
        m.orientation = 6;
        break;
    default:
        m.orientation = 1;
        break;
    }
}

bool readExif(const QString& path, Exiv2::ExifData& exif, QSize& declared)
{
    try {
        // A plain file reader: the name is never taken for a web address.
        Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(librawfile::nativePath(path).toStdString()));
        auto image = Exiv2::ImageFactory::open(io);
        if (!image.get()) return false;
        image->readMetadata();
        exif = image->exifData();
        declared = QSize(image->pixelWidth(), image->pixelHeight());
        return true;
    } catch (...) {
        return false;
    }
}

bool decodeExif(const QByteArray& block, Exiv2::ExifData& exif)
{
    if (block.isEmpty()) return false;
    try {
        Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(block.constData()),
                                  uint32_t(block.size()));
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

ImageFacts readImageFacts(const QString& path)
{
    ImageFacts facts;
    if (!QFileInfo(path).isFile()) return facts;
    initialiseExiv2();

    std::unique_ptr<LibRaw> raw;
    bool heif = false;
    if (filekinds::isRawFile(path)) {
        raw = librawfile::open(path, nullptr);
        if (raw) {
            facts.valid = true;
            facts.width = raw->imgdata.sizes.width;
            facts.height = raw->imgdata.sizes.height;
        }
    } else {
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        const QSize size = reader.size();
        if (size.isValid()) {
            facts.valid = true;
            facts.width = size.width();
            facts.height = size.height();
        }
        heif = reader.format() == "heic" || reader.format() == "heif";
    }

    Exiv2::ExifData exif;
    bool haveExif = false;
    if (heif) {
        QFile file(path);
        haveExif = file.open(QIODevice::ReadOnly) && decodeExif(heif::exifBlock(file), exif);
    } else {
        QSize declared;
        haveExif = readExif(path, exif, declared);
        if (haveExif && !facts.valid && !raw) {
            facts.valid = true;
            facts.width = std::max(0, declared.width());
            facts.height = std::max(0, declared.height());
        }
    }
    if (!facts.valid) return facts;

    try {
        if (haveExif && !exif.empty())
            fillFromExif(exif, facts.metadata);
        else if (raw)
            fillFromLibRaw(*raw, facts.metadata);
    } catch (...) {
        facts.metadata = PhotoMetadata();
    }
    // A HEIF picture is decoded upright by its container's own transforms; the
    // orientation in its Exif block is informational only.
    if (heif) facts.metadata.orientation = 1;
    return facts;
}

} // namespace platform

namespace
{

// Rounded to one decimal, halves away from zero.
double oneDecimal(double v)
{
    return double(roundHalfAway(v * 10)) / 10;
}

} // namespace

bool PhotoMetadata::isEmpty() const
{
    return cameraMake.isEmpty() && cameraModel.isEmpty() && lens.isEmpty() && iso == 0 &&
           shutterSeconds == 0 && aperture == 0 && focalLengthMm == 0 && !capturedAt.isValid();
}

QString PhotoMetadata::cameraName() const
{
    const QString make = cameraMake.trimmed();
    const QString model = cameraModel.trimmed();
    if (make.isEmpty() || model.startsWith(make, Qt::CaseInsensitive)) return model;
    if (model.isEmpty()) return make;
    if (model.startsWith(make.section(QLatin1Char(' '), 0, 0), Qt::CaseInsensitive)) return model;
    return make + QLatin1Char(' ') + model;
}

QString PhotoMetadata::shutterLabel() const
{
    if (shutterSeconds <= 0) return {};
    if (shutterSeconds < 1) return QStringLiteral("1/%1 s").arg(roundHalfAway(1 / shutterSeconds));
    return QStringLiteral("%1 s").arg(QString::number(oneDecimal(shutterSeconds), 'g', 4));
}

QString PhotoMetadata::exposureSummary() const
{
    QStringList parts;
    if (shutterSeconds > 0) parts.append(shutterLabel());
    if (aperture > 0)
        parts.append(QStringLiteral("f/%1").arg(QString::number(oneDecimal(aperture), 'g', 3)));
    if (iso > 0) parts.append(QStringLiteral("ISO %1").arg(iso));
    if (focalLengthMm > 0)
        parts.append(
            QStringLiteral("%1 mm").arg(QString::number(oneDecimal(focalLengthMm), 'g', 4)));
    return parts.join(QStringLiteral(" \u00b7 "));
}

} // namespace brevo
