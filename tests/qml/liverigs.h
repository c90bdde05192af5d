#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

// Real controllers for Qt Quick Tests that drive the left panel end to end:
// the editor on a temporary project, and the preset-pack manager on a fake
// site signed with a key made for the run.
void registerLiveRigs();

namespace brevo::test
{
struct EditorRig;
struct FakeSite;
} // namespace brevo::test

namespace brevo
{
class PresetPacks;
}

class LiveEditorRig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* editor READ editor CONSTANT)

  public:
    explicit LiveEditorRig(QObject* parent = nullptr);
    ~LiveEditorRig() override;

    QObject* editor() const;

    // Adds a drawn photograph to the project, shows it and waits for its source.
    Q_INVOKABLE bool addPhoto();
    // Adds a plain drawn photograph of that size, shows it and waits for it.
    Q_INVOKABLE bool addPlainPhoto(int width, int height);
    // From now on the people detection sees one person in the middle of the
    // drawn two-box photograph.
    Q_INVOKABLE void seeOnePerson();
    // Gives the shown photograph that many removals, without a step.
    Q_INVOKABLE void fillRemovals(int count);
    Q_INVOKABLE void undo();
    Q_INVOKABLE QString lastMessage() const;

  private:
    std::unique_ptr<brevo::test::EditorRig> m_rig;
};

class LivePacksRig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* packs READ packs CONSTANT)

  public:
    explicit LivePacksRig(QObject* parent = nullptr);
    ~LivePacksRig() override;

    QObject* packs() const;

    // Lists a pack of `looks` looks and serves it; `flaw` "signature" signs it
    // with another key, "digest" lists another digest.
    Q_INVOKABLE void offer(const QString& id, const QString& name, int looks,
                           const QString& flaw = QString());
    Q_INVOKABLE void withdraw(const QString& id);
    // While held, every fetch waits for release().
    Q_INVOKABLE void hold();
    Q_INVOKABLE void release();
    Q_INVOKABLE int requestCount() const;

  private:
    struct Shop;
    std::unique_ptr<Shop> m_shop;
};

// The real application controller on a temporary project of drawn
// photographs, with the "spread" pictures served to the engine the rig lives
// in, for Qt Quick Tests of the carousel designer's tools.
class LiveAppRig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* app READ app CONSTANT)

  public:
    explicit LiveAppRig(QObject* parent = nullptr);
    ~LiveAppRig() override;

    QObject* app() const;

    // Adds that many drawn photographs, each a picture file on disk.
    Q_INVOKABLE bool addPhotos(int count);
    // Covers slide i of the open carousel with a shape of colour i, under
    // everything else on it.
    Q_INVOKABLE bool paintSlides(const QStringList& colours);
    // Serves the album controller's canvas pictures to this rig's engine.
    Q_INVOKABLE bool serveCanvas();
    Q_INVOKABLE int steps() const;
    Q_INVOKABLE QString lastStep() const;

  private:
    struct Project;
    std::unique_ptr<Project> m_project;
};
