import QtQuick
import BrevoTest

// Stands in for the controller as the library page sees it: a photo list
// whose rows the test fills, selection by the list's rules for plain and
// toggling clicks, and an editor with or without the clipboard members.
// Calls land in `log`, in order.
ControllerStandIn {
    id: root

    property var log: []
    property bool hasProject: true
    property QtObject fileWork: QtObject {
        property bool importing: false
        property int importDone: 0
        property int importTotal: 0
        property bool relinking: false
        property int relinkDone: 0
        property int relinkTotal: 0
    }
    property string importMode: "referenced"
    property var bins: []
    property string createdBin: "bin-1"
    property var described: ({})
    property var allTags: []

    property ListModel photos: ListModel {
        id: photoList

        property int totalCount: count
        property int selectedCount: 0
        property int currentIndex: -1
        property int missingCount: 0
        property bool missingOnly: false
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

        function refreshSelection() {
            let n = 0;
            for (let i = 0; i < count; ++i)
                n += get(i).selected ? 1 : 0;
            selectedCount = n;
            selectionChanged();
        }

        function select(row, toggle, extend) {
            root.record("photos.select(" + [row, toggle, extend].join(",") + ")");
            for (let i = 0; i < count; ++i) {
                if (toggle)
                    setProperty(i, "selected", i === row ? !get(i).selected : get(i).selected);
                else
                    setProperty(i, "selected", i === row);
            }
            currentIndex = row;
            refreshSelection();
        }

        // As the photo list does: a row outside the selection is selected alone.
        function makeCurrent(row) {
            if (!get(row).selected)
                select(row, false, false);
            currentIndex = row;
            refreshSelection();
        }

        function selectRows(rows) {
            for (let i = 0; i < count; ++i)
                setProperty(i, "selected", rows.includes(i));
            currentIndex = rows.length > 0 ? rows[0] : -1;
            refreshSelection();
        }

        function selectAll() {
            root.record("photos.selectAll()");
        }

        function clearSelection() {
            root.record("photos.clearSelection()");
            selectRows([]);
        }

        function step(delta) {
            root.record("photos.step(" + delta + ")");
            const row = currentIndex < 0 ? (delta > 0 ? 0 : count - 1) : Math.max(0, Math.min(count - 1, currentIndex + delta));
            selectRows([row]);
        }

        function clearFilters() {
            root.record("photos.clearFilters()");
        }

        function describe(row) {
            return Object.assign({ assetId: "id" + row, stars: get(row).stars, colorLabel: get(row).colorLabel, path: "/stored/" + get(row).fileName, resolvedPath: "" }, root.described);
        }

        onMissingOnlyChanged: root.record("photos.missingOnly=" + missingOnly)
    }

    // The editor as it is before copying and presets exist.
    property QtObject bareEditor: QtObject {
        property bool active: false
    }

    property QtObject fullEditor: QtObject {
        property bool active: false
        property bool canPaste: false
        property var presets: [
            { id: "builtin:warm", name: "Warm Glow", category: "Colour", group: "Looks" },
            { id: "builtin:cool", name: "Cool Morning", category: "", group: "Warmth" },
            { id: "builtin:mono", name: "Mono", category: "Black & White", group: "Classic" },
            { id: "user", name: "Beach", category: "", group: "" }
        ]

        function copyEditsFrom(id) {
            root.record("editor.copyEditsFrom(" + id + ")");
            return true;
        }

        function pasteSettings() {
            root.record("editor.pasteSettings()");
        }

        function applyPreset(id) {
            root.record("editor.applyPreset(" + id + ")");
        }
    }

    property QtObject editor: fullEditor

    signal notify(string message, bool isError)
    signal projectChanged

    function record(entry) {
        log.push(entry);
    }

    // Rows given as partial maps; the rest takes plain values.
    function fill(rows) {
        photos.clear();
        for (const row of rows)
            photos.append(Object.assign({ fileName: "a.jpg", thumb: "", isRaw: false, missing: false, selected: false, format: "JPG", stars: 0, colorLabel: "", flag: 0, userRotation: 0, edited: false, recipeUnread: false }, row));
        photos.currentIndex = -1;
        photos.refreshSelection();
    }

    function reset() {
        log = [];
        fileWork.importing = false;
        fileWork.importDone = 0;
        fileWork.importTotal = 0;
        fileWork.relinking = false;
        fileWork.relinkDone = 0;
        fileWork.relinkTotal = 0;
        bins = [];
        described = {};
        editor = fullEditor;
        fullEditor.canPaste = false;
        photos.missingCount = 0;
        photos.missingOnly = false;
        photos.filtersActive = false;
        photos.binFilter = "";
        photos.filterText = "";
        photos.minStars = 0;
        photos.labelFilter = "";
        photos.flagFilter = "any";
        photos.folderFilter = "";
        photos.dayFilter = "";
        photos.cameraFilter = "";
        photos.sortKey = "manual";
        photos.sortDescending = false;
        photos.folders = [];
        photos.days = [];
        photos.cameras = [];
        allTags = [];
        createdBin = "bin-1";
        fill([]);
        photos.totalCount = Qt.binding(() => photos.count);
    }

    function cancelImport() {
        record("cancelImport()");
    }

    function cancelRelink() {
        record("cancelRelink()");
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

    function createBin(name) {
        record("createBin(" + name + ")");
        return createdBin;
    }

    function addSelectionToBin(id) {
        record("addSelectionToBin(" + id + ")");
    }

    function removeSelectionFromBin(id) {
        record("removeSelectionFromBin(" + id + ")");
    }

    function renameBin(id, name) {
        record("renameBin(" + id + "," + name + ")");
        return true;
    }

    function deleteBin(id) {
        record("deleteBin(" + id + ")");
    }

    function addTag(tag) {
        record("addTag(" + tag + ")");
    }

    function removeTag(tag) {
        record("removeTag(" + tag + ")");
    }

    function revealInFinder(path) {
        record("revealInFinder(" + path + ")");
    }
}
