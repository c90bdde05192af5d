import QtQuick
import QtTest
import BrevoTest
import Brevolinta

// Every notice, band, bar and note that comes or goes above or beside
// controls, in its own component: while the pointer rests on the control, the
// control stays where it was; once the pointer has left, the room follows
// the notice.
Item {
    id: root

    width: 1320
    height: 820

    AppStandIn {
        id: app
    }

    // What the preset section reads of the left panel.
    Item {
        id: presetBrowser

        property var tree: ({ categories: [], extra: 0, user: [] })
        property var categoryTotals: ({})
        property string presetFilter: ""

        signal exportPresetRequested(string presetId)
        signal importPresetRequested

        function folderOpen(name) {
            return false;
        }

        function toggleFolder(name) {}
    }

    // Below the top strip, where the pointer goes to be away from every page.
    Component {
        id: libraryPage

        LibraryPage {
            y: 40
            width: root.width
            height: root.height - 40
            active: true
        }
    }

    Component {
        id: editorPage

        EditorPage {
            y: 40
            width: root.width
            height: root.height - 40
            active: true
        }
    }

    // A window of its own; the pointer leaves its page for its top bar.
    Component {
        id: mainWindow

        Main {}
    }

    Component {
        id: albumPage

        AlbumPage {
            y: 40
            width: root.width
            height: root.height - 40
            active: true
        }
    }

    Component {
        id: printDialog

        PrintExportDialog {}
    }

    Component {
        id: packsDialog

        PacksDialog {}
    }

    Component {
        id: newDocumentDialog

        NewDocumentDialog {}
    }

    Component {
        id: albumSizeDialog

        AlbumSizeDialog {}
    }

    Component {
        id: quickAlbumDialog

        QuickAlbumDialog {}
    }

    Component {
        id: autoBuildDialog

        AutoBuildDialog {}
    }

    Component {
        id: templateBrowser

        // Short, so that the chosen template's details scroll.
        TemplateBrowser {
            y: 40
            width: 1100
            height: 400
        }
    }

    Component {
        id: presetColumn

        Column {
            y: 40
            width: 290

            PresetsSection {
                objectName: "presetsSection"
                browser: presetBrowser
            }
        }
    }

    Component {
        id: photoInspector

        PhotoInspector {
            y: 40
            width: 290
            height: root.height - 40
            info: ({ name: "a.jpg", tags: [], camera: "X100V", exposure: "1/250", captured: "2024-05-01" })
        }
    }

    Component {
        id: toolColumn

        // At the top: an active mask's settings are tall.
        Column {
            property alias options: loader.item
            property alias tool: loader.sourceComponent

            width: 290

            Loader {
                id: loader

                width: parent.width
            }
        }
    }

    // A tool's options on the editor's panel, which draws its grey behind them.
    Component {
        id: panelTool

        Rectangle {
            property alias options: toolLoader.item
            property alias tool: toolLoader.sourceComponent

            width: 290
            height: toolLoader.height + 200
            color: Theme.edPanel

            Loader {
                id: toolLoader

                width: parent.width
            }
        }
    }

    Component {
        id: maskOptions

        MaskOptions {
            panel: PanelState {}
        }
    }

    Component {
        id: removeOptions

        RemoveOptions {
            panel: PanelState {}
        }
    }

    Component {
        id: settingsPage

        SettingsPage {
            y: 40
            width: root.width
            height: root.height - 40
        }
    }

    // A room in a box that the fold above moves under a still pointer, as a
    // mask card moves when the card above it grows or folds.
    Component {
        id: foldedColumn

        Column {
            id: folded

            property bool noticed: false

            y: 40
            width: 290

            HoverHandler {
                id: foldedHover
            }

            Rectangle {
                objectName: "fold"
                width: parent.width
                height: 300
            }

            Column {
                width: parent.width

                NoticeRoom {
                    width: parent.width
                    pageHover: foldedHover

                    Rectangle {
                        objectName: "foldedNotice"
                        width: parent.width
                        height: 40
                        visible: folded.noticed
                    }
                }

                Rectangle {
                    objectName: "foldedControl"
                    width: parent.width
                    height: 200
                }
            }
        }
    }

    // A pack the server lists, not yet installed, whose name makes a failure's status two lines.
    readonly property var film: ({ id: "film", name: "Portra, Ektar and Gold Film Emulations", description: "", count: 12, version: 1, installedVersion: 0, state: "available" })

    // A mask as the controller publishes it.
    function mask(index) {
        return { index: index, name: "Brush " + (index + 1), kind: "brush", editKind: "brush", invert: false, amount: 1, adjust: {}, parts: [{ name: "Brush", op: "add" }], target: "" };
    }

    // A template as the library hands it out, with what a row changes.
    function template(extra) {
        return Object.assign({ id: "t", name: "Three in a row", category: "Symmetric", photos: 3, texts: 0, builtin: false, spread: true, favourite: false, aspect: 2,
            background: "", frames: [], parametric: true, toBleed: false, changed: true, problem: "" }, extra);
    }

    TestCase {
        id: test

        name: "NoticeRooms"
        when: windowShown

        function initTestCase() {
            root.Window.window.requestActivate();
            tryVerify(() => root.Window.active, Waits.limit);
        }

        function init() {
            app.reset();
            presetBrowser.tree = { categories: [], extra: 0, user: [] };
        }

        // In its window's frame: the main window is one of its own.
        function at(item) {
            return item.mapToItem(null, 0, 0);
        }

        // Every pending layout between the window and these items done.
        function settle(items) {
            for (const item of items) {
                const chain = [];
                for (let up = item; up; up = up.parent)
                    chain.unshift(up);
                for (const link of chain)
                    waitForItemPolished(link, Waits.limit);
            }
        }

        // A name, or names down the tree: "maskCard_1/maskTitle".
        function part(scope, path) {
            let found = scope;
            for (const name of path.split("/"))
                found = found ? findChild(found, name) : null;
            return found;
        }

        function goAway(scope, data) {
            if (data.away)
                mouseMove(part(scope, data.away), 4, 4);
            else
                mouseMove(root, root.width - 4, 4);
        }

        function test_aControlStaysUnderThePointer_data() {
            return [
                // The last photograph removed, the filter row goes; the first added, it comes.
                { tag: "library filter row goes", host: libraryPage, notice: "filterRow", control: "allPhotosRow",
                    show: () => app.photos.count = 3, hide: () => app.photos.count = 0 },
                { tag: "library filter row comes", host: libraryPage, notice: "filterRow", control: "allPhotosRow", comes: true,
                    show: () => app.photos.count = 3, hide: () => app.photos.count = 0 },
                { tag: "library import band comes", host: libraryPage, notice: "importBand", control: "allPhotosRow", comes: true,
                    show: () => app.fileWork.importing = true },
                { tag: "library import band goes", host: libraryPage, notice: "importBand", control: "allPhotosRow",
                    show: () => app.fileWork.importing = true, hide: () => app.fileWork.importing = false },
                { tag: "library relink band comes", host: libraryPage, notice: "relinkBand", control: "allPhotosRow", comes: true,
                    show: () => app.fileWork.relinking = true },
                { tag: "library relink band goes", host: libraryPage, notice: "relinkBand", control: "allPhotosRow",
                    show: () => app.fileWork.relinking = true, hide: () => app.fileWork.relinking = false },
                // An export of the editor's photographs starts from the keys or the top bar and ends by itself.
                { tag: "editor export strip comes", host: editorPage, notice: "exportProgress", control: "editorLeftPanel", comes: true,
                    show: () => app.editor.photoExport.exporting = true },
                { tag: "editor export strip goes", host: editorPage, notice: "exportProgress", control: "editorLeftPanel",
                    show: () => app.editor.photoExport.exporting = true, hide: () => app.editor.photoExport.exporting = false },
                { tag: "editor export failures go", host: editorPage, notice: "exportFailures", control: "editorLeftPanel",
                    show: () => app.editor.photoExport.exportReport = "0 photographs exported · 2 failed",
                    hide: () => app.editor.photoExport.exportReport = "" },
                // The answer of a check for updates comes when it will, over whichever page is open.
                { tag: "main window update bar comes", host: mainWindow, notice: "updateBar", control: "newButton", away: "topBar", comes: true,
                    show: () => { app.updates.latestVersion = "0.3.0"; app.updates.available = true; } },
                { tag: "main window startup notice goes", host: mainWindow, notice: "startupNoticeBar", control: "newButton", away: "topBar",
                    show: () => app.startupNotice = "The catalog was damaged and has been set aside.", hide: () => app.startupNotice = "" },
                // Filling a spread without empty frames from the canvas's menu, the hint comes there and goes by
                // its timer: it floats over the canvas, taking no room.
                { tag: "album hint comes", host: albumPage, notice: "toastHint", control: "canvas", comes: true, still: true,
                    show: page => page.fillFrames(), hide: page => findChild(page, "hintTimer").stop() },
                { tag: "album hint goes", host: albumPage, notice: "toastHint", control: "canvas", still: true,
                    show: page => page.fillFrames(), hide: page => findChild(page, "hintTimer").stop() },
                { tag: "album export band goes", host: albumPage, notice: "albumExportBand", control: "canvas",
                    show: () => app.album.exporting = true, hide: () => app.album.exporting = false },
                { tag: "album export band comes", host: albumPage, notice: "albumExportBand", control: "canvas", comes: true,
                    show: () => app.album.exporting = true, hide: () => app.album.exporting = false },
                { tag: "carousel export band goes", host: albumPage, props: { mode: "carousel" }, notice: "socialExportBand", control: "canvas",
                    prepare: () => app.social.kind = "carousel", show: () => app.social.exporting = true, hide: () => app.social.exporting = false },
                // A double-click on the count of checks opens the panel and takes the count away: the second click
                // must not land on what stood beside it, and the spring beside takes the room.
                { tag: "carousel check count goes", host: albumPage, props: { mode: "carousel" }, notice: "checkButton", control: "checkButton",
                    beside: "browserToggle", doubleClick: true, still: true, prepare: () => app.social.kind = "carousel", show: () => app.social.warnings = ["A slide is empty"],
                    kept: page => page.browserOpen },
                // Check Again clears the errors and the note below the findings goes: the note takes its room
                // from the list of findings, so nothing moves at all.
                { tag: "print dialog's error note goes", host: printDialog, opens: dialog => dialog.openFor(false), notice: "errorNote", control: "checkAgainButton", still: true,
                    show: () => app.print.errorCount = 1, hide: () => app.print.errorCount = 0 },
                { tag: "print dialog's error note comes", host: printDialog, opens: dialog => dialog.openFor(false), notice: "errorNote", control: "exportButton", comes: true, still: true,
                    show: () => app.print.errorCount = 1, hide: () => app.print.errorCount = 0 },
                // A click on Install shows the busy mark beside the status, and the outcome's status is a line
                // longer or shorter than the last, above the packs' cards.
                { tag: "packs busy mark comes", host: packsDialog, opens: dialog => dialog.open(), notice: "packsBusy", control: "packInstall_film", comes: true,
                    prepare: () => { app.presetPacks.packs = [root.film]; app.presetPacks.status = "1 preset packs are available."; },
                    show: () => { app.presetPacks.busy = true; app.presetPacks.status = "Downloading " + root.film.name + "…"; } },
                { tag: "packs status gains a line", host: packsDialog, opens: dialog => dialog.open(), notice: "packsStatus", control: "packInstall_film", comes: true,
                    shows: status => status.lineCount > 1, prepare: () => { app.presetPacks.packs = [root.film]; app.presetPacks.status = "Downloading " + root.film.name + "…"; },
                    show: () => app.presetPacks.status = "Could not download " + root.film.name + ". Check the connection and try again." },
                { tag: "packs status loses a line", host: packsDialog, opens: dialog => dialog.open(), notice: "packsStatus", control: "packInstall_film",
                    shows: status => status.lineCount > 1, prepare: () => app.presetPacks.packs = [root.film],
                    show: () => app.presetPacks.status = "Could not download " + root.film.name + ". Check the connection and try again.",
                    hide: () => app.presetPacks.status = root.film.name + " is installed: 12 presets." },
                // Choosing how a new carousel is filled, the note on its photographs comes or goes below the choice.
                { tag: "new carousel's photographs note comes", host: newDocumentDialog, opens: dialog => dialog.openFor("carousel", false), notice: "photosNote",
                    control: "fillChoice/segment_Fill automatically", comes: true, still: true, show: dialog => dialog.chooseFill(true) },
                { tag: "new carousel's photographs note goes", host: newDocumentDialog, opens: dialog => dialog.openFor("carousel", false), notice: "photosNote",
                    control: "fillChoice/segment_Start empty", still: true, show: dialog => dialog.chooseFill(true), hide: dialog => dialog.chooseFill(false) },
                // Apply refused, the reason comes above the buttons; a build started and stopped, its progress
                // comes and goes above them.
                { tag: "album size refusal comes", host: albumSizeDialog, opens: dialog => dialog.open(), notice: "refusalText", control: "applyButton", comes: true, still: true,
                    prepare: () => { app.album.setSpecResult = false; app.album.refusal = "A page must be between 20 and 3000 mm on each side."; },
                    show: dialog => mouseClick(part(dialog.contentItem, "applyButton")) },
                { tag: "quick album progress comes", host: quickAlbumDialog, opens: dialog => dialog.open(), notice: "quickProgress", control: "createAlbumButton", comes: true, still: true,
                    show: () => app.autoBuild.running = true },
                { tag: "quick album progress goes", host: quickAlbumDialog, opens: dialog => dialog.open(), notice: "quickProgress", control: "quickCancel",
                    beside: "createAlbumButton", still: true,
                    show: () => app.autoBuild.running = true, hide: () => app.autoBuild.running = false },
                // Reset Cuts goes on its own click, and the timeline below would move up under the pointer.
                { tag: "auto build's reset cuts goes on its click", host: autoBuildDialog, opens: dialog => dialog.open(), notice: "resetCutsButton", control: "resetCutsButton",
                    beside: "autoBuildTimeline", still: true, show: () => app.autoBuild.preview = { photos: 5, userCuts: 2 },
                    hide: dialog => mouseClick(part(dialog.contentItem, "resetCutsButton")) },
                // The margin stepped back into range, the problem goes from the end of the scrolled details.
                { tag: "template problem goes", host: templateBrowser, notice: "problemText", control: "spacingField", scrolled: "chosenScroll",
                    show: () => app.templates.selected = root.template({ problem: "The margin leaves no room for the frames." }),
                    hide: () => app.templates.selected = root.template({}) },
                { tag: "a saved template's problem goes", host: templateBrowser, notice: "problemText", control: "starButton", scrolled: "chosenScroll",
                    show: () => app.templates.selected = root.template({ parametric: false, problem: "Its frames do not fit this album's pages." }),
                    hide: () => app.templates.selected = root.template({ parametric: false }) },
                // Reset takes itself away on its own click, from the end of the scrolled details: the spacing field
                // above would slide under the pointer.
                { tag: "template reset goes on its click", host: templateBrowser, notice: "resetButton", control: "resetButton", beside: "spacingField",
                    scrolled: "chosenScroll", show: () => app.templates.selected = root.template({}), hide: browser => mouseClick(part(browser, "resetButton")) },
                // A second photograph selected by the keys, the note on applying to all comes above the save field.
                { tag: "preset selection note comes", host: presetColumn, notice: "presetSelectionNote", control: "presetImport", comes: true,
                    show: () => app.photos.selectedCount = 3, hide: () => app.photos.selectedCount = 1 },
                { tag: "preset selection note goes", host: presetColumn, notice: "presetSelectionNote", control: "presetImport",
                    show: () => app.photos.selectedCount = 3, hide: () => app.photos.selectedCount = 1 },
                // A search ends by itself, and the cards and chips below would move when its line goes or its
                // findings come; a pick is ended in the picture.
                { tag: "mask busy line goes", host: toolColumn, props: { tool: maskOptions }, notice: "maskBusy", control: "cutOutChip",
                    show: () => app.editor.busyText = "Finding the subject…", hide: () => app.editor.busyText = "" },
                { tag: "mask pick banner goes", host: toolColumn, props: { tool: maskOptions }, notice: "pickBanner", control: "cutOutChip",
                    show: column => column.options.panel.maskPicking = true, hide: column => column.options.panel.maskPicking = false },
                { tag: "people found for a mask", host: toolColumn, props: { tool: maskOptions }, notice: "personAll", control: "cutOutChip", comes: true,
                    prepare: () => app.editor.peopleState = "finding", show: () => { app.editor.people = [{ index: 0 }]; app.editor.peopleState = "ready"; } },
                // A double-click on the next mask's title makes it active and folds the one above.
                { tag: "a mask's card folded by a double-click on the next", host: toolColumn, props: { tool: maskOptions },
                    notice: "maskCard_0/maskContentLoader", control: "maskCard_1/maskTitle", doubleClick: true,
                    prepare: () => { app.editor.masking.masks = [root.mask(0), root.mask(1), root.mask(2)]; app.editor.masking.activeMask = 0; },
                    show: () => {}, kept: () => app.editor.masking.activeMask === 1 },
                { tag: "people found for a removal", host: toolColumn, props: { tool: removeOptions }, notice: "removePerson_0", control: "undoHeal", comes: true,
                    prepare: () => { app.editor.people = [{ index: 0 }]; app.editor.peopleState = "finding"; }, show: () => app.editor.peopleState = "ready" },
                { tag: "no people found for a removal", host: toolColumn, props: { tool: removeOptions }, notice: "removePeople", control: "undoHeal",
                    show: () => app.editor.peopleState = "finding", hide: () => app.editor.peopleState = "none" },
                { tag: "inspector batch note comes", host: photoInspector, notice: "batchNote", control: "rejectButton", comes: true,
                    show: () => app.photos.selectedCount = 3, hide: () => app.photos.selectedCount = 1 },
                { tag: "inspector batch note goes", host: photoInspector, notice: "batchNote", control: "rejectButton",
                    show: () => app.photos.selectedCount = 3, hide: () => app.photos.selectedCount = 1 },
                // The drive plugged back in, the photograph is found again.
                { tag: "inspector missing file goes", host: photoInspector, notice: "missingBlock", control: "rejectButton",
                    show: inspector => inspector.info = Object.assign({}, inspector.info, { missing: true }),
                    hide: inspector => inspector.info = Object.assign({}, inspector.info, { missing: false }) },
                // The answer of a check for updates comes when it will.
                { tag: "release notes come", host: settingsPage, notice: "releaseNotes", control: "themeChoice", comes: true,
                    prepare: () => app.updates.status = "Checking…", show: () => { app.updates.latestVersion = "0.3.0"; app.updates.notes = ["Faster import"]; app.updates.available = true; } },
                // The pointer rests above the room, and what is around it moves up until the control below the
                // room is under the pointer: a fold above the room's box closes, the settings scroll.
                { tag: "a room's box moved up under the pointer, its notice goes", host: foldedColumn, notice: "foldedNotice", control: "foldedControl",
                    from: "fold", moves: (scope, by) => part(scope, "fold").height -= by, show: column => column.noticed = true, hide: column => column.noticed = false },
                { tag: "a room's box moved up under the pointer, its notice comes", host: foldedColumn, notice: "foldedNotice", control: "foldedControl", comes: true,
                    from: "fold", moves: (scope, by) => part(scope, "fold").height -= by, show: column => column.noticed = true },
                { tag: "release notes come over settings scrolled under the pointer", host: settingsPage, props: { height: 300 }, notice: "releaseNotes", control: "themeChoice", comes: true,
                    from: "checkButton", moves: (scope, by) => part(scope, "settingsFlick").contentY += by,
                    prepare: () => app.updates.status = "Checking…", show: () => { app.updates.latestVersion = "0.3.0"; app.updates.notes = ["Faster import"]; app.updates.available = true; } }
            ];
        }

        // A notice gone while the pointer rests on the page below: what is
        // under the pointer stays until it moves, and its first move takes the
        // empty room away while it is still on the page.
        function test_anEmptyRoomClosesAtThePointersNextMove_data() {
            return [
                // An open clears the notice on a file only read, over the library.
                { tag: "after an open", host: mainWindow, notice: "readOnlyBar", control: "pageStack", away: "topBar",
                    show: () => app.readOnlyNotice = "This project is open read-only.", hide: () => app.readOnlyNotice = "" },
                { tag: "after an import", host: libraryPage, notice: "importBand", control: "photoGrid",
                    show: () => app.fileWork.importing = true, hide: () => app.fileWork.importing = false },
                { tag: "after a relink", host: libraryPage, notice: "relinkBand", control: "photoGrid",
                    show: () => app.fileWork.relinking = true, hide: () => app.fileWork.relinking = false }
            ];
        }

        function test_anEmptyRoomClosesAtThePointersNextMove(data) {
            const host = createTemporaryObject(data.host, root);
            verify(host);
            if (host instanceof Window) {
                host.requestActivate();
                tryVerify(() => host.active, Waits.limit);
            }
            const scope = host.contentItem || host;
            data.show(host);
            goAway(scope, data);
            const notice = part(scope, data.notice);
            const control = part(scope, data.control);
            verify(notice && control);
            tryVerify(() => notice.visible, Waits.limit);
            settle([notice, control]);
            const before = at(control);
            verify(before.y > 0);
            mouseMove(control, control.width / 2, control.height / 2);
            data.hide(host);
            verify(!notice.visible);
            settle([notice, control]);
            compare(at(control), before, "not moved under the resting pointer");

            mouseMove(control, control.width / 2 + 3, control.height / 2 + 3);
            tryVerify(() => at(control).y < before.y, Waits.limit, "the empty room closes at the pointer's move");
        }

        // The nearest colour drawn behind an item.
        function groundOf(item) {
            for (let up = item.parent; up; up = up.parent) {
                if (up instanceof Rectangle && up.color.a === 1)
                    return up.color;
            }
            return Theme.window;
        }

        function test_aPlaceANoticeLeftIsTheColourBehindIt_data() {
            return [
                { tag: "removal's people go", tool: removeOptions, room: "peopleRoom", control: "undoHeal",
                    show: () => app.editor.peopleState = "finding", hide: () => app.editor.peopleState = "none" },
                { tag: "mask busy line goes", tool: maskOptions, room: "maskNoticeRoom", control: "cutOutChip",
                    show: () => app.editor.busyText = "Finding the subject…", hide: () => app.editor.busyText = "" }
            ];
        }

        function test_aPlaceANoticeLeftIsTheColourBehindIt(data) {
            const host = createTemporaryObject(panelTool, root, { y: 40, tool: data.tool });
            verify(host);
            data.show();
            const room = findChild(host, data.room);
            const control = findChild(host, data.control);
            verify(room && control);
            goAway(host, {});
            tryVerify(() => room.shown && room.given > 0, Waits.limit);
            settle([room, control]);
            mouseMove(control, control.width / 2, control.height / 2);
            data.hide();
            const place = findChild(room, "noticeLeftPlace");
            tryVerify(() => place.visible, Waits.limit);
            verify(Qt.colorEqual(place.color, groundOf(room)), "drawn " + place.color + " on " + groundOf(room));
        }

        function test_aControlStaysUnderThePointer(data) {
            if (data.prepare)
                data.prepare();
            const host = createTemporaryObject(data.host, root, data.props || {});
            verify(host);
            if (data.opens) {
                data.opens(host);
                tryCompare(host, "opened", true, Waits.limit);
            }
            if (host instanceof Window) {
                host.requestActivate();
                tryVerify(() => host.active, Waits.limit);
            }
            const scope = host.contentItem || host;
            if (!data.comes)
                data.show(host);
            goAway(scope, data);
            const notice = part(scope, data.notice);
            const control = part(scope, data.control);
            const beside = data.beside ? part(scope, data.beside) : control;
            verify(notice && control && beside);
            // Whether the notice shows: a status line shows its second line.
            const shows = data.shows || (item => item.visible);
            tryVerify(() => shows(notice) === !data.comes, Waits.limit);
            settle([notice, beside]);
            if (data.scrolled) {
                const details = findChild(scope, data.scrolled);
                details.contentY = details.contentHeight - details.height;
                verify(details.contentY > 0, "the details scroll");
            }
            let before = at(beside);

            const x = control.width / 2;
            const y = control.height / 2;
            const rest = data.from ? part(scope, data.from) : control;
            mouseMove(rest, rest.width / 2, rest.height / 2);
            // What lies around the still pointer moves until the control is under it.
            if (data.moves) {
                const pointer = rest.mapToItem(null, rest.width / 2, rest.height / 2);
                data.moves(scope, control.mapToItem(null, x, y).y - pointer.y);
                settle([notice, beside]);
                verify(control.contains(control.mapFromItem(null, pointer)), "the control came under the pointer");
                before = at(beside);
            }
            if (data.doubleClick) {
                mousePress(control, x, y);
                mouseRelease(control, x, y);
                verify(!notice.visible);
                settle([beside]);
                mousePress(control, x, y);
                mouseRelease(control, x, y);
                verify(data.kept(host), "the second click met nothing");
            } else if (data.comes) {
                data.show(host);
            } else {
                data.hide(host);
            }
            compare(shows(notice), !!data.comes);
            settle([notice, beside]);
            compare(at(beside), before, "not moved under the pointer");
            if (data.still)
                return;

            goAway(scope, data);
            tryVerify(() => at(beside).y !== before.y, Waits.limit, "the room follows once the pointer has left");
        }
    }
}
