import QtQuick
import QtQuick.Controls
import QtTest
import BrevoTest
import Brevolinta
import "scalarranges.js" as ScalarRanges

// The program's self-test fails on any warning while the window loads. This
// stand-in offers only what the controller offers today, without the members
// that later workspaces bring, and nothing may warn.
Item {
    id: root

    width: 100
    height: 100

    ControllerStandIn {
        id: app

        property bool hasProject: false
        property string projectName: ""
        property QtObject splash: QtObject {
            property bool splashEnabled: false
            property bool splashFinished: true
        }
        property bool darkTheme: true
        property string themeMode: "dark"
        property bool sidebarCollapsed: false
        property string saveState: "none"
        property string saveError: ""
        property string readOnlyNotice: ""
        property bool canUndo: false
        property bool canRedo: false
        property string undoText: "Undo"
        property string redoText: "Redo"
        property var photoNameFilters: ["Photographs (*.jpg)"]
        property string projectsDir: ""
        property string startupNotice: ""
        property bool startupNoticeWarns: false
        property string projectPath: ""
        property string projectCreated: ""
        property string projectModified: ""
        property string albumSummary: ""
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
        property var bins: []
        property var allTags: []
        property string thumbnailCacheSize: "0 bytes"
        property string version: "0.2.0"
        property string webHost: "updates.example.org"

        property ListModel recents: ListModel {
            property int totalCount: count
            property string filterText: ""
            property string sortKey: "opened"
        }

        property ListModel photos: ListModel {
            property int totalCount: count
            property int currentIndex: -1
            property int selectedCount: 0
            property int currentStars: 0
            property int currentFlag: 0
            property string currentLabel: ""
            property int missingCount: 0
            property bool missingOnly: false
            property bool unusedOnly: false
            property bool filtersActive: false
            property string binFilter: ""
            property string filterText: ""
            property int minStars: 0
            property string labelFilter: ""
            property string flagFilter: "any"
            property string folderFilter: ""
            property string dayFilter: ""
            property string cameraFilter: ""
            property string sortKey: "manual"
            property bool sortDescending: false
            property var folders: []
            property var days: []
            property var cameras: []

            signal selectionChanged

            function select(row, toggle, extend) {
                currentIndex = row;
            }

            ListElement {
                assetId: "a"
                fileName: "a.jpg"
                thumb: ""
                isRaw: false
                missing: false
                selected: false
                format: "JPG"
                stars: 0
                colorLabel: ""
                flag: 0
                userRotation: 0
                edited: false
                used: false
            }

            ListElement {
                assetId: "b"
                fileName: "b.nef"
                thumb: ""
                isRaw: true
                missing: true
                selected: false
                format: "NEF"
                stars: 3
                colorLabel: "red"
                flag: -1
                userRotation: 90
                edited: true
                used: true
            }
        }

        // What the editor page reads, as the controller gives it without a photograph.
        property QtObject editor: QtObject {
            property bool active: false
            property string recipeNotice: ""
            property QtObject photoExport: QtObject {
                property string exportFormat: "jpg"
                property bool exporting: false
                property int exportDone: 0
                property int exportTotal: 0
                property real exportMaxEdge: 0
                property real exportQuality: 92
                property string exportSuffix: ""
                property string exportWatermark: ""
                property real exportWatermarkSize: 0.04
                property real exportWatermarkOpacity: 0.6

                function exportPresets() {
                    return [];
                }
            }
            property bool hasPhoto: false
            property string fileName: ""
            property bool loading: false
            property string error: ""
            property bool edited: false
            property bool busy: false
            property string busyText: ""
            property QtObject view: QtObject {
                property real zoom: 1
                property real zoomPercent: 0
            }
            property string referenceName: ""
            property size outputPixels: Qt.size(-1, -1)
            property bool fillPending: false
            property var history: []
            property var snapshots: []
            property QtObject masking: QtObject {
                property var masks: []
                property int activeMask: -1
            }
            property string tool: "none"
            readonly property bool cropMode: tool === "crop"
            property string compareMode: "after"
            property bool canPaste: false
            property var values: ({})
            property var crop: ({})
            property var rawInfo: ({})
            property bool autoSync: false
            property var histogram: ({})
            property var shotInfo: ({})
            property string profile: ""
            property real kelvin: 0

            signal photoChanged()
            signal previewChanged
            signal settingsChanged

            function scalarRanges() {
                return ScalarRanges.table();
            }

            function curvePoints(channel) {
                return [[0, 0], [1, 1]];
            }

            function curveSamples(channel, n) {
                return [];
            }

            function groupsEdited(groups) {
                return false;
            }

            function lightSources() {
                return [];
            }

            function defaultCopyGroups() {
                return [];
            }
        }

        // The preset-pack manager before its first listing.
        property QtObject presetPacks: QtObject {
            property var packs: []
            property bool busy: false
            property string status: ""
            property int installedCount: 0
        }

        property QtObject album: QtObject {
            property bool active: false
            property bool hasAlbum: false

            property var unreadablePhotos: []
            property int chosenSlide: 0

            signal notify(string message, bool isError)

            property int spreadCount: 0
            property int currentSpread: 0
            property var spreads: []
            property int selectionCount: 0
            property string fieldsTarget: ""
            property var spec: ({})
            property var stats: ({})
            property string background: "#ffffff"
            property var warnings: []
            property bool showGutter: true
            property bool showGrid: false
            property bool snapping: true
        }

        // No carousel yet: the designer's carousel tools stay hidden.
        property QtObject social: QtObject {
            property string kind: ""
            property var current: ({})
            property var carousels: []
            property var carouselPresets: []
            property int maxSlides: 20
            property real marginPx: 24
            property real spacingPx: 12
            property real radiusPx: 0
            property real borderPx: 0
            property string borderColor: "#ffffff"
            property var warnings: []
            property bool exporting: false
            property string lastExportFormat: "jpg"
            property url lastExportFolder

            function enter(kind) {
            }

            function slidePhotos(slide, span) {
                return 0;
            }

            function slideLayouts(slide, span, photos) {
                return [];
            }
        }

        // The template library as it stands with no project open.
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
            property string currentLayoutId: ""
            property string layoutPosition: ""
        }

        property QtObject autoBuild: QtObject {
            property int spreads: 0
            property int photoCount: 0
            property bool replace: false
            property bool running: false
            property var preview: ({})
            property int gapMinutes: 20
            property bool skipRejected: true
            property bool skipDuplicates: false
            property bool splitMonochrome: false

            signal built(int spreads)

            function refresh() {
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
        }

        signal notify(string message, bool isError)
        signal projectChanged
        signal projectInfoChanged

        function setProject(open) {
            hasProject = open;
            projectName = open ? "Wedding" : "";
            projectChanged();
            projectInfoChanged();
        }

        function refreshCacheSize() {
        }

        function folderProblem(folder) {
            return "";
        }

        function describeSize(width, height, unit, dpi, spread) {
            return "";
        }

        function newProject(name) {
            return false;
        }

        function closeProject() {
            setProject(false);
            return true;
        }

        function closeWindow() {
            return closeProject();
        }

        property QtObject longWork: QtObject {
            property bool running: false
            property bool asking: false
            property bool waiting: false
            property string question: ""
            property string title: ""
            property string choice: ""
            property string stopLabel: ""
            property string waitLabel: ""
            property string waitingNotice: ""

            function keepOpen() {
            }
        }

        print: QtObject {
            property bool exporting: false
            property int exportDone: 0
            property int exportTotal: 0
            property var profiles: []
            property string profileId: "standard"
            property var issues: []
            property int errorCount: 0
            property int warningCount: 0
            property int noteCount: 0
            property var history: []

            signal libraryChanged
        }
    }

    Component {
        id: mainComponent

        Main {
        }
    }

    TestCase {
        name: "MainLoads"
        when: windowShown

        function init() {
            failOnWarning(/./);
        }

        function test_everyPageAndMenuWithoutWarnings_data() {
            return [
                { tag: "without project", project: false, album: false },
                { tag: "with project", project: true, album: false },
                { tag: "with an album", project: true, album: true }
            ];
        }

        function test_everyPageAndMenuWithoutWarnings(data) {
            app.setProject(data.project);
            app.album.hasAlbum = data.album;
            const win = createTemporaryObject(mainComponent, root);
            verify(win);
            win.requestActivate();
            tryVerify(() => win.active, Waits.limit);
            for (const page of ["library", "editor", "album", "carousel", "templates", "history", "projects", "settings", "album", "home"])
                win.go(page);
            // Menus are opened where most of their entries apply.
            for (const page of ["library", "album"]) {
                win.go(page);
                win.navigationShown = true;
                const bar = win.menuBar;
                for (let i = 0; i < bar.count; ++i) {
                    if (!bar.itemAt(i).enabled)
                        continue;
                    mouseClick(bar.itemAt(i));
                    tryCompare(bar.menuAt(i), "opened", true, Waits.limit);
                    keyClick(Qt.Key_Escape);
                    tryCompare(bar.menuAt(i), "visible", false, Waits.limit);
                }
            }
            app.updates.latestVersion = "0.3.0";
            app.updates.available = true;
            app.setProject(!data.project);
            verify(win.visible);
        }
    }
}
