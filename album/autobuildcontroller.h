#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

namespace brevo
{

class AlbumController;
class PhotoListModel;
class ProjectSession;
class ThumbnailCache;

// The automatic album builder behind app.autoBuild.
class AutoBuildController : public QObject
{
    Q_OBJECT

  public:
    explicit AutoBuildController(QObject* parent = nullptr);
    ~AutoBuildController() override;

    // Follows another project, or none (a null session detaches it).
    void setContext(ProjectSession* session, PhotoListModel* photos,
                    std::shared_ptr<ThumbnailCache> thumbnails, AlbumController* albums);

    ProjectSession* session() const;
    PhotoListModel* photos() const;
    const std::shared_ptr<ThumbnailCache>& thumbnails() const { return m_thumbnails; }
    AlbumController* albums() const;

  signals:
    void contextChanged();
    void notify(const QString& message, bool isError);

  private:
    QPointer<ProjectSession> m_session;
    QPointer<PhotoListModel> m_photos;
    std::shared_ptr<ThumbnailCache> m_thumbnails;
    QPointer<AlbumController> m_albums;
};

} // namespace brevo
