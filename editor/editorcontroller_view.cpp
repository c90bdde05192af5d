// The editor's tool and crop mode, the compare mode and what the editor is
// busy with.
#include "editorcontroller.h"

namespace brevo
{

void EditorController::setCropMode(bool on)
{
    if (on == m_cropMode) return;
    if (on) {
        if (!hasPhoto()) return;
        m_cropMode = true;
        emit cropModeChanged();
        if (m_tool != QLatin1String("crop")) {
            m_tool = QStringLiteral("crop");
            emit toolChanged();
        }
    } else {
        m_cropMode = false;
        emit cropModeChanged();
        if (m_tool == QLatin1String("crop")) {
            m_tool = QStringLiteral("none");
            emit toolChanged();
        }
        commit(QStringLiteral("Crop"));
    }
    // The geometry stage changes between the whole frame and the crop.
    requestRender();
}

void EditorController::setTool(const QString& name)
{
    static const QStringList tools{QStringLiteral("none"), QStringLiteral("crop"),
                                   QStringLiteral("remove"), QStringLiteral("mask")};
    if (!tools.contains(name) || name == m_tool) return;
    if (!hasPhoto() && name != QLatin1String("none")) return;
    if (name == QLatin1String("crop")) {
        setCropMode(true);
        return;
    }
    // Leaving crop mode commits the crop and sets the tool to "none".
    if (m_cropMode) setCropMode(false);
    m_tool = name;
    m_masks.toolSwitched();
    emit toolChanged();
    // The mask overlay is drawn only for the mask tool.
    requestRender();
    // Both tools offer the people in the photograph, so look for them at once.
    if (name == QLatin1String("remove") || name == QLatin1String("mask")) findPeople();
    readOwnSizeAhead();
}

void EditorController::setCompareMode(const QString& mode)
{
    static const QStringList modes{QStringLiteral("after"), QStringLiteral("before"),
                                   QStringLiteral("split"), QStringLiteral("side"),
                                   QStringLiteral("stack"), QStringLiteral("reference")};
    if (mode == m_compareMode || !modes.contains(mode)) return;
    m_compareMode = mode;
    emit compareModeChanged();
}

bool EditorController::busy() const
{
    return m_renderInFlight || m_findingSubject || m_masks.cuttingOut() || m_matching;
}

QString EditorController::busyText() const
{
    if (m_matching) return QStringLiteral("Matching exposures…");
    if (m_masks.cuttingOut()) return QStringLiteral("Cutting out the subject…");
    if (m_findingSubject) return QStringLiteral("Finding the subject…");
    const QList<HealStroke>& strokes = m_workingSettings.heal;
    if (m_renderInFlight && !strokes.isEmpty() && strokes != m_healedStrokes)
        return QStringLiteral("Removing…");
    return {};
}

} // namespace brevo
