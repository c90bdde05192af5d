#pragma once

#include "photoexportjob.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace brevo
{

class EditorController;

// Photo export behind app.editor.photoExport: the options of the next
// export, each stored in the catalog as it changes, export presets, and the
// run of the export job over the editor's selection.
class PhotoExportController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        QString exportFormat READ exportFormat WRITE setExportFormat NOTIFY exportOptionsChanged)
    Q_PROPERTY(
        int exportMaxEdge READ exportMaxEdge WRITE setExportMaxEdge NOTIFY exportOptionsChanged)
    Q_PROPERTY(
        int exportQuality READ exportQuality WRITE setExportQuality NOTIFY exportOptionsChanged)
    Q_PROPERTY(
        QString exportSharpen READ exportSharpen WRITE setExportSharpen NOTIFY exportOptionsChanged)
    Q_PROPERTY(
        QString exportSuffix READ exportSuffix WRITE setExportSuffix NOTIFY exportOptionsChanged)
    Q_PROPERTY(QString exportWatermark READ exportWatermark WRITE setExportWatermark NOTIFY
                   exportOptionsChanged)
    Q_PROPERTY(QString exportWatermarkPosition READ exportWatermarkPosition WRITE
                   setExportWatermarkPosition NOTIFY exportOptionsChanged)
    Q_PROPERTY(int exportWatermarkSize READ exportWatermarkSize WRITE setExportWatermarkSize NOTIFY
                   exportOptionsChanged)
    Q_PROPERTY(int exportWatermarkOpacity READ exportWatermarkOpacity WRITE
                   setExportWatermarkOpacity NOTIFY exportOptionsChanged)
    Q_PROPERTY(bool exporting READ exporting NOTIFY exportChanged)
    Q_PROPERTY(int exportDone READ exportDone NOTIFY exportChanged)
    Q_PROPERTY(int exportTotal READ exportTotal NOTIFY exportChanged)
    Q_PROPERTY(QString exportReport READ exportReport NOTIFY exportChanged)
    Q_PROPERTY(QStringList exportFailures READ exportFailures NOTIFY exportChanged)

  public:
    // Exports what the editor has selected, from its project and catalog,
    // and says how it went through the editor's notices.
    explicit PhotoExportController(EditorController& editor);

    QString exportFormat() const { return m_options.format; }
    int exportMaxEdge() const { return m_options.maxEdge; }
    int exportQuality() const { return m_options.quality; }
    QString exportSharpen() const { return m_options.sharpen; }
    QString exportSuffix() const { return m_options.suffix; }
    QString exportWatermark() const { return m_options.watermark; }
    QString exportWatermarkPosition() const { return m_options.watermarkPosition; }
    int exportWatermarkSize() const { return m_options.watermarkSize; }
    int exportWatermarkOpacity() const { return m_options.watermarkOpacity; }
    void setExportFormat(const QString& format);
    void setExportMaxEdge(int pixels);
    void setExportQuality(int quality);
    void setExportSharpen(const QString& sharpen);
    void setExportSuffix(const QString& suffix);
    void setExportWatermark(const QString& text);
    void setExportWatermarkPosition(const QString& position);
    void setExportWatermarkSize(int percent);
    void setExportWatermarkOpacity(int percent);
    bool exporting() const { return m_job.running(); }
    int exportDone() const { return m_done; }
    int exportTotal() const { return m_total; }
    Q_INVOKABLE QVariantList exportPresets() const;
    Q_INVOKABLE bool applyExportPreset(const QString& name);
    Q_INVOKABLE bool saveExportPreset(const QString& name);
    Q_INVOKABLE bool deleteExportPreset(const QString& name);
    Q_INVOKABLE void exportSelection(const QString& folder, const QString& format);
    Q_INVOKABLE void cancelExport();
    // The last run that failed on some photographs, held until dismissed or
    // its project goes: its counts, and each failed photograph with the reason.
    QString exportReport() const { return m_report; }
    QStringList exportFailures() const { return m_failures; }
    Q_INVOKABLE void dismissExportReport();
    // The editor's project changed: the failures of a run in the one before,
    // done or still running, are not named in it.
    void projectChanged();
    PhotoExportJob& exportJob() { return m_job; }

    // Reads the options of the editor's catalog back, as when it changes.
    void loadExportOptions();

  signals:
    void exportOptionsChanged();
    void exportPresetsChanged();
    void exportChanged();

  private:
    void saveExportOption(const QString& name, const QString& value);
    template <typename T>
    void changeExportOption(T ExportOptions::*option, const QString& name, const T& value);
    void exportFinished(const ExportSummary& summary);

    EditorController& m_editor;
    // The held options; their folder stays empty.
    ExportOptions m_options;
    int m_done = 0;
    int m_total = 0;
    // The chosen photographs of the run whose files were missing, as failures.
    QStringList m_missing;
    // Counts the editor's projects: a run names its failures only in its own.
    int m_project = 0;
    int m_runProject = 0;
    QString m_report;
    QStringList m_failures;
    PhotoExportJob m_job;
};

} // namespace brevo
