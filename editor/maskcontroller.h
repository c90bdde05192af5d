#pragma once

#include "developsettings.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace brevo
{

class EditorController;

// Masks behind app.editor.masking: the local adjustments of the editor's
// current photograph, their tint on the picture, people masks, subject
// selections and the subject cut-out; points as shown.
class MaskController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList masks READ masks NOTIFY masksChanged)
    Q_PROPERTY(int activeMask READ activeMask WRITE setActiveMask NOTIFY activeMaskChanged)
    Q_PROPERTY(bool showMask READ showMask WRITE setShowMask NOTIFY activeMaskChanged)
    Q_PROPERTY(bool autoHideTint READ autoHideTint WRITE setAutoHideTint NOTIFY activeMaskChanged)
    Q_PROPERTY(bool tintHidden READ tintHidden NOTIFY activeMaskChanged)
    Q_PROPERTY(bool overlayVisible READ overlayVisible NOTIFY activeMaskChanged)
    Q_PROPERTY(QString overlayMode READ overlayMode WRITE setOverlayMode NOTIFY activeMaskChanged)

  public:
    // What a cut-out's work needs, copied when it is asked for.
    struct CutoutRequest {
        QString sourcePath;
        DevelopSettings recipe;
        QImage matte;
        // Where the project lay when the cut-out began: its folder takes the file.
        QString projectPath;
        QString fileName;
    };
    // Writes the developed photograph with everything but the subject clear as
    // a new PNG beside the project; the file's path, or empty on failure.
    static QString writeCutout(const CutoutRequest& request);
    // The reach of the edge-colour pass for a picture of that size.
    static int cutoutEdgeRadius(QSize picture);

    // Works on the editor's working recipe; masks follow its settings.
    explicit MaskController(EditorController& editor);

    QVariantList masks() const;
    int activeMask() const { return m_activeMask; }
    void setActiveMask(int index);
    bool showMask() const { return m_showMask; }
    void setShowMask(bool on);
    bool autoHideTint() const { return m_autoHideTint; }
    void setAutoHideTint(bool on);
    bool tintHidden() const { return m_tintHidden && m_showMask; }
    bool overlayVisible() const { return m_showMask && (!m_tintHidden || m_maskPeek); }
    QString overlayMode() const { return m_overlayMode; }
    void setOverlayMode(const QString& mode);
    // The mask whose tint the next render draws, or -1.
    int tintedMask() const;
    // A cut-out is being written; part of the editor's busy.
    bool cuttingOut() const { return m_cuttingOut; }
    // Brings a tint that stepped aside back.
    void showTint();
    // Lets the active mask's tint step aside while its adjustments move.
    void hideTintForAdjusting();
    // Another tool ends a peek and brings the tint back.
    void toolSwitched();
    // Another photograph has no chosen mask; announced by the editor's switch.
    void forgetActiveMask() { m_activeMask = -1; }
    // A mask just added stays out of the project until a commit stores it
    // with what it holds; one left before then (Escape, another tool or
    // photograph) goes without a trace.
    void dropPendingMasks();
    // The working recipe was stored, or replaced: no added mask is pending.
    void forgetPendingMasks() { m_pendingMasks = 0; }
    // The working recipe without the masks added that no commit stored yet.
    DevelopSettings withoutPendingMasks() const;
    void setActiveMaskForTest(int index) { m_activeMask = index; }

    Q_INVOKABLE int addMask(const QString& kind);
    Q_INVOKABLE void paintMask(const QVariantList& points, double radius, double feather,
                               bool erase, double flow = 1, double density = 1,
                               bool autoMask = false, double smoothing = 0);
    Q_INVOKABLE void setMaskLine(double x0, double y0, double x1, double y1);
    Q_INVOKABLE void setMaskEllipse(double cx, double cy, double rx, double ry, double feather);
    Q_INVOKABLE void setMaskAdjust(int index, const QString& name, double value);
    Q_INVOKABLE void setMaskAmount(int index, double amount);
    Q_INVOKABLE void setMaskTarget(int index, const QString& name, double value);
    Q_INVOKABLE void pickMaskColor(double x, double y);
    Q_INVOKABLE void addMaskPart(const QString& kind, const QString& op, double x = -1,
                                 double y = -1);
    Q_INVOKABLE void removeMaskPart(int mask, int part);
    Q_INVOKABLE void invertMask(int index);
    Q_INVOKABLE void removeMask(int index);
    Q_INVOKABLE void peekMask(bool on);
    Q_INVOKABLE void toggleMaskOverlay();
    Q_INVOKABLE void addPeopleMask(const QVariantList& persons, const QStringList& parts);
    Q_INVOKABLE void setPeopleMask(int index, const QVariantList& persons,
                                   const QStringList& parts);
    Q_INVOKABLE void selectSubject(bool background, double x = -1, double y = -1);
    Q_INVOKABLE void cutOutSubject();

  signals:
    void masksChanged();
    void activeMaskChanged();

  private:
    QList<MaskLayer>& layers();
    bool activeMaskValid() const;
    // A new layer of a drawn kind, placed on the picture as shown.
    MaskLayer drawnLayer(const QString& kind) const;
    // The active mask's last part of that kind, else the mask itself when of
    // that kind, else null.
    MaskLayer* activeLayerOfKind(const QString& kind);
    // Adds the part to the mask; false when the mask is gone or full.
    bool appendMaskPart(int mask, const MaskLayer& part);
    // A new raster mask from a picture-shaped area, made the active one.
    bool appendRasterMask(MaskLayer layer, const QImage& area);
    void applyPeopleMask(int index, const QList<int>& persons, const QStringList& parts);
    void maskChanged(const QString& label);
    void cutoutFinished(const QString& path, quint64 context);

    EditorController& m_editor;
    int m_activeMask = -1;
    // How many masks at the end of the working list no commit has stored yet.
    int m_pendingMasks = 0;
    bool m_showMask = true;
    QString m_overlayMode = QStringLiteral("color");
    bool m_autoHideTint = true;
    bool m_tintHidden = false;
    bool m_maskPeek = false;
    bool m_cuttingOut = false;
};

} // namespace brevo
