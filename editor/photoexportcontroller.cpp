// The editor's photo export: options kept in the catalog, export presets, and
// the start, progress and result of the export job.
#include "photoexportcontroller.h"

#include "catalog.h"
#include "editorcontroller.h"
#include "foundation.h"
#include "photolistmodel.h"
#include "projectsession.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace brevo
{

namespace
{

// The value is the word kept in settings and presets, so changing one would orphan what is already
// stored. The label is shown text, read only for formats by presetSummary, which is why the other
// tables leave it empty.
struct Word {
    const char* value;
    const char* label;
};
constexpr Word kFormats[] = {
    {"jpg", "JPEG"}, {"png", "PNG"}, {"tif", "TIFF 8-bit"}, {"tif16", "TIFF 16-bit"}};
constexpr Word kSharpenings[] = {{"none", ""}, {"low", ""}, {"standard", ""}, {"high", ""}};
constexpr Word kPositions[] = {
    {"bottomRight", ""}, {"bottomLeft", ""}, {"topRight", ""}, {"topLeft", ""}, {"centre", ""}};

// Matches exactly, case included. No table holds an empty value, so an empty or missing word is
// never accepted.
template <size_t N> bool oneOf(const QString& text, const Word (&words)[N])
{
    return std::any_of(std::begin(words), std::end(words),
                       [&](const Word& w) { return text == QLatin1String(w.value); });
}

// Ties an int member of ExportOptions to its storage key, range and fallback. The same row drives
// reading, writing to JSON and clamping in the setters, so a new int option needs a row in kLimits
// to be kept at all.
struct Limit {
    int ExportOptions::*option;
    const char* name;
    int low;
    int high;
    int fallback;
};
constexpr Limit kLimits[] = {
    {&ExportOptions::maxEdge, "maxEdge", 0, 30000, 0},
    {&ExportOptions::quality, "quality", 1, 100, 92},
    {&ExportOptions::watermarkSize, "watermarkSize", 1, 20, 4},
    {&ExportOptions::watermarkOpacity, "watermarkOpacity", 5, 100, 60},
};

// The option must have a row in kLimits: the search result is dereferenced as it is.
const Limit& limitOf(int ExportOptions::*option)
{
    return *std::find_if(std::begin(kLimits), std::end(kLimits),
                         [option](const Limit& l) { return l.option == option; });
}

// These lengths count UTF-16 units, as QString::left does. The first two apply both when an option
// is set and when it is read back.
constexpr int kSuffixLength = 40;
constexpr int kWatermarkLength = 120;
constexpr int kPresetNameLength = 40;

// The options as read from a store: a number or text of each option's name
// (none when missing or of the wrong kind), normalised; a format that is not
// one of the four becomes unknownFormat.
template <typename Number, typename Text>
ExportOptions normalisedOptions(Number number, Text text, const QString& unknownFormat)
{
    ExportOptions options;
    // The fallback stands in only for a value that could not be read; a readable one out of range
    // is pulled to the nearer end. A stored quality of 250 becomes 100, a missing one 92.
    for (const Limit& l : kLimits)
        options.*l.option = std::clamp(number(l.name).value_or(l.fallback), l.low, l.high);
    // A missing text turns into an empty one, which is in no table, so missing and unknown words
    // both end at the given default.
    const auto word = [&](const char* name, const auto& words, const QString& otherwise) {
        const QString value = text(name).value_or(QString());
        return oneOf(value, words) ? value : otherwise;
    };
    // The callers differ here: the live options pass "jpg", while presets pass an empty text,
    // which applyExportPreset takes as leaving the format alone.
    options.format = word("format", kFormats, unknownFormat);
    options.sharpen = word("sharpen", kSharpenings, QStringLiteral("none"));
    options.watermarkPosition =
        word("watermarkPosition", kPositions, QStringLiteral("bottomRight"));
    options.suffix = text("suffix").value_or(QString()).left(kSuffixLength);
    options.watermark = text("watermark").value_or(QString()).left(kWatermarkLength);
    return options;
}

// The destination folder is not written, as exportSelection sets it for each run. The keys must
// match those normalisedOptions asks for, or the value falls back on the next load.
QJsonObject exportOptionsToJson(const ExportOptions& options)
{
    QJsonObject object{{QStringLiteral("format"), options.format},
                       {QStringLiteral("sharpen"), options.sharpen},
                       {QStringLiteral("suffix"), options.suffix},
                       {QStringLiteral("watermark"), options.watermark},
                       {QStringLiteral("watermarkPosition"), options.watermarkPosition}};
    for (const Limit& l : kLimits)
        object.insert(QLatin1String(l.name), options.*l.option);
    return object;
}

// A user preset's format may be empty when the stored one was not recognised; the other words and
// numbers have been normalised by then.
struct ExportPreset {
    QString name;
    bool builtin = false;
    ExportOptions options;
};

// Built afresh on each call and never stored. The watermark's text, size and opacity are not set
// here, so they stay as ExportOptions starts them, and applying a built-in preset applies those
// too.
QList<ExportPreset> builtinExportPresets()
{
    struct Row {
        const char* name;
        int maxEdge;
        int quality;
        const char* sharpen;
        const char* suffix;
    };
    // A largest edge of 0 means full size.
    static const Row rows[] = {{"Full size", 0, 95, "none", ""},
                               {"Web", 2048, 85, "standard", "-web"},
                               {"Instagram", 1080, 88, "standard", "-ig"}};
    QList<ExportPreset> presets;
    for (const Row& row : rows) {
        ExportOptions options;
        options.format = QStringLiteral("jpg");
        options.maxEdge = row.maxEdge;
        options.quality = row.quality;
        options.sharpen = QLatin1String(row.sharpen);
        options.suffix = QLatin1String(row.suffix);
        options.watermarkPosition = QStringLiteral("bottomRight");
        presets.append({QLatin1String(row.name), true, options});
    }
    return presets;
}

// Without a catalog there are no user presets. Text that is not valid JSON gives an empty document
// and so an empty list, not an error.
QList<ExportPreset> loadUserExportPresets(CatalogStore* catalog)
{
    if (!catalog) return {};
    const QJsonDocument document = QJsonDocument::fromJson(
        catalog->setting(QStringLiteral("export.presets"), QString()).toUtf8());
    QList<ExportPreset> presets;
    for (const QJsonValue element : document.array()) {
        const QJsonObject object = element.toObject();
        const QString name = object.value(QStringLiteral("name")).toString().trimmed();
        // Presets are found by name, so an entry without one could be neither applied nor deleted.
        if (name.isEmpty()) continue;
        const QJsonObject stored = object.value(QStringLiteral("options")).toObject();
        // JSON numbers are doubles, so only whole ones are taken: 85 passes, while 85.5 counts as
        // missing and the option gets its fallback.
        const auto number = [&](const char* key) -> std::optional<int> {
            const QJsonValue v = stored.value(QLatin1String(key));
            if (!v.isDouble()) return std::nullopt;
            const double d = v.toDouble();
            // The range is checked before the cast, because converting a double that does not fit
            // an int is undefined behaviour.
            if (d != std::floor(d) || d < std::numeric_limits<int>::min() ||
                d > std::numeric_limits<int>::max())
                return std::nullopt;
            return int(d);
        };
        const auto text = [&](const char* key) -> std::optional<QString> {
            const QJsonValue v = stored.value(QLatin1String(key));
            return v.isString() ? std::optional(v.toString()) : std::nullopt;
        };
        presets.append({name, false, normalisedOptions(number, text, QString())});
    }
    return presets;
}

// Replaces the whole stored list, so callers load it, change it and hand all of it back. The
// catalog must not be null; both callers check first. The built-in mark is not written, since
// whatever is loaded from here is a user preset.
void storeUserExportPresets(CatalogStore* catalog, const QList<ExportPreset>& presets)
{
    QJsonArray array;
    for (const ExportPreset& preset : presets)
        array.append(QJsonObject{{QStringLiteral("name"), preset.name},
                                 {QStringLiteral("options"), exportOptionsToJson(preset.options)}});
    catalog->setSetting(QStringLiteral("export.presets"),
                        QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

// Builds the line shown under a preset's name. The built-in "Web" reads: JPEG, 2048 px, quality
// 85, sharpened (standard), “-web”.
QString presetSummary(const ExportOptions& options)
{
    // Stays when no table entry matches, as with a preset whose format is empty and which
    // therefore keeps the one in use.
    QString format = QStringLiteral("current format");
    for (const Word& w : kFormats)
        if (options.format == QLatin1String(w.value)) format = QLatin1String(w.label);
    QStringList parts{format,
                      options.maxEdge <= 0 ? QStringLiteral("full size")
                                           : QStringLiteral("%1 px").arg(options.maxEdge),
                      QStringLiteral("quality %1").arg(options.quality)};
    if (options.sharpen != QLatin1String("none"))
        parts << QStringLiteral("sharpened (%1)").arg(options.sharpen);
    if (!options.suffix.isEmpty()) parts << QStringLiteral("“%1”").arg(options.suffix);
    if (!options.watermark.isEmpty()) parts << QStringLiteral("watermark");
    return parts.join(QStringLiteral(", "));
}

} // namespace

// The editor is also the QObject parent, so it deletes this controller, and the m_editor reference
// is not used beyond the editor's life.
PhotoExportController::PhotoExportController(EditorController& editor)
    : QObject(&editor), m_editor(editor)
{
    connect(&m_job, &PhotoExportJob::progress, this, [this](int done, int total) {
        m_done = done;
        m_total = total;
        emit exportChanged();
    });
    connect(&m_job, &PhotoExportJob::finished, this, &PhotoExportController::exportFinished);
}

// Without a catalog the change lives only in m_options. The name must be the one loadExportOptions
// reads, since both put the same "export." prefix before it.
void PhotoExportController::saveExportOption(const QString& name, const QString& value)
{
    if (CatalogStore* catalog = m_editor.catalog())
        catalog->setSetting(QStringLiteral("export.") + name, value);
}

// Numbers are clamped to their range first.
template <typename T>
void PhotoExportController::changeExportOption(T ExportOptions::*option, const QString& name,
                                               const T& value)
{
    T kept = value;
    if constexpr (std::is_same_v<T, int>) {
        const Limit& l = limitOf(option);
        kept = std::clamp(value, l.low, l.high);
    }
    // Compared after clamping, so asking for quality 150 when it is already 100 neither writes to
    // the catalog nor signals.
    if (m_options.*option == kept) return;
    m_options.*option = kept;
    if constexpr (std::is_same_v<T, int>)
        saveExportOption(name, QString::number(kept));
    else
        saveExportOption(name, kept);
    emit exportOptionsChanged();
}

// A word outside the table is ignored without a message and the current format stays; the
// sharpening and watermark position setters do the same.
void PhotoExportController::setExportFormat(const QString& format)
{
    if (oneOf(format, kFormats))
        changeExportOption(&ExportOptions::format, QStringLiteral("format"), format);
}

void PhotoExportController::setExportMaxEdge(int pixels)
{
    changeExportOption(&ExportOptions::maxEdge, QStringLiteral("maxEdge"), pixels);
}

void PhotoExportController::setExportQuality(int quality)
{
    changeExportOption(&ExportOptions::quality, QStringLiteral("quality"), quality);
}

void PhotoExportController::setExportSharpen(const QString& sharpen)
{
    if (oneOf(sharpen, kSharpenings))
        changeExportOption(&ExportOptions::sharpen, QStringLiteral("sharpen"), sharpen);
}

// Cut before the comparison in changeExportOption, so typing past the limit leaves the kept text
// equal and counts as no change.
void PhotoExportController::setExportSuffix(const QString& suffix)
{
    changeExportOption(&ExportOptions::suffix, QStringLiteral("suffix"),
                       suffix.left(kSuffixLength));
}

void PhotoExportController::setExportWatermark(const QString& text)
{
    changeExportOption(&ExportOptions::watermark, QStringLiteral("watermark"),
                       text.left(kWatermarkLength));
}

void PhotoExportController::setExportWatermarkPosition(const QString& position)
{
    if (oneOf(position, kPositions))
        changeExportOption(&ExportOptions::watermarkPosition, QStringLiteral("watermarkPosition"),
                           position);
}

void PhotoExportController::setExportWatermarkSize(int percent)
{
    changeExportOption(&ExportOptions::watermarkSize, QStringLiteral("watermarkSize"), percent);
}

void PhotoExportController::setExportWatermarkOpacity(int percent)
{
    changeExportOption(&ExportOptions::watermarkOpacity, QStringLiteral("watermarkOpacity"),
                       percent);
}

// Reads the options back without writing anything: a stored value that is
// no longer allowed is only replaced when the user changes it.
void PhotoExportController::loadExportOptions()
{
    CatalogStore* catalog = m_editor.catalog();
    if (!catalog) return;
    // Always holds a value, empty when nothing is stored, which is why the number reader below can
    // dereference it without a check.
    const auto text = [catalog](const char* name) -> std::optional<QString> {
        return catalog->setting(QStringLiteral("export.") + QLatin1String(name), QString());
    };
    // An empty or non-numeric text fails toInt and becomes nullopt, so the option takes its
    // fallback and not 0.
    const auto number = [&](const char* name) -> std::optional<int> {
        bool ok = false;
        const int value = text(name)->toInt(&ok);
        return ok ? std::optional(value) : std::nullopt;
    };
    const ExportOptions loaded = normalisedOptions(number, text, QStringLiteral("jpg"));
    if (loaded == m_options) return;
    // Assigned directly and not through the setters, which would write each value back to the
    // catalog.
    m_options = loaded;
    emit exportOptionsChanged();
}

// Reads the user presets from the catalog on each call, so the list is current whenever
// exportPresetsChanged makes a listener ask again. Built-in presets come first.
QVariantList PhotoExportController::exportPresets() const
{
    QVariantList list;
    for (const ExportPreset& preset :
         builtinExportPresets() + loadUserExportPresets(m_editor.catalog()))
        list.append(QVariantMap{{QStringLiteral("name"), preset.name},
                                {QStringLiteral("builtin"), preset.builtin},
                                {QStringLiteral("summary"), presetSummary(preset.options)}});
    return list;
}

// The name must match exactly, unlike in saving and deleting, which ignore case. The built-in
// presets are searched first, so one of them wins over a user preset of the same name.
bool PhotoExportController::applyExportPreset(const QString& name)
{
    const QList<ExportPreset> presets =
        builtinExportPresets() + loadUserExportPresets(m_editor.catalog());
    const auto found = std::find_if(presets.cbegin(), presets.cend(),
                                    [&](const ExportPreset& p) { return p.name == name; });
    if (found == presets.cend()) return false;
    const ExportOptions& o = found->options;
    // Going through the setters stores each option that differs and signals it, so the preset
    // becomes the remembered choice. One preset can therefore emit exportOptionsChanged several
    // times, with the options partly applied in between.
    if (!o.format.isEmpty()) setExportFormat(o.format);
    setExportMaxEdge(o.maxEdge);
    setExportQuality(o.quality);
    setExportSharpen(o.sharpen);
    setExportSuffix(o.suffix);
    setExportWatermark(o.watermark);
    setExportWatermarkPosition(o.watermarkPosition);
    setExportWatermarkSize(o.watermarkSize);
    setExportWatermarkOpacity(o.watermarkOpacity);
    return true;
}

// Runs of white space in the name are collapsed before it is cut to length. An empty name or no
// catalog returns false without a message; only a clash with a built-in preset is explained to the
// user.
bool PhotoExportController::saveExportPreset(const QString& name)
{
    const QString simple = name.simplified().left(kPresetNameLength);
    CatalogStore* catalog = m_editor.catalog();
    if (!catalog || simple.isEmpty()) return false;
    for (const ExportPreset& builtin : builtinExportPresets()) {
        if (builtin.name.compare(simple, Qt::CaseInsensitive) == 0) {
            emit m_editor.notify(
                QStringLiteral("“%1” is a built-in preset. Choose another name.").arg(simple),
                true);
            return false;
        }
    }
    QList<ExportPreset> kept = loadUserExportPresets(catalog);
    // Saving under a name already used replaces that preset: with "Print" stored, saving "print"
    // drops the old one and adds the new one at the end of the list.
    kept.removeIf(
        [&](const ExportPreset& p) { return p.name.compare(simple, Qt::CaseInsensitive) == 0; });
    kept.append({simple, false, m_options});
    storeUserExportPresets(catalog, kept);
    emit exportPresetsChanged();
    emit m_editor.notify(QStringLiteral("Export preset “%1” saved").arg(simple), false);
    return true;
}

// Only the user's list is searched, so a built-in preset cannot be removed. False also means that
// nothing matched, in which case nothing is written or signalled.
bool PhotoExportController::deleteExportPreset(const QString& name)
{
    CatalogStore* catalog = m_editor.catalog();
    if (!catalog) return false;
    const QString simple = name.simplified();
    QList<ExportPreset> kept = loadUserExportPresets(catalog);
    const auto dropped = kept.removeIf(
        [&](const ExportPreset& p) { return p.name.compare(simple, Qt::CaseInsensitive) == 0; });
    if (dropped == 0) return false;
    storeUserExportPresets(catalog, kept);
    emit exportPresetsChanged();
    return true;
}

void PhotoExportController::exportSelection(const QString& folder, const QString& format)
{
    ProjectSession* session = m_editor.session();
    PhotoListModel* photos = m_editor.photos();
    if (!session || !photos) return;
    // Checked before anything else is touched: m_missing, m_runProject and the counters still
    // belong to the run in progress, and exportFinished will need them.
    if (m_job.running()) {
        emit m_editor.notify(exportStillRunning(), true);
        return;
    }
    // Comes before the recipes are read from the session's assets below, so that the edits it
    // stores are part of the export.
    m_editor.commit(QStringLiteral("Adjust"));

    QSet<QString> chosen = photos->selectedIds();
    const QString& current = m_editor.currentAssetId();
    // With nothing selected, the photograph open in the editor is exported alone.
    if (chosen.isEmpty() && !current.isEmpty()) chosen.insert(current);
    QList<ExportItem> items;
    QStringList missing;
    // Walking the session's assets gives the export their order, not that of the unordered set,
    // and drops selected ids the session no longer has.
    for (const PhotoAsset& photo : session->assets()) {
        if (!chosen.contains(photo.id)) continue;
        const QString name = QFileInfo(photo.fileName).completeBaseName();
        const QString path = session->resolvePath(photo);
        // A missing file does not stop the others; its name is kept and exportFinished counts it
        // as a failure.
        if (path.isEmpty()) {
            missing << name;
            continue;
        }
        items.append({path, name, photo.recipe, photo.marks.rotation});
    }
    if (items.isEmpty()) {
        emit m_editor.notify(
            !missing.isEmpty()
                ? QStringLiteral("The selected files are missing and cannot be exported.")
                : QStringLiteral("Select photographs to export."),
            true);
        return;
    }
    // Set only once the run is certain to start. The project number lets exportFinished tell
    // whether the same project is still open.
    m_missing = missing;
    m_runProject = m_project;

    // A copy, so this run's folder and format do not alter or store the remembered options.
    ExportOptions options = m_options;
    options.folder = toLocalPath(folder);
    options.format = format;
    m_done = 0;
    // Counts only the photographs handed to the job; missing ones are not part of the progress.
    m_total = int(items.size());
    m_job.start(items, options);
    emit exportChanged();
}

void PhotoExportController::cancelExport()
{
    m_job.cancel();
}

void PhotoExportController::dismissExportReport()
{
    if (m_report.isEmpty()) return;
    m_report.clear();
    m_failures.clear();
    emit exportChanged();
}

// The number only grows, so a run begun in an earlier project no longer matches when it ends: its
// message still appears, but its report is not set in the project now open.
void PhotoExportController::projectChanged()
{
    ++m_project;
    dismissExportReport();
}

void PhotoExportController::exportFinished(const ExportSummary& summary)
{
    // A chosen photograph whose file is missing failed as well as one that
    // would not read or write.
    QStringList names = m_missing;
    // Runs parallel to names: the missing files fill the front of both lists, then the job's
    // failures follow in both. Adding to one without the other would pair errors with the wrong
    // photographs.
    QStringList errors;
    for (const QString& name : std::as_const(m_missing))
        errors << QStringLiteral("%1: the file is missing.").arg(name);
    m_missing.clear();
    names << summary.failedNames;
    errors << summary.errors;
    // Missing files count too: two of them and one write error give 3 failed.
    const qsizetype failed = errors.size();

    const QString exported = summary.exported == 1
                                 ? QStringLiteral("1 photograph exported")
                                 : QStringLiteral("%1 photographs exported").arg(summary.exported);
    const QString cancelled = summary.cancelled ? QStringLiteral(" · cancelled") : QString();
    const QString failures = failed > 0 ? QStringLiteral(" · %1 failed").arg(failed) : QString();
    // A stopped run names what it did not write, so it can be exported again.
    const QStringList& skipped = summary.skippedNames;
    const QString notWritten =
        skipped.isEmpty() ? QString() : QStringLiteral(" · %1 not written").arg(skipped.size());
    // The message goes in seconds; the failures and what was not written
    // stay named, in the run's own project, until dismissed.
    if ((failed > 0 || !skipped.isEmpty()) && m_runProject == m_project) {
        // For a stopped run this may read: 7 photographs exported · 2 failed · cancelled · 3 not
        // written.
        m_report = exported + failures + cancelled + notWritten;
        m_failures.clear();
        for (qsizetype i = 0; i < failed; ++i) {
            // value() gives an empty text when there are fewer names than errors, and the error
            // then stands without a name.
            const QString& name = names.value(i);
            const QString& error = errors.at(i);
            // Keeps a name from appearing twice: the missing-file errors above already begin with
            // "name:", while a bare error gets the name put before it.
            m_failures << (name.isEmpty() || error.startsWith(name + QLatin1Char(':'))
                               ? error
                               : QStringLiteral("%1: %2").arg(name, error));
        }
        for (const QString& name : skipped)
            m_failures
                << QStringLiteral("%1: not written, the export was stopped first.").arg(name);
    }
    // Sent for a clean run as well, since the export has ended even when there is no report to
    // show.
    emit exportChanged();
    QString message = exported + failures;
    // Only the first error fits the short message; a missing file comes before any failure of the
    // job itself.
    if (failed > 0) message += QStringLiteral(" (%1)").arg(errors.first());
    message += cancelled + notWritten;
    if (!skipped.isEmpty()) {
        constexpr qsizetype kNamed = 5;
        QString listed = QStringList(skipped.mid(0, kNamed)).join(QStringLiteral(", "));
        // With 8 photographs skipped, five are named and the text ends in "and 3 more".
        if (skipped.size() > kNamed)
            listed += QStringLiteral(" and %1 more").arg(skipped.size() - kNamed);
        message += QStringLiteral(" (%1)").arg(listed);
    }
    // Shown as an error only when something failed; a run that was merely stopped gets an ordinary
    // message.
    emit m_editor.notify(message, failed > 0);
}

} // namespace brevo
