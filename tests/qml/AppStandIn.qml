import QtQuick
import BrevoTest
import "scalarranges.js" as ScalarRanges

// Stands in for the application controller and its child controllers. A test
// declares it with the id `app`, which the window finds by that name as it
// would the context property. Calls and writes land in `log`, in order.
ControllerStandIn {
    id: root

    property var log: []
    // closeWindow() answers as when the project could not be saved.
    property bool windowKept: false
    property bool hasProject: false
    property string projectName: ""
    property QtObject splash: QtObject {
        property bool splashEnabled: false
        property bool splashFinished: false
    }
    property bool darkTheme: true
    property string themeMode: "dark"
    property bool sidebarCollapsed: false
    property string saveState: "none"
    property string saveError: ""
    property bool canUndo: false
    property bool canRedo: false
    property string undoText: "Undo"
    property string redoText: "Redo"
    property var photoNameFilters: ["Photographs (*.jpg *.png *.nef)"]
    property string projectsDir: "/home/user/Projects"
    property bool openResult: true
    property string startupNotice: ""
    property bool startupNoticeWarns: false
    property string readOnlyNotice: ""
    property string projectPath: ""
    property string albumSummary: ""
    property string projectCreated: ""
    property string projectModified: ""
    property int autosaveSeconds: 60
    property string importMode: "referenced"
    property QtObject fileWork: QtObject {
        property bool importing: false
        property int importDone: 0
        property int importTotal: 0
        property bool relinking: false
        property int relinkDone: 0
        property int relinkTotal: 0
    }
    property string thumbnailCacheSize: "0 bytes"
    property string version: "0.2.0"
    property string webHost: "updates.example.org"
    // The folder kept for each kind of dialog, apart from the log.
    property var dialogFolders: ({})

    property ListModel recents: ListModel {
        property int totalCount: count
        property string filterText: ""
        property string sortKey: "opened"
    }

    property QtObject photos: QtObject {
        property int count: 0
        property int totalCount: count
        property int currentIndex: -1
        property int selectedCount: 0
        property int missingCount: 0
        property bool selectByIdResult: true
        property var described: ({ path: "/stored/a.jpg", resolvedPath: "/found/a.jpg" })

        function select(row, toggle, extend) {
            root.record("photos.select(" + [row, toggle, extend].join(",") + ")");
            currentIndex = row;
        }

        function makeCurrent(row) {
            currentIndex = row;
        }

        function selectById(id) {
            root.record("photos.selectById(" + id + ")");
            return selectByIdResult;
        }

        function selectAll() {
            root.record("photos.selectAll()");
        }

        function clearSelection() {
            root.record("photos.clearSelection()");
        }

        function invertSelection() {
            root.record("photos.invertSelection()");
        }

        function describe(row) {
            root.record("photos.describe(" + row + ")");
            return described;
        }
    }

    property QtObject editor: QtObject {
        property bool active: false
        property QtObject photoExport: QtObject {
            property string exportFormat: "jpg"
            property bool exporting: false
            property int exportDone: 0
            property int exportTotal: 0
            property string exportReport: ""
            property var exportFailures: []

            function exportSelection(folder, format) {
                root.record("editor.photoExport.exportSelection(" + folder + "," + format + ")");
            }
        }
        property QtObject view: QtObject {
            property real zoom: 1
            property real zoomPercent: 0
        }
        property QtObject masking: QtObject {
            property var masks: []
            property int activeMask: -1

            function peekMask(on) {}
        }
        // What the tool sections read of a search under way.
        property string busyText: ""
        property string peopleState: "idle"
        property var people: []
        // What the canvas's trail follows.
        property bool fillPending: false

        signal photoChanged()

        function scalarRanges() {
            return ScalarRanges.table();
        }

        function exportPreset(presetId, file) {
            root.record("editor.exportPreset(" + presetId + "," + file + ")");
            return true;
        }

        function importPreset(file) {
            root.record("editor.importPreset(" + file + ")");
            return true;
        }

        onActiveChanged: root.record("editor.active=" + active)
    }

    property QtObject album: QtObject {
        property bool active: false
        // One entry per spread; a carousel is one spread, its canvas.
        property var spreads: []
        property bool hasAlbum: true
        property int spreadCount: 3
        property int currentSpread: 1
        property int chosenSlide: 0
        property var unreadablePhotos: []
        property var layer: ({})
        property bool showBleed: false
        property bool showSafeArea: false
        property bool showGutter: false
        property bool showGrid: false
        property int selectionCount: 0
        property string fieldsTarget: ""
        property var warnings: []
        property bool exporting: false
        // What fillEmptyFrames answers.
        property int filled: 0
        property var spec: ({ width: 300, height: 300, unit: "mm", dpi: 300, spread: true, bleed: 3, safe: 6, gutter: 10 })
        // The spread in view's colour and the album's counts.
        property string background: "#ffffff"
        property var stats: ({})
        property bool snapping: true
        // Reads of the keys of statistics made by countedStats, apart from the
        // log; a plain object, so that counting starts no binding again.
        property var statsCounter: ({ reads: 0 })

        // What setSpec answers, and the reason it gives when it refuses.
        property bool setSpecResult: true
        property string refusal: ""

        // The controller's notices, which the album size dialog listens to.
        signal notify(string message, bool isError)

        function setSpec(...args) {
            root.record("album.setSpec(" + args.join(",") + ")");
            if (!setSpecResult)
                notify(refusal, true);
            return setSpecResult;
        }

        // Statistics whose every read of a key is counted, as the controller works them out at each read.
        function countedStats(values) {
            const counter = statsCounter;
            const counted = {};
            for (const key of Object.keys(values))
                Object.defineProperty(counted, key, { enumerable: true, get: () => {
                        counter.reads += 1;
                        return values[key];
                    } });
            return counted;
        }

        function setBackground(color, everySpread) {
            root.record("album.setBackground(" + color + "," + everySpread + ")");
        }

        function setLook(gap, border, color, filter) {
            root.record("album.setLook(" + [gap, border, color, filter].join(",") + ")");
        }

        function setLayerValue(name, value) {
            root.record("album.setLayerValue(" + name + "," + value + ")");
        }

        function commit(label) {
            root.record("album.commit(" + label + ")");
        }

        function addSpread() {
            root.record("album.addSpread()");
        }

        function duplicateSpread() {
            root.record("album.duplicateSpread()");
        }

        function deleteSpread() {
            root.record("album.deleteSpread()");
        }

        function moveSpread(delta) {
            root.record("album.moveSpread(" + delta + ")");
        }

        function moveSpreadTo(from, to) {
            root.record("album.moveSpreadTo(" + from + "," + to + ")");
        }

        // The image browser's selection that photosToDrag hands over.
        property var browserSelection: []

        function photosToDrag(assetId) {
            return browserSelection.length > 1 && browserSelection.indexOf(assetId) >= 0 ? browserSelection : [assetId];
        }

        function addFrame() {
            root.record("album.addFrame()");
        }

        function addText() {
            root.record("album.addText()");
        }

        function addShape(shape) {
            root.record("album.addShape(" + shape + ")");
        }

        function clearPhoto() {
            root.record("album.clearPhoto()");
        }

        function align(how) {
            root.record("album.align(" + how + ")");
        }

        function distribute(direction) {
            root.record("album.distribute(" + direction + ")");
        }

        function order(how) {
            root.record("album.order(" + how + ")");
        }

        function duplicateSelection() {
            root.record("album.duplicateSelection()");
        }

        function deleteSelection() {
            root.record("album.deleteSelection()");
        }

        function clearSelection() {
            root.record("album.clearSelection()");
        }

        function selectAll() {
            root.record("album.selectAll()");
        }

        function nudge(dx, dy) {
            root.record("album.nudge(" + dx + "," + dy + ")");
        }

        function placePhoto(assetId) {
            root.record("album.placePhoto(" + assetId + ")");
        }

        function fillEmptyFrames() {
            root.record("album.fillEmptyFrames()");
            return filled;
        }

        function select(layerId, toggle) {
            root.record("album.select(" + layerId + "," + toggle + ")");
        }

        // Whether a frame lies under a dropped photograph.
        property bool frameHit: false

        function frameAt(x, y) {
            return frameHit;
        }

        function dropPhoto(assetId, x, y) {
            root.record("album.dropPhoto(" + [assetId, x, y].join(",") + ")");
        }

        // The spread in view, the selection or the working document changed.
        signal changed
        // The document in the project changed.
        signal published

        onActiveChanged: root.record("album.active=" + active)
    }

    property QtObject social: QtObject {
        property string kind: ""
        property var warnings: []
        property var carousels: []
        property var current: ({})
        property var carouselPresets: [
            { value: "portrait", label: "Portrait 4:5", note: "1080 × 1350 px per slide", width: 1080, height: 1350 },
            { value: "square", label: "Square 1:1", note: "1080 × 1080 px per slide", width: 1080, height: 1080 },
            { value: "landscape", label: "Landscape 1.91:1", note: "1080 × 566 px per slide", width: 1080, height: 566 },
            { value: "story", label: "Story 9:16", note: "1080 × 1920 px per slide", width: 1080, height: 1920 }
        ]
        property int maxSlides: 20
        property real marginPx: 24
        property bool exporting: false
        property int exportDone: 0
        property int exportTotal: 0
        property string lastExportFormat: "jpg"
        property url lastExportFolder
        // What the next document calls answer.
        property string createResult: "c-new"
        property bool renameResult: true
        property int autoBuildResult: 4

        signal slideRequested(int slide, int count)

        function open(id) {
            root.record("social.open(" + id + ")");
            return true;
        }

        function create(kind, name, presetId, slides) {
            root.record("social.create(" + [kind, name, presetId, slides].join(",") + ")");
            return createResult;
        }

        function rename(name) {
            root.record("social.rename(" + name + ")");
            return renameResult;
        }

        function autoBuild(presetId, slides, perSlide) {
            root.record("social.autoBuild(" + [presetId, slides, perSlide].join(",") + ")");
            return autoBuildResult;
        }

        function duplicate() {
            root.record("social.duplicate()");
            return "c-copy";
        }

        function remove() {
            root.record("social.remove()");
            return true;
        }

        function setPreset(presetId) {
            root.record("social.setPreset(" + presetId + ")");
            return true;
        }

        function setSlides(slides) {
            root.record("social.setSlides(" + slides + ")");
            return true;
        }

        function placeOnSlides(marginPx) {
            root.record("social.placeOnSlides(" + marginPx + ")");
            return 1;
        }

        function addPanorama(first, count) {
            root.record("social.addPanorama(" + first + "," + count + ")");
            return true;
        }

        // What slidePhotos answers, what slideLayouts lists for slides that
        // exist and what applySlideLayout answers.
        property int photosOnSlides: 0
        property var layouts: []
        property bool applyResult: true
        // Every read of the layout list, apart from the log, since hosts read
        // it whenever the chosen slide changes.
        property var layoutReads: []

        function insertSlide(after) {
            root.record("social.insertSlide(" + after + ")");
            return true;
        }

        function moveSlide(slide, delta) {
            root.record("social.moveSlide(" + slide + "," + delta + ")");
            return true;
        }

        function stepSlideLayout(slide, delta) {
            root.record("social.stepSlideLayout(" + slide + "," + delta + ")");
            return true;
        }

        function deleteSlide(slide) {
            root.record("social.deleteSlide(" + slide + ")");
            return true;
        }

        function slidePhotos(slide, span) {
            return photosOnSlides;
        }

        function slideLayouts(slide, span, photos) {
            layoutReads = layoutReads.concat([[slide, span, photos].join(",")]);
            return slide + Math.min(2, Math.max(1, span)) <= (current.slides || 0) ? layouts : [];
        }

        function applySlideLayout(slide, span, id) {
            root.record("social.applySlideLayout(" + [slide, span, id].join(",") + ")");
            return applyResult;
        }

        // The designs gallery and the photo style.
        property real spacingPx: 12
        property real radiusPx: 0
        property real borderPx: 0
        property string borderColor: "#ffffff"
        // Every write of a photo-style value, as "name=value".
        property var looksWritten: []
        property var designCategories: [
            { label: "All", value: "", count: 230 },
            { label: "Story", value: "Story", count: 30 },
            { label: "Travel", value: "Travel", count: 20 },
            { label: "Showcase", value: "Showcase", count: 20 },
            { label: "Tutorial", value: "Tutorial", count: 20 },
            { label: "Quotes", value: "Quotes", count: 20 },
            { label: "Minimal", value: "Minimal", count: 20 },
            { label: "Panorama", value: "Panorama", count: 20 },
            { label: "Events", value: "Events", count: 20 },
            { label: "Editorial", value: "Editorial", count: 20 },
            { label: "Photo Dump", value: "Photo Dump", count: 20 },
            { label: "Single Post", value: "Single Post", count: 20 }
        ]
        property int designCount: 230
        // What designs() and applyDesign() answer.
        property var designsResult: []
        property bool applyDesignResult: true

        onMarginPxChanged: looksWritten = looksWritten.concat(["marginPx=" + marginPx])
        onSpacingPxChanged: looksWritten = looksWritten.concat(["spacingPx=" + spacingPx])
        onRadiusPxChanged: looksWritten = looksWritten.concat(["radiusPx=" + radiusPx])
        onBorderPxChanged: looksWritten = looksWritten.concat(["borderPx=" + borderPx])
        onBorderColorChanged: looksWritten = looksWritten.concat(["borderColor=" + borderColor])

        function designs(category, search) {
            root.record("social.designs(" + category + "," + search + ")");
            return designsResult;
        }

        function applyDesign(id) {
            root.record("social.applyDesign(" + id + ")");
            return applyDesignResult;
        }

        function restyle() {
            root.record("social.restyle()");
            return true;
        }

        function enter(kind) {
            root.record("social.enter(" + kind + ")");
        }

        function exportPictures(folder, format, archive) {
            root.record("social.exportPictures(" + [folder, format, archive].join(",") + ")");
        }

        function cancelExport() {
            root.record("social.cancelExport()");
        }
    }

    property QtObject templates: QtObject {
        property var items: []
        property var categories: []
        property string category: "all"
        property int photoFilter: -1
        property string search: ""
        property int total: 0
        property int userCount: 0
        property string canvasKind: ""
        property string selectedId: ""
        property var selected: ({})
        property real margin: 0
        property real spacing: 0
        property bool matchShapes: true
        property bool canApply: false
        property int spreadPhotos: -1
        // What spreadMatches lists and applyLayout answers; the spread's present layout and its place.
        property var matches: []
        property string currentLayoutId: ""
        property string layoutPosition: ""
        property bool applyLayoutResult: true
        // Reads of the matching layouts, apart from the log.
        property int matchReads: 0

        signal selectionChanged

        onCurrentLayoutIdChanged: selectionChanged()

        function spreadMatches() {
            matchReads += 1;
            return matches;
        }

        function applyLayout(id) {
            root.record("templates.applyLayout(" + id + ")");
            return applyLayoutResult;
        }

        function matchSpread() {
            root.record("templates.matchSpread()");
        }

        function addPhotosToSpread(ids) {
            root.record("templates.addPhotosToSpread(" + Array.from(ids).join("|") + ")");
            return true;
        }

        function stepLayout(delta) {
            root.record("templates.stepLayout(" + delta + ")");
            return true;
        }

        function importFile(file) {
            root.record("templates.importFile(" + file + ")");
            return 1;
        }

        function startImport(file) {
            root.record("templates.startImport(" + file + ")");
        }

        function exportTemplate(id, file) {
            root.record("templates.exportTemplate(" + id + "," + file + ")");
            return true;
        }

        function exportMine(file) {
            root.record("templates.exportMine(" + file + ")");
            return true;
        }

        function movePhotos(ids, from, to, newSpread) {
            root.record("templates.movePhotos(" + [Array.from(ids).join("|"), from, to, newSpread].join(",") + ")");
            return true;
        }

        function createSpread(ids) {
            root.record("templates.createSpread(" + Array.from(ids).join("|") + ")");
            return true;
        }

        // Back to the template's own margin and spacing, as the library answers.
        function resetOptions() {
            root.record("templates.resetOptions()");
            selected = Object.assign({}, selected, { changed: false });
        }
    }

    property QtObject autoBuild: QtObject {
        property int spreads: 0
        property int photoCount: 0
        property bool replace: false
        property bool running: false
        property var preview: ({})
        // The rest of what the two build dialogs show.
        property string source: "view"
        property string style: ""
        property var styles: []
        property string grouping: "time"
        property int gapMinutes: 20
        property string diversity: "balanced"
        property bool skipRejected: true
        property bool skipDuplicates: false
        property bool splitMonochrome: false
        property var timeline: []
        property int progressDone: 0
        property int progressTotal: 0
        property string phase: ""
        property string considers: ""
        property string ignores: ""

        signal built(int spreads)

        onSpreadsChanged: root.record("autoBuild.spreads=" + spreads)
        onPhotoCountChanged: root.record("autoBuild.photoCount=" + photoCount)
        onReplaceChanged: root.record("autoBuild.replace=" + replace)

        function refresh() {
            root.record("autoBuild.refresh()");
        }

        function build() {
            root.record("autoBuild.build()");
        }

        function cancel() {
            root.record("autoBuild.cancel()");
        }

        function shuffleSpread() {
            root.record("autoBuild.shuffleSpread()");
            return true;
        }

        function clearCuts() {
            root.record("autoBuild.clearCuts()");
            preview = Object.assign({}, preview, { userCuts: 0 });
        }
    }

    property QtObject presetPacks: QtObject {
        property var packs: []
        property bool busy: false
        property string status: ""
        property int installedCount: 0

        function refresh() {
            root.record("presetPacks.refresh()");
        }

        function install(id) {
            root.record("presetPacks.install(" + id + ")");
        }

        function remove(id) {
            root.record("presetPacks.remove(" + id + ")");
        }
    }

    property QtObject longWork: QtObject {
        property bool running: false
        property bool asking: false
        property bool waiting: false
        property string question: ""
        property string title: "An export is still running"
        property string choice: "Stop it now and quit, or let it finish and quit then?"
        property string stopLabel: "Stop and Quit"
        property string waitLabel: "Wait, Then Quit"
        property string waitingNotice: "Brevolinta quits when the export is done."

        function stopAndClose() {
            root.record("longWork.stopAndClose()");
        }

        function waitAndClose() {
            root.record("longWork.waitAndClose()");
        }

        function keepOpen() {
            root.record("longWork.keepOpen()");
        }
    }

    property QtObject updates: QtObject {
        property bool available: false
        property string latestVersion: ""
        property var notes: []
        property bool enabled: true
        property string currentVersion: "0.2.0"
        property bool checking: false
        property string status: ""

        function checkNow(manual) {
            root.record("updates.checkNow(" + manual + ")");
        }

        function dismiss() {
            root.record("updates.dismiss()");
        }

        function openDownload() {
            root.record("updates.openDownload()");
        }
    }

    signal notify(string message, bool isError)
    signal projectChanged
    signal projectInfoChanged

    function record(entry) {
        log.push(entry);
    }

    function toFileUrl(pathOrUrl) {
        const text = pathOrUrl.toString();
        return text.startsWith("file:") ? text : "file://" + text;
    }

    function dialogFolder(kind) {
        return dialogFolders[kind] || "";
    }

    function rememberDialogFolder(kind, chosen) {
        dialogFolders[kind] = chosen.toString();
    }

    // Back to a closed project with nothing recorded.
    function reset() {
        hasProject = false;
        projectName = "";
        splash.splashEnabled = false;
        splash.splashFinished = false;
        darkTheme = true;
        sidebarCollapsed = false;
        canUndo = false;
        canRedo = false;
        undoText = "Undo";
        redoText = "Redo";
        projectsDir = "/home/user/Projects";
        dialogFolders = {};
        openResult = true;
        startupNotice = "";
        startupNoticeWarns = false;
        readOnlyNotice = "";
        photos.count = 0;
        photos.currentIndex = -1;
        photos.selectedCount = 0;
        photos.missingCount = 0;
        photos.selectByIdResult = true;
        editor.active = false;
        editor.masking.masks = [];
        editor.masking.activeMask = -1;
        editor.busyText = "";
        editor.peopleState = "idle";
        editor.people = [];
        editor.photoExport.exportFormat = "jpg";
        editor.photoExport.exporting = false;
        editor.photoExport.exportReport = "";
        longWork.asking = false;
        longWork.waiting = false;
        album.active = false;
        album.hasAlbum = true;
        album.spreadCount = 3;
        album.currentSpread = 1;
        album.layer = {};
        album.showBleed = false;
        album.showSafeArea = false;
        album.showGutter = false;
        album.showGrid = false;
        album.selectionCount = 0;
        album.warnings = [];
        album.exporting = false;
        album.filled = 0;
        album.frameHit = false;
        social.warnings = [];
        templates.spreadPhotos = -1;
        templates.matches = [];
        templates.currentLayoutId = "";
        templates.layoutPosition = "";
        templates.applyLayoutResult = true;
        templates.matchReads = 0;
        print.exporting = false;
        print.exportDone = 0;
        print.exportTotal = 0;
        print.profileId = "standard";
        print.issues = [];
        print.errorCount = 0;
        print.warningCount = 0;
        print.noteCount = 0;
        print.checkingFiles = 0;
        print.history = [];
        print.applyProfileResult = true;
        social.kind = "";
        social.carousels = [];
        social.current = {};
        social.marginPx = 24;
        social.exporting = false;
        social.createResult = "c-new";
        social.renameResult = true;
        social.autoBuildResult = 4;
        social.spacingPx = 12;
        social.radiusPx = 0;
        social.borderPx = 0;
        social.borderColor = "#ffffff";
        social.looksWritten = [];
        social.designsResult = [];
        social.applyDesignResult = true;
        social.photosOnSlides = 0;
        social.layouts = [];
        social.applyResult = true;
        social.layoutReads = [];
        album.setSpecResult = true;
        album.refusal = "";
        album.spreads = [];
        album.browserSelection = [];
        album.spec = { width: 300, height: 300, unit: "mm", dpi: 300, spread: true, bleed: 3, safe: 6, gutter: 10 };
        album.background = "#ffffff";
        album.stats = {};
        album.statsCounter = { reads: 0 };
        album.snapping = true;
        social.exportDone = 0;
        social.exportTotal = 0;
        autoBuild.spreads = 0;
        autoBuild.photoCount = 0;
        autoBuild.replace = false;
        autoBuild.running = false;
        autoBuild.preview = {};
        autoBuild.source = "view";
        presetPacks.packs = [];
        presetPacks.busy = false;
        presetPacks.status = "";
        updates.available = false;
        updates.latestVersion = "";
        updates.notes = [];
        updates.checking = false;
        updates.status = "";
        autosaveSeconds = 60;
        importMode = "referenced";
        fileWork.importing = false;
        fileWork.relinking = false;
        log = [];
    }

    // What the controller does when a project opens or closes.
    function setProject(open, name) {
        hasProject = open;
        projectName = open ? name : "";
        projectChanged();
        projectInfoChanged();
    }

    function dismissStartupNotice() {
        record("dismissStartupNotice()");
        startupNotice = "";
    }

    function undo() {
        record("undo()");
    }

    function redo() {
        record("redo()");
    }

    function save() {
        record("save()");
        return true;
    }

    function saveAs(file) {
        record("saveAs(" + file + ")");
        return true;
    }

    function duplicateProject() {
        record("duplicateProject()");
        return true;
    }

    function backupProject() {
        record("backupProject()");
        return true;
    }

    function closeProject() {
        record("closeProject()");
        if (hasProject)
            setProject(false, "");
        return true;
    }

    function closeWindow() {
        record("closeWindow()");
        if (windowKept)
            return false;
        if (hasProject)
            setProject(false, "");
        return true;
    }

    function openProject(file) {
        record("openProject(" + file + ")");
        if (openResult)
            setProject(true, "Opened");
        return openResult;
    }

    function importPaths(list) {
        record("importPaths(" + Array.from(list).join("|") + ")");
    }

    function relinkFromFolder(folder) {
        record("relinkFromFolder(" + folder + ")");
    }

    function relinkPhoto(row, file) {
        record("relinkPhoto(" + row + "," + file + ")");
    }

    function refreshCacheSize() {
        record("refreshCacheSize()");
    }

    function clearThumbnailCache() {
        record("clearThumbnailCache()");
        thumbnailCacheSize = "0 bytes";
    }

    function removeRecent(path) {
        record("removeRecent(" + path + ")");
    }

    function revealInFinder(path) {
        record("revealInFinder(" + path + ")");
    }

    function removeSelectedPhotos() {
        record("removeSelectedPhotos()");
    }

    function setStars(stars) {
        record("setStars(" + stars + ")");
    }

    function setLabel(label) {
        record("setLabel(" + label + ")");
    }

    function setFlag(flag) {
        record("setFlag(" + flag + ")");
    }

    function rotateSelection(degrees) {
        record("rotateSelection(" + degrees + ")");
    }

    function toLocalPath(pathOrUrl) {
        return String(pathOrUrl).replace(/^file:\/\//, "");
    }

    function folderProblem(folder) {
        return "";
    }

    function describeSize(width, height, unit, dpi, spread) {
        return "";
    }

    function newProject(name) {
        record("newProject(" + name + ")");
        return false;
    }

    print: QtObject {
        property var sizes: []
        property bool exporting: false
        property int exportDone: 0
        property int exportTotal: 0
        property var profiles: [
            { id: "standard", value: "standard", label: "Standard print", name: "Standard print", dpi: 300, bleed: 3, safe: 6, gutter: 10, warnDpi: 240, minDpi: 150, builtin: true },
            { id: "lab-flat", value: "lab-flat", label: "Lab print, trimmed (no bleed)", name: "Lab print, trimmed (no bleed)", dpi: 300, bleed: 0, safe: 5, gutter: 0, warnDpi: 240, minDpi: 150, builtin: true }
        ]
        property string profileId: "standard"
        property var issues: []
        property int errorCount: 0
        property int warningCount: 0
        property int noteCount: 0
        property int checkingFiles: 0
        property var history: []
        property bool applyProfileResult: true

        signal libraryChanged

        function refreshIssues() {
            root.record("print.refreshIssues()");
        }

        function sizeIn(id, unit, dpi) {
            return {};
        }

        function applyProfile(id) {
            root.record("print.applyProfile(" + id + ")");
            return applyProfileResult;
        }

        function exportAlbum(options) {
            root.record("print.exportAlbum(" + JSON.stringify(options) + ")");
        }

        function cancelExport() {
            root.record("print.cancelExport()");
        }

        function reveal(id) {
            root.record("print.reveal(" + id + ")");
        }

        function openReport(id) {
            root.record("print.openReport(" + id + ")");
        }

        function removeRecord(id) {
            root.record("print.removeRecord(" + id + ")");
            return true;
        }

        onProfileIdChanged: root.record("print.profileId=" + profileId)
    }
}
