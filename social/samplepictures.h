#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringView>

namespace brevo
{

// The sample photographs that fill the frames of layout and design previews.
// The same key always picks the same pictures, and the frames of one key do
// not repeat until every picture has had its turn.
namespace samples
{

inline constexpr int kLandscapeCount = 30;
inline constexpr int kPortraitCount = 109;

// 32-bit FNV-1a over the key's UTF-16 code units.
quint32 hash(QStringView key);
// The resource path of the picture for a frame of `key`: a landscape picture
// for wide frames, a portrait one otherwise.
QString path(QStringView key, int slot, bool wide);
// The same picture as a URL for an Image.
QString url(QStringView key, int slot, bool wide);

// The size a picture covering `pixels` is decoded at: 16, 24, 32, 48, … 192,
// so that frames of about one size share it, and 0 (the picture's own size)
// past the last step, which is under every sample's short side, as a larger
// request would be decoded enlarged.
int step(double pixels);

// The picture at `path`, decoded at the steps that cover `cover` (in pixels)
// rather than at its own, and kept for the next caller. Safe from any
// thread; a null image when the picture cannot be read.
QImage picture(const QString& path, QSize cover);

} // namespace samples

// The sample choice for pictures made in script.
class SamplePhotos : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int landscapeCount READ landscapeCount CONSTANT)
    Q_PROPERTY(int portraitCount READ portraitCount CONSTANT)

  public:
    using QObject::QObject;

    int landscapeCount() const { return samples::kLandscapeCount; }
    int portraitCount() const { return samples::kPortraitCount; }

    Q_INVOKABLE double hash(const QString& key) const { return samples::hash(key); }
    Q_INVOKABLE QString pad(int n, int width) const;
    Q_INVOKABLE QString url(const QString& key, int slot, bool wide) const;
    Q_INVOKABLE int step(double pixels) const { return samples::step(pixels); }
};

} // namespace brevo
