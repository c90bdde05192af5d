#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace brevo::test
{
struct EditorRig;
} // namespace brevo::test

// The real editor on a temporary project, given photographs that carry
// capture facts: a tagged JPEG and a DNG written for a known light.
class LiveShotRig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* editor READ editor CONSTANT)

  public:
    explicit LiveShotRig(QObject* parent = nullptr);
    ~LiveShotRig() override;

    QObject* editor() const;

    // A JPEG tagged ISO 400, 50 mm, f/2.8 and 1/250 s, shown and loaded.
    Q_INVOKABLE bool addTaggedJpeg();
    // A DNG of the same shot under a 5500 K light, shown and loaded.
    Q_INVOKABLE bool addRaw();
    Q_INVOKABLE int steps() const;
    Q_INVOKABLE QString lastLabel() const;

  private:
    bool addFile(const QString& path);

    std::unique_ptr<brevo::test::EditorRig> m_rig;
};

void registerShotRig();
