#pragma once

#include "editorcontroller.h"
#include "fakevision.h"
#include "projectrig.h"
#include "waitlimit.h"

#include <QImage>
#include <QStringList>

namespace brevo::test
{

// A 400 × 300 sky with two overlapping boxes: A at (100–200, 100–200) in red
// over B at (160–260, 120–220) in green.
QImage twoBoxScene();
// The scene's two boxes as the subject's objects, A first.
vision::Instances twoBoxObjects();

// A project in a temporary folder with its photo list and an editor that
// follows it, asking a fake vision service; the editor's messages are kept.
struct EditorRig : ProjectRig {
    // Detection and its mask refinement are slow on a busy machine.
    static constexpr int kWaitMs = test::kWaitMs;

    FakeVision vision;
    EditorController editor;
    QStringList messages;

    explicit EditorRig(const QString& projectName = QStringLiteral("T"));
    ~EditorRig();

    // Saves the picture into the rig's folder and adds it to the project; its asset id.
    QString add(const QString& fileName, const QImage& picture);
    // Makes the photograph the editor's current one.
    void show(const QString& id);
    // Adds the picture, shows it and waits until its source is loaded.
    bool ready(const QImage& picture);
    // Closes the project and opens a new one of that name in the same folder.
    void openAnother(const QString& projectName);

    QString lastLabel() const;
};

} // namespace brevo::test
