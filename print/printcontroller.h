#pragma once

#include "printsizes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>

namespace brevo
{

class AlbumSource;
class CatalogStore;
class ProjectSession;

// Print sizes, lab profiles, preflight and album export behind app.print.
class PrintController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool exporting READ exporting NOTIFY exportChanged)
    Q_PROPERTY(QVariantList sizes READ sizes NOTIFY libraryChanged)

  public:
    explicit PrintController(QObject* parent = nullptr);
    ~PrintController() override;

    // Keeps the catalog, which holds the user's print sizes and profiles,
    // and reloads them from it.
    void initialize(CatalogStore* catalog);
    // Follows another project, or none (a null session detaches it).
    void setContext(ProjectSession* session, AlbumSource* albums);

    bool exporting() const { return false; }
    // The built-in sizes, then the user's own in the catalog's order.
    QList<PrintSize> allSizes() const;
    QVariantList sizes() const;
    CatalogStore* catalog() const { return m_catalog; }
    ProjectSession* session() const;
    AlbumSource* albums() const;

  signals:
    void libraryChanged();
    void contextChanged();
    void exportChanged();
    void notify(const QString& message, bool isError);

  private:
    CatalogStore* m_catalog = nullptr;
    QList<PrintSize> m_userSizes;
    QPointer<ProjectSession> m_session;
    AlbumSource* m_albums = nullptr; // owned by the application controller, outlives this
};

} // namespace brevo
