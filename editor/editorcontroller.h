#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace brevo
{

class CatalogStore;
class PhotoListModel;
class PresetPacks;
class ProjectSession;

// The photo editor behind app.editor: develops the current photograph of the
// photo list and commits its recipe to the open project.
class EditorController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(
        QString exportFormat READ exportFormat WRITE setExportFormat NOTIFY exportFormatChanged)

  public:
    explicit EditorController(QObject* parent = nullptr);
    ~EditorController() override;

    // Follows another project, or none; either pointer may be null. The
    // catalog stays for the life of the program.
    void setContext(ProjectSession* session, PhotoListModel* photos, CatalogStore* catalog);
    void setPresetPacks(PresetPacks* packs);
    // Stores the pending development change as one undo step under label.
    Q_INVOKABLE void commit(const QString& label);

    // The editor workspace is shown; leaving it stores the pending change.
    bool active() const { return m_active; }
    void setActive(bool active);
    // "jpg", "png", "tif" or "tif16": the format last chosen for photo exports.
    QString exportFormat() const { return m_exportFormat; }
    void setExportFormat(const QString& format);

    ProjectSession* session() const;
    PhotoListModel* photos() const;
    CatalogStore* catalog() const { return m_catalog; }
    PresetPacks* presetPacks() const;

  signals:
    void contextChanged();
    void activeChanged();
    void exportFormatChanged();
    void notify(const QString& message, bool isError);
    // A new picture file was written that belongs in the project.
    void photoCreated(const QString& path);

  private:
    QPointer<ProjectSession> m_session;
    QPointer<PhotoListModel> m_photos;
    CatalogStore* m_catalog = nullptr;
    QPointer<PresetPacks> m_presetPacks;
    bool m_active = false;
    QString m_exportFormat = QStringLiteral("jpg");
};

} // namespace brevo
