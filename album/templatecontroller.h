#pragma once

#include "album.h"

#include <QObject>
#include <QPointer>

namespace brevo
{

class AlbumController;
class CatalogStore;
class ProjectSession;

// The album templates behind app.templates: the library of layouts, applying
// them to spreads and laying albums out again.
class TemplateController : public QObject
{
    Q_OBJECT

  public:
    explicit TemplateController(QObject* parent = nullptr);
    ~TemplateController() override;

    // Keeps the catalog, which holds the user's templates and favourites.
    void initialize(CatalogStore* catalog);
    // Follows another project, or none (a null session detaches it).
    void setContext(ProjectSession* session, AlbumController* albums);
    // The album with every spread laid out again; count (may be null) receives
    // the spreads with photographs that found no layout.
    Album relaidOut(const Album& album, int* count);

    CatalogStore* catalog() const { return m_catalog; }
    ProjectSession* session() const;
    AlbumController* albums() const;

  signals:
    void contextChanged();
    void notify(const QString& message, bool isError);

  private:
    CatalogStore* m_catalog = nullptr;
    QPointer<ProjectSession> m_session;
    QPointer<AlbumController> m_albums;
};

} // namespace brevo
