import QtQuick
import QtQuick.Controls.Basic
import QtTest
import BrevoTest
import Brevolinta

// The Auto Album dialog against stand-ins of the auto-build controller, the
// Library's selection and the album.
Item {
    id: root

    width: 900
    height: 900

    AppStandIn {
        id: app
    }

    Component {
        id: controllerComponent

        AutoBuildStandIn {}
    }

    Component {
        id: albumComponent

        QtObject {
            property bool hasAlbum: true
            property var spec: ({ summary: "30 × 30 cm, spreads" })
            property var stats: ({ used: 0 })
        }
    }

    Component {
        id: dialogComponent

        QuickAlbumDialog {}
    }

    SignalSpy {
        id: spy
    }

    TestCase {
        name: "QuickAlbumDialog"
        when: windowShown

        property var build

        function initTestCase() {
            root.Window.window.requestActivate();
            tryVerify(() => root.Window.active, Waits.limit);
        }

        function init() {
            build = controllerComponent.createObject(root);
            app.autoBuild = build;
            app.album = albumComponent.createObject(root);
            app.photos.selectedCount = 0;
            spy.clear();
        }

        function opened() {
            const dialog = createTemporaryObject(dialogComponent, root);
            verify(dialog);
            dialog.open();
            tryVerify(() => dialog.opened, Waits.limit);
            return dialog;
        }

        function child(dialog, name) {
            const item = findChild(dialog.contentItem, name);
            verify(item, name);
            return item;
        }

        function test_opening_data() {
            return [
                { tag: "two selected, empty album", selected: 2, used: 0, source: "selection", replace: true, group: false },
                { tag: "one selected, album with photographs", selected: 1, used: 5, source: "view", replace: false, group: true }
            ];
        }

        function test_opening(data) {
            app.photos.selectedCount = data.selected;
            app.album.stats = { used: data.used };
            build.source = data.source === "view" ? "selection" : "view";
            build.replace = false;
            build.log = [];
            const dialog = opened();
            compare(build.source, data.source);
            compare(build.replace, data.replace);
            compare(build.log[build.log.length - 1], "refresh()");
            compare(child(dialog, "replaceGroup").visible, data.group);
        }

        function test_photographsLine_data() {
            return [
                { tag: "none selected", selected: 2, preview: {}, text: "None selected", danger: true },
                { tag: "none in the view", selected: 0, preview: {}, text: "None in the Library: add some first", danger: true },
                { tag: "selection", selected: 3, preview: { photos: 40, spreads: 10 }, text: "40 selected in the Library  →  about 10 spreads", danger: false },
                { tag: "one spread", selected: 1, preview: { photos: 1, spreads: 1 }, text: "1 in the Library view  →  about 1 spread", danger: false },
                { tag: "no plan", selected: 0, preview: { photos: 7 }, text: "7 in the Library view", danger: false }
            ];
        }

        function test_photographsLine(data) {
            app.photos.selectedCount = data.selected;
            build.preview = data.preview;
            const dialog = opened();
            const line = child(dialog, "photographsLine");
            compare(line.text, data.text);
            compare(line.color, data.danger ? Theme.danger : Theme.text);
            compare(child(dialog, "createAlbumButton").enabled, !data.danger);
        }

        function test_sheetsHint_data() {
            return [
                { tag: "per sheet", spreads: 20, photos: 150, photoCount: 0, text: "about 7.5 photographs on each sheet" },
                { tag: "per sheet, best used", spreads: 20, photos: 80, photoCount: 80, text: "about 4.0 photographs on each sheet, the best 80 used" },
                { tag: "best, style decides", spreads: 0, photos: 80, photoCount: 80, text: "the best 80 photographs, laid out as the style decides" },
                { tag: "all", spreads: 0, photos: 80, photoCount: 0, text: "0 lets the style decide; 0 photos uses all of them" },
                { tag: "no plan yet", spreads: 20, photos: 0, photoCount: 0, text: "0 lets the style decide; 0 photos uses all of them" }
            ];
        }

        function test_sheetsHint(data) {
            build.spreads = data.spreads;
            build.photoCount = data.photoCount;
            build.preview = { photos: data.photos };
            const dialog = opened();
            compare(child(dialog, "sheetsHint").text, data.text);
        }

        function test_sheets() {
            const dialog = opened();
            const choice = child(dialog, "sheetsChoice");
            const caption = child(dialog, "sheetsCaption");
            compare(caption.text, "Auto lets the style decide from how many photographs there are.");
            mouseClick(findChild(choice, "segment_20"));
            compare(build.spreads, 20);
            compare(build.log[build.log.length - 1], "refresh()");
            compare(findChild(child(dialog, "customSheets"), "numberInput").text, "20");
            compare(caption.text, "Photographs are spread as evenly as the layouts allow.");
            const input = findChild(child(dialog, "customSheets"), "numberInput");
            mouseClick(input);
            input.selectAll();
            keyClick(Qt.Key_2);
            keyClick(Qt.Key_5);
            keyClick(Qt.Key_Return);
            compare(build.spreads, 25);
            for (const label of ["Auto", "10", "15", "20", "30", "40"])
                verify(!findChild(choice, "segment_" + label).current, label);
        }

        function test_handOver_data() {
            return [
                { tag: "more options", button: "moreOptionsButton", signal: "moreOptions" },
                { tag: "change size", button: "changeSizeButton", signal: "sizeRequested" }
            ];
        }

        function test_handOver(data) {
            const dialog = opened();
            spy.target = dialog;
            spy.signalName = data.signal;
            mouseClick(child(dialog, data.button));
            compare(spy.count, 1);
        }

        function test_run_data() {
            return [
                { tag: "looking", phase: "looking", done: 3, total: 40, text: "Looking at photographs  3 / 40" },
                { tag: "laying out", phase: "laying out", done: 0, total: 0, text: "Laying out the album…" }
            ];
        }

        // A stopped run leaves the dialog open and idle.
        function test_run(data) {
            build.preview = { photos: 40, spreads: 10 };
            const dialog = opened();
            const create = child(dialog, "createAlbumButton");
            const left = child(dialog, "quickCancel");
            mouseClick(create);
            compare(build.log[build.log.length - 1], "build()");
            build.phase = data.phase;
            build.progressDone = data.done;
            build.progressTotal = data.total;
            build.running = true;
            compare(child(dialog, "quickPhaseCaption").text, data.text);
            compare(child(dialog, "quickProgress").value, data.done);
            verify(!create.enabled);
            verify(!child(dialog, "moreOptionsButton").enabled);
            keyClick(Qt.Key_Escape);
            verify(dialog.opened);
            compare(left.text, "Stop");
            mouseClick(left);
            compare(build.log[build.log.length - 1], "cancel()");
            build.running = false;
            verify(dialog.opened);
            verify(create.enabled);
            mouseClick(left);
            tryVerify(() => !dialog.visible, Waits.limit);
        }

        function test_closesWhenBuilt() {
            build.preview = { photos: 40 };
            const dialog = opened();
            build.built(10);
            tryVerify(() => !dialog.visible, Waits.limit);
        }
    }
}
