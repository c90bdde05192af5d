#pragma once

#include <QObject>
#include <QRectF>
#include <QString>

#include <memory>

// The real album controller on a temporary project with one spread of two
// frames, for Qt Quick Tests of the spread canvas.
class LiveAlbumRig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* album READ album CONSTANT)

  public:
    explicit LiveAlbumRig(QObject* parent = nullptr);
    ~LiveAlbumRig() override;

    QObject* album() const;
    // Undo steps recorded so far and the label of the last one.
    Q_INVOKABLE int steps() const;
    Q_INVOKABLE QString lastStep() const;
    // Where the layer lies on the spread, in millimetres.
    Q_INVOKABLE QRectF layerRect(int index) const;

  private:
    struct Project;
    std::unique_ptr<Project> m_project;
};

void registerAlbumRig();
