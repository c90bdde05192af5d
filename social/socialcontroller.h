#pragma once

#include "album.h"
#include "collage.h"
#include "exportprogress.h"
#include "layoutphoto.h"
#include "slidegeometry.h"
#include "slidelayouts.h"
#include "socialexport.h"
#include "templates.h"

#include <QFutureWatcher>
#include <QHash>
#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>

namespace brevo
{

class AlbumController;
class PhotoListModel;
class ProjectSession;

namespace social
{
struct CarouselDesign;
}

// The carousel and collage designer behind app.social. It keeps no documents of
// its own: every command changes a copy of the session's active document and
// hands it back as one undoable step.
class SocialController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList carousels READ carousels NOTIFY documentsChanged)
    Q_PROPERTY(QVariantList collages READ collages NOTIFY documentsChanged)
    Q_PROPERTY(QString kind READ kind NOTIFY documentsChanged)
    Q_PROPERTY(QVariantMap current READ current NOTIFY documentsChanged)
    Q_PROPERTY(QStringList warnings READ warnings NOTIFY documentsChanged)
    Q_PROPERTY(QVariantList carouselPresets READ carouselPresets CONSTANT)
    Q_PROPERTY(QVariantList collagePresets READ collagePresets CONSTANT)
    Q_PROPERTY(int maxSlides READ maxSlides CONSTANT)
    Q_PROPERTY(QVariantList designCategories READ designCategories CONSTANT)
    Q_PROPERTY(int designCount READ designCount CONSTANT)
    Q_PROPERTY(int maxCollagePhotos READ maxCollagePhotos CONSTANT)
    Q_PROPERTY(double marginPx READ marginPx WRITE setMarginPx NOTIFY looksChanged)
    Q_PROPERTY(double spacingPx READ spacingPx WRITE setSpacingPx NOTIFY looksChanged)
    Q_PROPERTY(double radiusPx READ radiusPx WRITE setRadiusPx NOTIFY looksChanged)
    Q_PROPERTY(double borderPx READ borderPx WRITE setBorderPx NOTIFY looksChanged)
    Q_PROPERTY(QString borderColor READ borderColor WRITE setBorderColor NOTIFY looksChanged)
    Q_PROPERTY(QVariantList suggestions READ suggestions NOTIFY suggestionsChanged)
    Q_PROPERTY(int suggestionPhotos READ suggestionPhotos NOTIFY suggestionsChanged)
    Q_PROPERTY(bool exporting READ exporting NOTIFY exportChanged)
    Q_PROPERTY(int exportDone READ exportDone NOTIFY exportChanged)
    Q_PROPERTY(int exportTotal READ exportTotal NOTIFY exportChanged)
    Q_PROPERTY(QString lastExportFormat READ lastExportFormat NOTIFY lastExportChanged)
    Q_PROPERTY(QUrl lastExportFolder READ lastExportFolder NOTIFY lastExportChanged)

  public:
    static constexpr int kMaxSlides = social::kMaxSlides;
    static constexpr int kMaxCollagePhotos = 12;

    explicit SocialController(QObject* parent = nullptr);
    // Waits for a running export, which reads the cancel flag this object owns.
    ~SocialController() override;

    // Follows another project, or none (a null session detaches it).
    void setContext(ProjectSession* session, PhotoListModel* photos, AlbumController* albums);

    ProjectSession* session() const;
    PhotoListModel* photos() const;
    AlbumController* albums() const;

    QVariantList carousels() const;
    QVariantList collages() const;
    QString kind() const;
    QVariantMap current() const { return m_current; }
    QStringList warnings() const { return m_warnings; }
    QVariantList carouselPresets() const;
    QVariantList collagePresets() const;
    int maxSlides() const { return kMaxSlides; }
    QVariantList designCategories() const;
    int designCount() const;
    int maxCollagePhotos() const { return kMaxCollagePhotos; }

    double marginPx() const { return m_marginPx; }
    double spacingPx() const { return m_spacingPx; }
    double radiusPx() const { return m_radiusPx; }
    double borderPx() const { return m_borderPx; }
    QString borderColor() const { return m_borderColor; }
    void setMarginPx(double value);
    void setSpacingPx(double value);
    void setRadiusPx(double value);
    void setBorderPx(double value);
    void setBorderColor(const QString& value);

    QVariantList suggestions() const { return m_suggestions; }
    int suggestionPhotos() const { return m_suggestionPhotos; }
    bool exporting() const { return m_export.running; }
    int exportDone() const { return m_export.done; }
    int exportTotal() const { return m_export.total; }
    // From the open document's exports in the project's history: the picture
    // format of the latest ("jpg" before any) and the folder it went to
    // (empty before any, or when it has gone since).
    QString lastExportFormat() const;
    QUrl lastExportFolder() const;

    // Documents.
    Q_INVOKABLE void enter(const QString& kind);
    Q_INVOKABLE QString create(const QString& kind, const QString& name, const QString& presetId,
                               int slides);
    Q_INVOKABLE bool open(const QString& id);
    Q_INVOKABLE bool rename(const QString& name);
    Q_INVOKABLE QString duplicate();
    Q_INVOKABLE bool remove();

    // Canvas size and slides.
    Q_INVOKABLE bool setPreset(const QString& presetId);
    Q_INVOKABLE bool setSize(int widthPx, int heightPx);
    Q_INVOKABLE bool setSlides(int slides);
    Q_INVOKABLE bool insertSlide(int after);
    Q_INVOKABLE bool deleteSlide(int slide);
    Q_INVOKABLE bool moveSlide(int slide, int delta);
    Q_INVOKABLE int placeOnSlides(double marginPx);

    // One-step carousels and panoramas.
    Q_INVOKABLE int autoBuild(const QString& presetId, int slides, int perSlide);
    Q_INVOKABLE bool addPanorama(int first, int count);

    // Collage suggestions and the frame look.
    Q_INVOKABLE void suggest();
    Q_INVOKABLE bool applySuggestion(int index);
    Q_INVOKABLE bool restyle();

    // Built-in designs.
    Q_INVOKABLE QVariantList designs(const QString& category, const QString& search);
    Q_INVOKABLE bool applyDesign(const QString& id);
    Q_INVOKABLE QString createFromDesign(const QString& designId, const QString& name,
                                         const QString& presetId);

    // Slide layouts.
    Q_INVOKABLE int slidePhotos(int slide, int span) const;
    Q_INVOKABLE QVariantList slideLayouts(int slide, int span, int photos) const;
    Q_INVOKABLE bool applySlideLayout(int slide, int span, const QString& id);
    Q_INVOKABLE bool stepSlideLayout(int slide, int delta);

    // Picture export.
    Q_INVOKABLE void exportPictures(const QString& folder, const QString& format, bool archive);
    Q_INVOKABLE void cancelExport();

    // Recomputes the summary and the warnings of the active document.
    void refresh();

    // Shared by the commands.
    Album active() const;
    // The active document as the designer shows it, with what is typed and
    // pending in it stored first: what a change is built from.
    Album editing();
    QVariantList listOf(const QString& kind) const;
    double mm(double px) const;
    bool fail(const QString& message);
    bool commit(const Album& album, const QString& label);
    void convertLegacy();
    QStringList selectedInLibraryOrder() const;
    QHash<QString, double> aspectsOf(const QStringList& ids) const;
    TemplateOptions layoutOptions() const;
    social::FrameLook frameLook() const;
    QList<LayoutPhoto> photosForCollage(QStringList* ids) const;
    QVariantMap previewOf(const social::CarouselDesign& design);
    // The preview as designs() lists it: for a caller in script, a script
    // value made once per design, so a listing does not copy every preview
    // into script again; the map otherwise.
    QVariant listedPreview(const social::CarouselDesign& design);
    static QStringList carouselPhotos(const Album& album);
    // The name a document's pictures are written under: no folder separators,
    // no ".." runs, "Export" when nothing is left.
    static QString exportBaseName(const QString& documentName);
    const QHash<QString, QString>& slideLayoutMemory() const { return m_slideLayoutMemory; }

  signals:
    void contextChanged();
    void documentsChanged();
    void looksChanged();
    void suggestionsChanged();
    void exportChanged();
    void lastExportChanged();
    void slideRequested(int slide, int count);
    void notify(const QString& message, bool isError);

  private:
    // Forgets the suggestions; true when the interface showed some.
    bool dropSuggestions();
    void exportEnded();
    QString memoryKey(const QString& documentId, int slide) const;

    QPointer<ProjectSession> m_session;
    QPointer<PhotoListModel> m_photos;
    QPointer<AlbumController> m_albums;
    // Advances with every setContext, so a finished export knows its project.
    quint64 m_context = 0;

    QVariantMap m_current;
    QStringList m_warnings;
    int m_unjudged = 0; // photographs whose files are still being judged

    QVariantList m_suggestions;
    QList<collage::Suggestion> m_storedSuggestions;
    QStringList m_suggestionIds;
    // The document the stored suggestions were made for: they fit no other.
    QString m_suggestionDocument;
    int m_suggestionPhotos = 0;

    QHash<QString, QVariantMap> m_designPreviews;
    // The previews as script values of the engine that shows this controller;
    // read only by the interface, so sharing them between listings is safe.
    QHash<QString, QJSValue> m_designValues;
    QPointer<QJSEngine> m_designEngine;
    QHash<QString, QString> m_slideLayoutMemory;

    double m_marginPx = 24;
    double m_spacingPx = 12;
    double m_radiusPx = 0;
    double m_borderPx = 0;
    QString m_borderColor = QStringLiteral("#ffffff");

    ExportProgress m_export;
    QFutureWatcher<SocialExportSummary> m_watcher;
    Album m_exportDocument;
    SocialExportOptions m_exportOptions;
    quint64 m_exportContext = 0;
};

} // namespace brevo
