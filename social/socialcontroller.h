#pragma once

#include <QObject>
#include <QPointer>

namespace brevo
{

class AlbumController;
class PhotoListModel;
class ProjectSession;

// The carousel and collage designer behind app.social.
class SocialController : public QObject
{
    Q_OBJECT

  public:
    explicit SocialController(QObject* parent = nullptr);
    ~SocialController() override;

    // Follows another project, or none (a null session detaches it).
    void setContext(ProjectSession* session, PhotoListModel* photos, AlbumController* albums);

    ProjectSession* session() const;
    PhotoListModel* photos() const;
    AlbumController* albums() const;

    // Shows the document of a workspace: "album" the project's album, any
    // other kind the active carousel or collage, else the first of those.
    Q_INVOKABLE void enter(const QString& kind);

  signals:
    void contextChanged();
    void notify(const QString& message, bool isError);

  private:
    QPointer<ProjectSession> m_session;
    QPointer<PhotoListModel> m_photos;
    QPointer<AlbumController> m_albums;
};

} // namespace brevo
