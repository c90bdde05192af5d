// Image-reader plug-in for HEIC/HEIF, linked into the program itself so that
// every QImageReader of the application reads these files.
#define QT_STATICPLUGIN

#include "heifreader.h"

#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QVariant>

namespace brevo
{

namespace
{

class HeifHandler : public QImageIOHandler
{
  public:
    bool canRead() const override
    {
        if (loaded_) return heif::isHeif(bytes_.left(64));
        if (!device() || !heif::isHeif(device()->peek(64))) return false;
        setFormat("heic");
        return true;
    }

    bool read(QImage* image) override
    {
        const QImage picture = heif::decode(bytes());
        if (picture.isNull()) return false;
        *image = picture;
        return true;
    }

    bool supportsOption(ImageOption option) const override { return option == Size; }

    QVariant option(ImageOption option) const override
    {
        if (option != Size) return {};
        const QSize size = heif::pictureSize(bytes());
        return size.isValid() ? QVariant(size) : QVariant();
    }

  private:
    // The whole file, read once: the size query and the decode both need it.
    const QByteArray& bytes() const
    {
        if (!loaded_ && device()) {
            bytes_ = device()->readAll();
            loaded_ = true;
        }
        return bytes_;
    }

    mutable QByteArray bytes_;
    mutable bool loaded_ = false;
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
