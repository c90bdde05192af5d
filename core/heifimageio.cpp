// Image-reader plug-in for HEIC/HEIF, linked into the program itself so that
// every QImageReader of the application reads these files.
#define QT_STATICPLUGIN

#include "detail/heifreader.h"
#include "formats.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <utility>

namespace brevo
{

namespace
{

class HeifHandler : public QImageIOHandler
{
  public:
    bool canRead() const override
    {
        if (buffer_.isOpen()) return heif::isHeif(buffer_.data().left(64));
        if (!device() || !heif::isHeif(device()->peek(64))) return false;
        setFormat("heic");
        return true;
    }

    bool read(QImage* image) override
    {
        QImage picture;
        // A reduced picture comes from the file's own small one where that
        // is at least half the size asked for: the whole picture of a large
        // file costs seconds and gigabytes to decode.
        if (scaled_.isValid() &&
            formats::ownThumbnailServes(fromStart(heif::thumbnailSize), scaled_))
            picture = fromStart(heif::thumbnail);
        // Otherwise a reduced one is averaged from the decoder's planes: the
        // whole picture in RGB costs several times as much memory.
        const int side = std::max(scaled_.width(), scaled_.height());
        if (picture.isNull() && scaled_.isValid())
            picture =
                fromStart([side](QIODevice& file) { return heif::decodeReduced(file, side); });
        else if (picture.isNull())
            picture = fromStart(heif::decode);
        if (picture.isNull()) return false;
        // Fitted, never stretched nor enlarged: a size box may declare
        // another size than the picture has.
        if (scaled_.isValid() && std::max(picture.width(), picture.height()) > side)
            picture = picture.scaled(picture.size().scaled(side, side, Qt::KeepAspectRatio),
                                     Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (picture.isNull()) return false;
        *image = picture;
        return true;
    }

    bool supportsOption(ImageOption option) const override
    {
        return option == Size || option == ScaledSize;
    }

    QVariant option(ImageOption option) const override
    {
        if (option == ScaledSize) return scaled_;
        if (option != Size) return {};
        // Readers ask for the size several times a decode; each answer walks
        // the file's boxes and parameter sets.
        if (!size_) size_ = fromStart(heif::pictureSize);
        return size_->isValid() ? QVariant(*size_) : QVariant();
    }

    void setOption(ImageOption option, const QVariant& value) override
    {
        if (option == ScaledSize) scaled_ = value.toSize();
    }

  private:
    // Runs a query on the device from the picture's first byte and goes back
    // there afterwards, where canRead peeks. Each query reads only the boxes
    // it needs; a stream, which cannot seek, is held in memory once.
    template <typename Query>
    auto fromStart(Query query) const -> decltype(query(std::declval<QIODevice&>()))
    {
        QIODevice* file = device();
        if (!file) return {};
        if (file->isSequential()) {
            if (!buffer_.isOpen()) {
                buffer_.setData(file->readAll());
                buffer_.open(QIODevice::ReadOnly);
            }
            file = &buffer_;
        }
        if (!start_) start_ = file->pos();
        if (!file->seek(*start_)) return {};
        auto result = query(*file);
        file->seek(*start_);
        return result;
    }

    QSize scaled_;
    mutable std::optional<QSize> size_;
    mutable QBuffer buffer_;
    mutable std::optional<qint64> start_;
};

} // namespace

class HeifImageIoPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "heifplugin.json")

  public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override
    {
        if (format == "heic" || format == "heif") return CanRead;
        if (!format.isEmpty() || !device || !device->isReadable()) return {};
        return heif::isHeif(device->peek(64)) ? CanRead : Capabilities();
    }

    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override
    {
        auto* handler = new HeifHandler;
        handler->setDevice(device);
        handler->setFormat(format.isEmpty() ? QByteArray("heic") : format);
        return handler;
    }
};

} // namespace brevo

#include "heifimageio.moc"
