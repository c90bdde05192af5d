#pragma once

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

class QThread;

namespace brevo
{

// One photograph to export.
struct ExportItem {
    QString path;
    // The file name without its last extension: the base of the output name.
    QString name;
    QByteArray edits;
    int rotation = 0;
};

struct ExportOptions {
    QString folder;
    // "jpg", "png", "tif" (8 bits per channel) or "tif16".
    QString format = QStringLiteral("jpg");
    int quality = 92;
    // 0, or anything not below the photograph's long side: full size.
    int maxEdge = 0;
    QString sharpen = QStringLiteral("none");
    QString watermark;
    QString watermarkPosition = QStringLiteral("bottomRight");
    int watermarkSize = 4;
    int watermarkOpacity = 60;
    QString suffix;

    bool operator==(const ExportOptions&) const = default;
};

struct ExportSummary {
    int exported = 0;
    int failed = 0;
    bool cancelled = false;
    QStringList files;
    QStringList errors;
    // The names of the photographs that failed, in the order of their errors.
    QStringList failedNames;
    // The names of the photographs a cancel left unwritten, in their order.
    QStringList skippedNames;
};

struct ExportOutcome {
    std::optional<QString> path;
    QString error;
};

// Where applyWatermark puts its text: the font's pixel size, the margin, the
// box of the text and its shadow on the picture, and the scale that fits it
// into the width.
struct WatermarkLayout {
    QString text;
    int pixelSize = 0;
    int margin = 0;
    QRectF box;
    double scale = 1;
    // The pen origin of the text inside the box, and the shadow's offset from
    // it, both before scaling.
    QPointF baseline;
    double shadow = 0;
};

// Writes developed photographs one after another on a low-priority thread of
// its own, reading the next photograph and writing the one before meanwhile;
// cancelled between photographs.
class PhotoExportJob : public QObject
{
    Q_OBJECT

  public:
    // What exports one photograph; replaceable so that tests can hold a run
    // or make photographs fail.
    using Exporter = std::function<ExportOutcome(const ExportItem&, const ExportOptions&)>;

    explicit PhotoExportJob(QObject* parent = nullptr);
    ~PhotoExportJob() override;

    // Nothing while a run is in progress or without items.
    void start(const QList<ExportItem>& items, const ExportOptions& options);
    void cancel();
    bool running() const { return m_thread != nullptr; }
    void setExporter(Exporter exporter);

    static bool isFormat(const QString& format);
    static ExportOutcome exportOne(const ExportItem& item, const ExportOptions& options);
    static WatermarkLayout watermarkLayout(QSize picture, const ExportOptions& options);
    static QFont watermarkFont(int pixelSize);
    static void applyWatermark(QImage& image, const ExportOptions& options);
    // The first free path for the photograph in the folder; never one that exists.
    static QString outputPath(const QString& name, const ExportOptions& options);

  signals:
    // Emitted from a worker thread as each photograph's file is finished.
    void progress(int done, int total);
    void finished(const brevo::ExportSummary& summary);

  private:
    QThread* m_thread = nullptr;
    std::atomic_bool m_cancel{false};
    // Empty: exportOne's steps, each on the photograph of its turn.
    Exporter m_exporter;
};

} // namespace brevo

Q_DECLARE_METATYPE(brevo::ExportSummary)
