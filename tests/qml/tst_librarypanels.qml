import QtQuick
import QtQuick.Controls.Basic
import QtTest
import BrevoTest
import Brevolinta

// The library's filter bar, bins panel, inspector, large preview and
// filmstrip against a stand-in controller.
Item {
    id: root

    width: 1400
    height: 800

    LibraryStandIn {
        id: app
    }

    Component {
        id: barComponent

        FilterBar {
            width: 1300
        }
    }

    Component {
        id: binsComponent

        BinsPanel {
            width: 200
            height: 500
        }
    }

    Component {
        id: inspectorComponent

        PhotoInspector {
            width: 280
            height: 780
        }
    }

    Component {
        id: loupeComponent

        LoupeView {
            width: 900
            height: 600
        }
    }

    Component {
        id: stripComponent

        Filmstrip {
            width: 500
        }
    }

    Component {
        id: pageComponent

        LibraryPage {
            width: root.width
            height: root.height
            active: true
        }
    }

    SignalSpy {
        id: spy
    }

    TextMetrics {
        id: extension

        text: ".jpg"
    }

    TestCase {
        name: "LibraryPanels"
        when: windowShown

        function init() {
            failOnWarning(/./);
            app.reset();
            spy.target = null;
            spy.clear();
            root.Window.window.requestActivate();
            tryVerify(() => root.Window.window.active, Waits.limit);
        }

        function make(component, properties) {
            const item = createTemporaryObject(component, root, properties || {});
            verify(item);
            return item;
        }

        function rows(n, extra) {
            const list = [];
            for (let i = 0; i < n; ++i)
                list.push(Object.assign({ fileName: "p" + i + ".jpg" }, extra || {}));
            app.fill(list);
        }

        function labels(box) {
            return box.model.map(entry => entry.label);
        }

        // A description as the photo list gives it; `extra` replaces keys.
        function described(extra) {
            return Object.assign({
                assetId: "a1", fileName: "p0.jpg", path: "/stored/p0.jpg", resolvedPath: "/found/p0.jpg",
                thumb: "", missing: false, userRotation: 0, stars: 0, colorLabel: "", flag: 0, tags: [], bins: [],
                captured: "1 Jun 2024, 10:00:00", camera: "Nikon D750", lens: "", exposure: "1/200 s · f/2.8",
                metadataPending: false, dimensions: "6016 × 4016 px", megapixels: "24.2 MP", format: "JPG",
                isRaw: false, fileSize: "12.1 MB", modified: "2 Jun 2024, 09:00", imported: "3 Jun 2024, 08:00",
                storage: "Referenced original"
            }, extra || {});
        }

        // ---- Filter bar

        function test_searchWritesEveryEditAsTyped() {
            const bar = make(barComponent);
            const search = findChild(bar, "searchField");
            mouseClick(search);
            for (const key of [Qt.Key_Space, Qt.Key_B, Qt.Key_E, Qt.Key_A, Qt.Key_Space])
                keyClick(key);
            compare(app.photos.filterText, " bea ");
            app.photos.filterText = "";
            compare(search.text, "");
        }

        // A save hands the typed search in; the field keeps what was typed
        // and still shows the filter when it changes elsewhere.
        function test_searchHandedInStillFollowsTheFilter() {
            const bar = make(barComponent);
            const search = findChild(bar, "searchField");
            mouseClick(search);
            for (const key of [Qt.Key_B, Qt.Key_E, Qt.Key_A])
                keyClick(key);
            app.inputs.handIn();
            compare(search.text, "bea");
            verify(search.activeFocus);
            app.photos.filterText = "";
            compare(search.text, "");
        }

        function test_choiceBoxesNeedTwoValues_data() {
            return [
                { tag: "folder", box: "folderBox", list: "folders", one: ["/a"], two: ["/a", "/b"] },
                { tag: "day", box: "dayBox", list: "days", one: ["2024-06-01"], two: ["2024-06-01", "2024-06-02"] },
                { tag: "camera", box: "cameraBox", list: "cameras", one: ["D750"], two: ["D750", "X100V"] }
            ];
        }

        function test_choiceBoxesNeedTwoValues(data) {
            const bar = make(barComponent);
            const box = findChild(bar, data.box);
            verify(!box.visible);
            app.photos[data.list] = data.one;
            verify(!box.visible);
            app.photos[data.list] = data.two;
            verify(box.visible);
        }

        function test_folderEntries() {
            const bar = make(barComponent);
            app.photos.folders = ["/", "/Volumes/A/Selects", "/Volumes/B/Selects"];
            const box = findChild(bar, "folderBox");
            compare(labels(box), ["All folders", "/", "Selects", "Selects"]);
            box.currentIndex = 3;
            box.activated(3);
            compare(app.photos.folderFilter, "/Volumes/B/Selects");
            tryCompare(box, "currentIndex", 3, Waits.limit);
        }

        // Run under two time zones, either side of the date line.
        function test_dayLabelsKeepTheirDay() {
            const bar = make(barComponent);
            app.photos.days = ["2024-06-01", "2024-12-31"];
            compare(labels(findChild(bar, "dayBox")), ["Any date", "1 Jun 2024", "31 Dec 2024"]);
        }

        function test_minimumRatingToggles() {
            const bar = make(barComponent);
            const star = findChild(findChild(bar, "minStars"), "star_2");
            mouseClick(star);
            compare(app.photos.minStars, 3);
            compare(findChild(bar, "ratingBox").border.color, Theme.accent);
            mouseClick(star);
            compare(app.photos.minStars, 0);
            compare(findChild(bar, "ratingBox").border.color, Theme.line);
        }

        function test_clearShowsWhileFiltersAreActive() {
            const bar = make(barComponent);
            const clear = findChild(bar, "clearButton");
            verify(!clear.visible);
            app.photos.filtersActive = true;
            verify(clear.visible);
            mouseClick(clear);
            compare(app.log, ["photos.clearFilters()"]);
        }

        function test_sortDirection() {
            const bar = make(barComponent);
            const button = findChild(bar, "directionButton");
            compare(button.tip, "Ascending — click for descending");
            mouseMove(button);
            mouseClick(button);
            verify(app.photos.sortDescending);
            compare(button.iconName, "sortDesc");
            // The tip that shows after the click names the new direction.
            const tip = button.ToolTip.toolTip;
            tryVerify(() => tip.opened, Waits.limit);
            compare(tip.text, "Descending — click for ascending");
        }

        // ---- Bins panel

        // A bin's row once the list has laid it out below the first row.
        function binRow(panel, id) {
            const row = findChild(panel, id === "" ? "allPhotosRow" : "binRow_" + id);
            tryVerify(() => id === "" || row.y > 0, Waits.limit);
            return row;
        }

        function test_withoutBins() {
            rows(7);
            const panel = make(binsComponent);
            compare(findChild(binRow(panel, ""), "binCount").text, "7");
            verify(findChild(panel, "binsHint").visible);
            app.bins = [{ id: "b1", name: "Family", count: 2 }];
            verify(!findChild(panel, "binsHint").visible);
        }

        function test_choosingRows() {
            const panel = make(binsComponent);
            app.bins = [{ id: "b1", name: "<b>Family</b>", count: 2 }];
            const row = binRow(panel, "b1");
            compare(findChild(row, "binLabel").textFormat, Text.PlainText);
            mouseClick(row, 40, 15);
            compare(app.photos.binFilter, "b1");
            verify(row.current);
            mouseClick(binRow(panel, ""), 40, 15);
            compare(app.photos.binFilter, "");
        }

        function test_newBin_data() {
            return [
                { tag: "made with a selection", typed: " Beach ", created: "b9", selected: [0, 1, 2], log: ["createBin( Beach )", "addSelectionToBin(b9)"], kept: "" },
                { tag: "made without a selection", typed: "Beach", created: "b9", selected: [], log: ["createBin(Beach)"], kept: "" },
                { tag: "name in use", typed: "Family", created: "", selected: [0], log: ["createBin(Family)"], kept: "Family" },
                { tag: "blanks", typed: "   ", created: "b9", selected: [0], log: [], kept: "   " }
            ];
        }

        function test_newBin(data) {
            rows(4);
            app.photos.selectRows(data.selected);
            app.createdBin = data.created;
            const panel = make(binsComponent);
            const field = findChild(panel, "newBinField");
            field.forceActiveFocus();
            field.text = data.typed;
            keyClick(Qt.Key_Return);
            compare(app.log, data.log);
            compare(field.text, data.kept);
            compare(field.activeFocus, data.kept !== "");
        }

        function test_rename_data() {
            return [
                { tag: "other case", typed: "Family", log: ["renameBin(b1,Family)"] },
                { tag: "same name", typed: "family", log: [] },
                { tag: "blanks", typed: "  ", log: [] }
            ];
        }

        function test_rename(data) {
            const panel = make(binsComponent);
            app.bins = [{ id: "b1", name: "family", count: 0 }];
            const row = binRow(panel, "b1");
            mouseDoubleClickSequence(row, 40, 15);
            verify(row.renaming);
            const field = findChild(row, "renameField");
            tryVerify(() => field.activeFocus, Waits.limit);
            compare(field.selectedText, "family");
            field.text = data.typed;
            keyClick(Qt.Key_Return);
            verify(!row.renaming);
            compare(app.log, data.log);
        }

        // The page's Escape would close the large preview and clear the
        // selection; in the rename field it only ends the rename.
        function test_escapeEndsTheRenameOnly() {
            rows(3);
            app.photos.selectRows([1]);
            app.bins = [{ id: "b1", name: "family", count: 0 }];
            const page = make(pageComponent);
            page.loupe = true;
            const row = findChild(page, "binRow_b1");
            tryVerify(() => row.width > 0 && row.y > 0, Waits.limit);
            app.log = [];
            mouseDoubleClickSequence(row, 40, 15);
            const field = findChild(row, "renameField");
            tryVerify(() => field.activeFocus, Waits.limit);
            keyClick(Qt.Key_Escape);
            verify(!row.renaming);
            verify(page.loupe);
            compare(app.log.filter(e => !e.startsWith("photos.select")), []);
            compare(app.photos.selectedCount, 1);
        }

        function test_removeFromBinButton_data() {
            return [
                { tag: "bin and selection", bin: "b1", selected: [0], shown: true },
                { tag: "no bin", bin: "", selected: [0], shown: false },
                { tag: "no selection", bin: "b1", selected: [], shown: false }
            ];
        }

        function test_removeFromBinButton(data) {
            rows(2);
            app.bins = [{ id: "b1", name: "Family", count: 2 }];
            app.photos.binFilter = data.bin;
            app.photos.selectRows(data.selected);
            const panel = make(binsComponent);
            const button = findChild(panel, "removeFromBinButton");
            compare(button.visible, data.shown);
            if (data.shown) {
                mouseClick(button);
                compare(app.log, ["removeSelectionFromBin(b1)"]);
            }
        }

        function test_hoverButtonsAndMenus() {
            rows(2);
            const panel = make(binsComponent);
            app.bins = [{ id: "b1", name: "Family", count: 2 }];
            const row = binRow(panel, "b1");
            mouseMove(row, 40, 15);
            tryVerify(() => findChild(row, "binDeleteButton").visible, Waits.limit);
            verify(!findChild(row, "binAddButton").visible);
            verify(!findChild(row, "binCount").visible);
            app.photos.selectRows([0]);
            verify(findChild(row, "binAddButton").visible);
            waitForItemPolished(findChild(row, "binAddButton").parent, Waits.limit);
            mouseClick(findChild(row, "binAddButton"));
            mouseClick(findChild(row, "binDeleteButton"));
            compare(app.log, ["addSelectionToBin(b1)", "deleteBin(b1)"]);

            const all = binRow(panel, "");
            mouseMove(all, 40, 15);
            verify(findChild(all, "binCount").visible);
            mouseClick(all, 40, 15, Qt.RightButton);
            const menu = findChild(all, "binRowMenu");
            tryCompare(menu, "opened", true, Waits.limit);
            const shown = [];
            for (let i = 0; i < menu.count; ++i)
                if (menu.itemAt(i).visible && menu.itemAt(i).text !== undefined)
                    shown.push(menu.itemAt(i).text);
            compare(shown, ["Show All Photographs"]);
            menu.close();
            app.photos.selectRows([]);
            verify(!findChild(row, "binAddItem").enabled);
            verify(!findChild(row, "binRemoveItem").enabled);
        }

        // ---- Inspector

        function test_emptyTexts_data() {
            return [
                { tag: "no photographs", rows: 0, text: "Import photographs to see their details here." },
                { tag: "nothing selected", rows: 2, text: "Select a photograph to see its details.\n\nCtrl-click adds to the selection, Shift-click selects a range, Ctrl+A selects everything.\n\n0–5 rate · 6–9 colour label · P pick · X reject · U unflag · [ ] rotate · Space large preview" }
            ];
        }

        function test_emptyTexts(data) {
            rows(data.rows);
            const inspector = make(inspectorComponent);
            compare(findChild(inspector, "inspectorEmptyText").text, data.text);
            verify(!findChild(inspector, "previewBox").visible);
        }

        function test_missingFile() {
            const inspector = make(inspectorComponent, { info: described({ missing: true, metadataPending: true, camera: "", exposure: "", captured: "" }) });
            const icon = findChild(inspector, "previewIcon");
            compare(icon.name, "warning");
            compare(icon.color, Theme.danger);
            verify(findChild(inspector, "missingBlock").visible);
            verify(!findChild(inspector, "revealButton").enabled);
            compare(findChild(inspector, "captureNote").text, "Capture details are read when the file is available again.");
            spy.signalName = "locateRequested";
            spy.target = inspector;
            mouseClick(findChild(inspector, "locateButton"));
            compare(spy.count, 1);
            spy.clear();
            spy.signalName = "findInFolderRequested";
            mouseClick(findChild(inspector, "searchFolderButton"));
            compare(spy.count, 1);
        }

        function test_batchNote() {
            rows(4);
            app.photos.selectRows([0, 1, 2]);
            const inspector = make(inspectorComponent, { info: described() });
            compare(findChild(inspector, "batchNote").text, "Changes apply to all 3 selected photographs.");
            app.photos.selectRows([0]);
            verify(!findChild(inspector, "batchNote").visible);
        }

        function test_marks_data() {
            return [
                { tag: "own rating clears", info: { stars: 3 }, item: "inspectorStars", child: "star_2", call: "setStars(0)" },
                { tag: "new rating", info: { stars: 3 }, item: "inspectorStars", child: "star_4", call: "setStars(5)" },
                { tag: "own label clears", info: { colorLabel: "green" }, item: "inspectorDots", child: "dot_green", call: "setLabel()" },
                { tag: "new label", info: { colorLabel: "green" }, item: "inspectorDots", child: "dot_red", call: "setLabel(red)" },
                { tag: "pick on a pick clears", info: { flag: 1 }, item: "pickButton", call: "setFlag(0)" },
                { tag: "pick", info: { flag: -1 }, item: "pickButton", call: "setFlag(1)" },
                { tag: "reject on a reject clears", info: { flag: -1 }, item: "rejectButton", call: "setFlag(0)" },
                { tag: "reject", info: { flag: 1 }, item: "rejectButton", call: "setFlag(-1)" },
                { tag: "rotate left", info: {}, item: "rotateLeftButton", call: "rotateSelection(-90)" },
                { tag: "rotate right", info: {}, item: "rotateRightButton", call: "rotateSelection(90)" }
            ];
        }

        function test_marks(data) {
            const inspector = make(inspectorComponent, { info: described(data.info) });
            const item = findChild(inspector, data.item);
            mouseClick(data.child ? findChild(item, data.child) : item);
            compare(app.log, [data.call]);
        }

        function test_tagField_data() {
            return [
                { tag: "tag", typed: " Beach ", log: ["addTag( Beach )"] },
                { tag: "blanks", typed: "   ", log: [] }
            ];
        }

        function test_tagField(data) {
            const inspector = make(inspectorComponent, { info: described() });
            const field = findChild(inspector, "tagField");
            field.forceActiveFocus();
            field.text = data.typed;
            keyClick(Qt.Key_Return);
            compare(app.log, data.log);
            compare(field.text, "");
            verify(field.activeFocus);
        }

        function test_tagsAndSuggestions() {
            const all = [];
            for (let i = 0; i < 14; ++i)
                all.push("t" + String(i).padStart(2, "0"));
            app.allTags = all;
            const inspector = make(inspectorComponent, { info: described({ tags: ["t01", "<i>t03</i>"] }) });
            compare(inspector.suggestions, ["t00", "t02", "t03", "t04", "t05", "t06", "t07", "t08", "t09", "t10"]);
            const chips = findChild(inspector, "tagChips").children;
            let chip = null;
            for (let i = 0; i < chips.length; ++i)
                if (chips[i].objectName === "tagChip" && chips[i].modelData === "<i>t03</i>")
                    chip = chips[i];
            compare(findChild(chip, "chipText").textFormat, Text.PlainText);
            mouseClick(findChild(chip, "removeTagButton"));
            compare(app.log, ["removeTag(<i>t03</i>)"]);
        }

        // A tag longer than the panel is wide is cut short inside it, its remove
        // button still on the chip; a suggestion of it too.
        function test_longTagStaysInThePanel_data() {
            return [
                { tag: "chip", chips: "tagChips", chip: "tagChip", text: "chipText" },
                { tag: "suggestion", chips: "suggestions", chip: "suggestion", text: "" }
            ];
        }

        function test_longTagStaysInThePanel(data) {
            const name = "a wedding at the lake with the whole family and all the friends from school";
            app.allTags = [name];
            const inspector = make(inspectorComponent, { info: described({ tags: data.tag === "chip" ? [name] : [] }) });
            const flow = findChild(inspector, data.chips);
            let chip = null;
            for (let i = 0; i < flow.children.length; ++i)
                if (flow.children[i].objectName === data.chip)
                    chip = flow.children[i];
            verify(chip);
            tryVerify(() => chip.width > 0, Waits.limit);
            verify(chip.width <= flow.width, chip.width + " > " + flow.width);
            const text = data.text ? findChild(chip, data.text) : chip.children[0];
            verify(text.x + text.width <= chip.width);
            verify(text.truncated);
            if (data.tag === "chip") {
                const remove = findChild(chip, "removeTagButton");
                verify(remove.x + remove.width <= chip.width);
                verify(remove.x >= text.x + text.width);
            }
        }

        function test_captureNote_data() {
            return [
                { tag: "reading", info: { metadataPending: true }, note: "Reading capture details…" },
                { tag: "not yet, file missing", info: { metadataPending: true, missing: true }, note: "Capture details are read when the file is available again." },
                { tag: "none in the file, a lens", info: { lens: "50mm f/1.8" }, note: "This file carries no capture details.", lens: true }
            ];
        }

        function test_captureNote(data) {
            const inspector = make(inspectorComponent, { info: described(Object.assign({ camera: "", exposure: "", captured: "" }, data.info)) });
            const note = findChild(inspector, "captureNote");
            verify(note.visible);
            compare(note.text, data.note);
            compare(findChild(inspector, "lensField").visible, !!data.lens);
            inspector.info = described();
            verify(!note.visible);
        }

        function test_fileFacts_data() {
            return [
                { tag: "raw", info: { format: "NEF", isRaw: true }, field: "formatField", value: "NEF (camera RAW)" },
                { tag: "raster", info: {}, field: "formatField", value: "JPG" },
                { tag: "size", info: {}, field: "dimensionsField", value: "6016 × 4016 px  (24.2 MP)" },
                { tag: "no size", info: { dimensions: "", megapixels: "" }, field: "dimensionsField", value: "Not recorded in this file" },
                { tag: "bins", info: { bins: ["Family", "Beach"] }, field: "binsField", value: "Family, Beach" }
            ];
        }

        function test_fileFacts(data) {
            const inspector = make(inspectorComponent, { info: described(data.info) });
            const field = findChild(inspector, data.field);
            verify(field.visible);
            compare(findChild(field, "fieldValue").text, data.value);
        }

        // However the name falls on the lines, its extension stays whole.
        function test_fileNameKeepsItsExtension() {
            const inspector = make(inspectorComponent, { info: described() });
            const name = findChild(inspector, "fileNameText");
            const widths = [];
            name.lineLaidOut.connect(line => widths[line.number] = line.implicitWidth);
            extension.font = name.font;
            for (let k = 4; k < 40; ++k) {
                for (const fileName of ["DSC_" + "0".repeat(k) + ".jpg", "ab_".repeat(k) + "0001.jpg"]) {
                    inspector.info = described({ fileName: fileName });
                    verify(widths[name.lineCount - 1] >= extension.advanceWidth - 0.5, fileName);
                }
            }
        }

        function test_plainTexts() {
            const inspector = make(inspectorComponent, { info: described({ fileName: "<b>x</b>.jpg", camera: "<b>cam</b>", lens: "<i>lens</i>" }) });
            verify(!findChild(inspector, "binsField").visible);
            compare(findChild(inspector, "fileNameText").textFormat, Text.PlainText);
            for (const name of ["cameraField", "lensField"])
                compare(findChild(findChild(inspector, name), "fieldValue").textFormat, Text.PlainText);
            compare(findChild(inspector, "locationText").textFormat, Text.PlainText);
        }

        // A photograph found beside its moved project is shown where it is.
        function test_revealPath_data() {
            return [
                { tag: "found elsewhere", info: {}, call: "revealInFinder(/found/p0.jpg)" },
                { tag: "where recorded", info: { resolvedPath: "" }, call: "revealInFinder(/stored/p0.jpg)" }
            ];
        }

        function test_revealPath(data) {
            const inspector = make(inspectorComponent, { info: described(data.info) });
            compare(findChild(inspector, "locationText").text, "/stored/p0.jpg");
            const button = findChild(inspector, "revealButton");
            verify(button.enabled);
            compare(button.text, "Show in File Manager");
            mouseClick(button);
            compare(app.log, [data.call]);
        }

        function test_turnedPreviewFitsTheBox() {
            const inspector = make(inspectorComponent, { info: described({ userRotation: 90, thumb: "qrc:/qt/qml/Brevolinta/wedding-l-01.jpg" }) });
            const box = findChild(inspector, "previewBox");
            compare(box.height, box.width * 0.72);
            const picture = findChild(inspector, "preview");
            const area = picture.parent;
            compare(picture.width, area.height);
            compare(picture.height, area.width);
            compare(picture.rotation, 90);
            tryCompare(picture, "status", Image.Ready, Waits.limit);
            compare(picture.sourceSize, Qt.size(640, 640));
        }

        // ---- Large preview

        function test_stepButtons_data() {
            return [
                { tag: "first", count: 3, current: 0, previous: false, next: true },
                { tag: "last", count: 3, current: 2, previous: true, next: false },
                { tag: "none current", count: 3, current: -1, previous: false, next: true },
                { tag: "empty view", count: 0, current: -1, previous: false, next: false }
            ];
        }

        function test_stepButtons(data) {
            rows(data.count);
            if (data.current >= 0)
                app.photos.selectRows([data.current]);
            const loupe = make(loupeComponent);
            compare(findChild(loupe, "previousButton").enabled, data.previous);
            const next = findChild(loupe, "nextButton");
            compare(next.enabled, data.next);
            if (data.current === -1 && data.next) {
                mouseClick(next);
                compare(app.log, ["photos.step(1)"]);
                compare(app.photos.currentIndex, 0);
            }
        }

        function test_header() {
            rows(120);
            app.photos.selectRows([6, 7, 8]);
            const loupe = make(loupeComponent, { info: described({ stars: 2, flag: -1, colorLabel: "blue", fileName: "<b>x</b>.jpg" }) });
            compare(findChild(loupe, "loupePosition").text, "7 of 120");
            compare(findChild(loupe, "loupeName").textFormat, Text.PlainText);
            verify(findChild(loupe, "loupeLabel").visible);
            const flag = findChild(loupe, "loupeFlag");
            compare(flag.name, "close");
            compare(flag.color, Theme.danger);
            mouseClick(findChild(findChild(loupe, "loupeStars"), "star_3"));
            compare(app.log, ["setStars(4)"]);
            loupe.info = described({ stars: 4, flag: 1 });
            verify(flag.filled);
            verify(!findChild(loupe, "loupeLabel").visible);
            mouseClick(findChild(findChild(loupe, "loupeStars"), "star_3"));
            compare(app.log, ["setStars(4)", "setStars(0)"]);
        }

        function test_messages_data() {
            return [
                { tag: "missing", info: { missing: true }, text: "File not found", icon: "warning" },
                { tag: "not decoded", info: {}, text: "This file could not be decoded", icon: "photo" }
            ];
        }

        function test_messages(data) {
            const loupe = make(loupeComponent, { info: described(data.info) });
            verify(findChild(loupe, "loupeMessage").visible);
            compare(findChild(loupe, "loupeMessageText").text, data.text);
            verify(!findChild(loupe, "loupePicture").visible);
        }

        // A tall photograph fills the height of the view: it starts below the
        // name, the marks and the Grid button, which would else lie over it.
        function test_pictureClearsTheHeader_data() {
            return [
                { tag: "upright", userRotation: 0 },
                { tag: "turned", userRotation: 90 }
            ];
        }

        function test_pictureClearsTheHeader(data) {
            rows(3);
            const loupe = make(loupeComponent, { info: described({ userRotation: data.userRotation, stars: 3, flag: 1 }) });
            const picture = findChild(loupe, "loupePicture");
            const corners = [[0, 0], [picture.width, 0], [0, picture.height], [picture.width, picture.height]];
            const top = Math.min(...corners.map(c => picture.mapToItem(loupe, c[0], c[1]).y));
            for (const name of ["loupeHeader", "gridButton"]) {
                const above = findChild(loupe, name);
                verify(above.visible, name);
                verify(top >= above.mapToItem(loupe, 0, above.height).y, name);
            }
        }

        function test_withoutInfo() {
            rows(3);
            const loupe = make(loupeComponent);
            for (const name of ["loupeHeader", "loupeMessage", "loupePicture"])
                verify(!findChild(loupe, name).visible, name);
            for (const name of ["previousButton", "nextButton", "gridButton", "filmstrip"])
                verify(findChild(loupe, name).visible, name);
            spy.signalName = "closeRequested";
            spy.target = loupe;
            mouseClick(findChild(loupe, "gridButton"));
            compare(spy.count, 1);
        }

        // ---- Filmstrip

        function stripTile(strip, row) {
            tryVerify(() => strip.itemAtIndex(row) !== null, Waits.limit);
            return strip.itemAtIndex(row);
        }

        function test_liveAttaches() {
            rows(5);
            app.photos.selectRows([3]);
            const strip = make(stripComponent, { live: false });
            compare(strip.model, null);
            compare(strip.currentIndex, -1);
            compare(strip.count, 0);
            strip.live = true;
            compare(strip.model, app.photos);
            compare(strip.currentIndex, 3);
            app.photos.selectRows([1]);
            compare(strip.currentIndex, 1);
        }

        // 40 tiles of 96 px with 4 px between and 8 px margins in a strip of
        // 500: the content moves from -8 to 3996 + 8 - 500 = 3504.
        function test_wheel_data() {
            return [
                { tag: "notch down", from: 1000, angle: Qt.point(0, -120), pixel: Qt.point(0, 0), to: 1144 },
                { tag: "notch up", from: 1000, angle: Qt.point(0, 120), pixel: Qt.point(0, 0), to: 856 },
                { tag: "notch up to the start", from: 50, angle: Qt.point(0, 120), pixel: Qt.point(0, 0), to: -8 },
                { tag: "notch down to the end", from: 3400, angle: Qt.point(0, -120), pixel: Qt.point(0, 0), to: 3504 },
                { tag: "touch-pad pixels", from: 1000, angle: Qt.point(10, -90), pixel: Qt.point(0, -30), to: 1030 },
                { tag: "sideways", from: 1000, angle: Qt.point(-120, 120), pixel: Qt.point(0, 0), to: 1000, ignored: true },
                { tag: "no angle", from: 1000, angle: Qt.point(0, 0), pixel: Qt.point(0, -30), to: 1000, ignored: true }
            ];
        }

        function test_wheel(data) {
            rows(40);
            const strip = make(stripComponent);
            stripTile(strip, 0);
            strip.contentX = data.from;
            compare(strip.slide(data.angle, data.pixel), !data.ignored);
            compare(strip.contentX, data.to);
        }

        function test_wheelEvents() {
            rows(40);
            const strip = make(stripComponent);
            stripTile(strip, 0);
            strip.contentX = 1000;
            mouseWheel(strip, 100, 50, 0, -120);
            compare(strip.contentX, 1144);
            rows(2);
            tryCompare(strip, "contentWidth", 196, Waits.limit);
            mouseWheel(strip, 100, 50, 0, -120);
            compare(strip.contentX, strip.originX - 8);
        }

        function test_currentTileIsBroughtIn() {
            rows(40);
            const strip = make(stripComponent);
            stripTile(strip, 0);
            // A tile beyond the right edge ends where the view ends.
            app.photos.selectRows([20]);
            tryCompare(strip, "contentX", 20 * 100 + 96 - 500, Waits.limit);
            app.photos.selectRows([18]);
            compare(strip.contentX, 1596);
            app.photos.selectRows([2]);
            tryCompare(strip, "contentX", 200, Waits.limit);
        }

        function test_ctrlClickKeepsCurrent() {
            rows(4);
            app.photos.selectRows([2]);
            const strip = make(stripComponent);
            const tile = stripTile(strip, 2);
            mouseClick(tile, 40, 50, Qt.LeftButton, Qt.ControlModifier);
            compare(app.log, ["photos.select(2,true,false)"]);
            compare(app.photos.selectedCount, 0);
            compare(app.photos.currentIndex, 2);
            compare(findChild(tile, "card").border.color, Theme.selection);
            compare(findChild(tile, "stripName").color, Theme.text);
        }

        function test_rightPressOpensTheMenu_data() {
            return [
                { tag: "unselected", selected: [0, 1], row: 3, log: ["photos.select(3,false,false)"], count: 1 },
                { tag: "in the selection", selected: [0, 1], row: 1, log: [], count: 2 }
            ];
        }

        function test_rightPressOpensTheMenu(data) {
            rows(4);
            app.photos.selectRows(data.selected);
            const strip = make(stripComponent);
            const tile = stripTile(strip, data.row);
            mousePress(tile, 40, 50, Qt.RightButton);
            compare(app.log, data.log);
            compare(app.photos.selectedCount, data.count);
            const menu = findChild(strip, "photoContextMenu");
            tryCompare(menu, "opened", true, Waits.limit);
            let first = null;
            for (let i = 0; i < menu.count && first === null; ++i)
                if (menu.itemAt(i).visible && menu.itemAt(i).text !== undefined)
                    first = menu.itemAt(i).text;
            compare(first, "Copy Edits");
            mouseRelease(tile, 40, 50, Qt.RightButton);
            menu.close();
        }

        // A tile without its picture says why: a missing file, or one that
        // has no preview or fails to decode.
        function test_tileMark_data() {
            return [
                { tag: "no preview", thumb: "", missing: false, icon: "photo", color: Theme.textFaint },
                { tag: "file missing", thumb: "", missing: true, icon: "warning", color: Theme.danger },
                { tag: "fails to decode", thumb: "file:///nonexistent/broken.jpg", missing: false, icon: "photo", color: Theme.textFaint }
            ];
        }

        function test_tileMark(data) {
            if (data.thumb !== "")
                ignoreWarning(/Cannot open/);
            rows(1, { thumb: data.thumb, missing: data.missing });
            const strip = make(stripComponent);
            const tile = stripTile(strip, 0);
            const mark = findChild(tile, "stripMark");
            tryVerify(() => mark.visible, Waits.limit);
            compare(mark.name, data.icon);
            compare(mark.color, data.color);
        }

        function test_tileLooks() {
            rows(2, { colorLabel: "blue", edited: true, fileName: "<b>x</b>.jpg" });
            app.photos.selectRows([0, 1]);
            app.photos.select(1, true, false);
            app.photos.select(1, true, false);
            const strip = make(stripComponent);
            const selected = stripTile(strip, 0);
            compare(findChild(selected, "card").color, Qt.tint(Theme.panel, "#55c8a46c"));
            compare(findChild(selected, "card").border.color, Theme.accentHover);
            verify(findChild(selected, "labelBar").visible);
            verify(findChild(selected, "stripEdited").visible);
            compare(findChild(selected, "positionText").text, "1");
            compare(findChild(selected, "stripName").textFormat, Text.PlainText);
        }
    }
}
