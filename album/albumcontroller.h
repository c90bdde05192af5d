#pragma once

#include "album.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace brevo
{

class PhotoListModel;
class ProjectSession;
class ThumbnailCache;

// The album designer behind app.album: edits the open project's active
// document (album, collage or carousel).
class AlbumController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool hasAlbum READ hasAlbum NOTIFY documentChanged)

  public:
    // Lays every spread of an album out again after its page shape changed;
    // the count receives the spreads with photographs that found no layout.
    using Relayout = std::function<Album(const Album& album, int* unlaid)>;

    explicit AlbumController(QObject* parent = nullptr);
    ~AlbumController() override;

    // Follows another project, or none (a null session detaches it).
    void setContext(ProjectSession* session, PhotoListModel* photos,
                    std::shared_ptr<ThumbnailCache> thumbnails);

    // The album or carousel designer is shown; showing it gives the open
    // project an album when it has none.
    bool active() const { return m_active; }
    void setActive(bool active);
    // A document is open in the designer.
    bool hasAlbum() const;

    ProjectSession* session() const;
    PhotoListModel* photos() const;
    const std::shared_ptr<ThumbnailCache>& thumbnails() const { return m_thumbnails; }

    // Empty: the page format changes without laying spreads out again.
    Relayout relayout;

  signals:
    void contextChanged();
    void activeChanged();
    void documentChanged();
    void notify(const QString& message, bool isError);

  private:
    QPointer<ProjectSession> m_session;
    QPointer<PhotoListModel> m_photos;
    std::shared_ptr<ThumbnailCache> m_thumbnails;
    bool m_active = false;
};

} // namespace brevo
