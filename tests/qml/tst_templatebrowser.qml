import QtQuick
import QtTest
import BrevoTest
import Brevolinta

// The template browser and the templates page against a stand-in library that
// records what the browser asks of it.
Item {
    id: root

    width: 1100
    height: 800

    QtObject {
        id: app

        property bool hasProject: false
        property QtObject templates: QtObject {
            id: lib

            property var log: []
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
            property real margin: 10
            property real spacing: 4
            property bool matchShapes: true
            property bool canApply: true
            property int spreadPhotos: 2
            property bool applyResult: true
            property bool renameResult: true

            // As the controller does, the summary follows the chosen id.
            onSelectedIdChanged: selected = items.find(t => t.id === selectedId) || {}

            function matchSpread() {
                log.push("matchSpread()");
            }

            function toggleFavourite(id) {
                log.push("toggleFavourite(" + id + ")");
            }

            function rename(id, name) {
                log.push("rename(" + id + "," + name + ")");
                return renameResult;
            }

            function remove(id) {
                log.push("remove(" + id + ")");
                return true;
            }

            function framesOf(id) {
                const t = items.find(x => x.id === id);
                return t ? t.frames : [];
            }

            function resetOptions() {
                log.push("resetOptions()");
            }

            function apply(id) {
                log.push("apply(" + id + ")");
                return applyResult;
            }
        }
    }

    Component {
        id: browserComponent

        TemplateBrowser {
            width: root.width
            height: root.height
        }
    }

    Component {
        id: pageComponent

        TemplatesPage {
            width: root.width
            height: root.height
        }
    }

    SignalSpy {
        id: spy
    }

    // One summary as the controller hands it out.
    function summary(id, extra) {
        const t = { id: id, name: "Layout " + id, category: "Symmetric", photos: 3, texts: 1, builtin: true, spread: true, favourite: false, aspect: 2, background: "",
            frames: [{ x: 0.05, y: 0.1, w: 0.4, h: 0.8, rotation: 0, round: false, kind: "photo" }],
            parametric: true, toBleed: false, changed: false, problem: "" };
        return Object.assign(t, extra || {});
    }

    TestCase {
        id: test

        property var browser: null

        name: "TemplateBrowser"
        when: windowShown

        function initTestCase() {
            root.Window.window.requestActivate();
            tryVerify(() => root.Window.active, Waits.limit);
        }

        function init() {
            failOnWarning(/TypeError/);
            app.hasProject = true;
            lib.log = [];
            lib.items = [summary("a"), summary("b", { builtin: false, category: "My Templates" }), summary("c")];
            lib.categories = [{ label: "All", value: "all", count: 57 }, { label: "My Templates", value: "mine", count: 1 }, { label: "Favourites", value: "favourites", count: 0 }];
            lib.category = "all";
            lib.search = "";
            lib.photoFilter = -1;
            lib.total = 3;
            lib.userCount = 1;
            lib.canvasKind = "spread";
            lib.selectedId = "";
            lib.selected = {};
            lib.margin = 10;
            lib.spacing = 4;
            lib.matchShapes = true;
            lib.canApply = true;
            lib.spreadPhotos = 2;
            lib.applyResult = true;
            lib.renameResult = true;
            browser = createTemporaryObject(browserComponent, root);
            verify(browser);
            tryVerify(() => settled(browser), Waits.limit);
        }

        function part(name) {
            const item = findChild(browser, name);
            verify(item, name);
            return item;
        }

        // Every layout and positioner has placed its items.
        function settled(item) {
            if (isPolishScheduled(item))
                return false;
            for (let i = 0; i < item.children.length; ++i) {
                if (!settled(item.children[i]))
                    return false;
            }
            return true;
        }

        function choose(id) {
            lib.selectedId = id;
            verify(browser.hasChoice);
            tryVerify(() => settled(browser), Waits.limit);
        }

        function spyOn(signal) {
            spy.clear();
            spy.target = browser;
            spy.signalName = signal;
        }

        function test_columnWidths() {
            compare(part("categoriesColumn").width, 176);
            compare(part("chosenColumn").width, 260);
            // The middle takes the rest: rules of 1 px, margins of 16 px.
            compare(part("templatesColumn").width, root.width - 176 - 260 - 2 - 6 * Theme.pad);
        }

        function test_gridColumns_data() {
            return [
                { tag: "700", width: 700, columns: 3, cell: 233 },
                { tag: "352", width: 352, columns: 2, cell: 176 },
                { tag: "170", width: 170, columns: 1, cell: 170 }
            ];
        }

        function test_gridColumns(data) {
            const grid = part("templateGrid");
            grid.anchors.fill = undefined;
            grid.width = data.width;
            compare(grid.columns, data.columns);
            compare(grid.cellWidth, data.cell);
            compare(grid.cellHeight, 148);
            tryVerify(() => findChild(grid, "card_a"), Waits.limit);
            compare(findChild(grid, "card_a").width, data.cell);
        }

        function test_countLine_data() {
            return [
                { tag: "all shown", shown: 57, total: 57, kind: "", text: "57 templates" },
                { tag: "searched", shown: 3, total: 57, kind: "", text: "3 of 57 templates" },
                { tag: "spreads", shown: 1, total: 7, kind: "spread", text: "1 of 7 two-page layouts" },
                { tag: "pages", shown: 7, total: 7, kind: "page", text: "7 single-page layouts" }
            ];
        }

        function test_countLine(data) {
            const list = [];
            for (let i = 0; i < data.shown; ++i)
                list.push(summary("t" + i));
            lib.items = list;
            lib.total = data.total;
            lib.canvasKind = data.kind;
            compare(part("countLine").text, data.text);
        }

        function test_everySearchEditWritesTheLibrary() {
            const field = part("searchField");
            mouseClick(field);
            let typed = "";
            for (const key of ["v", "o", "w"]) {
                keyClick(key);
                typed += key;
                compare(lib.search, typed);
            }
            keyClick(Qt.Key_Backspace);
            compare(lib.search, "vo");
        }

        function test_categoryRowWritesTheCategory() {
            const row = part("category_mine");
            mouseClick(row);
            compare(lib.category, "mine");
        }

        function test_emptyTexts_data() {
            return [
                { tag: "mine", category: "mine", text: "You have no templates of your own yet.\nIn the Album workspace, lay out a spread and choose Save as Template." },
                { tag: "favourites", category: "favourites", text: "No favourites yet. Mark a template with the star." },
                { tag: "other", category: "Symmetric", text: "No template matches." }
            ];
        }

        function test_emptyTexts(data) {
            const empty = part("emptyText");
            verify(!empty.visible);
            lib.category = data.category;
            lib.items = [];
            verify(empty.visible);
            compare(empty.text, data.text);
        }

        function test_thisSpreadButton_data() {
            return [
                { tag: "twelve", photos: 12, shown: true },
                { tag: "none", photos: 0, shown: false },
                { tag: "no album", photos: -1, shown: false }
            ];
        }

        function test_thisSpreadButton(data) {
            lib.spreadPhotos = data.photos;
            const button = part("thisSpreadButton");
            compare(button.visible, data.shown);
            if (!data.shown)
                return;
            compare(button.text, "This spread: 12");
            mouseClick(button);
            compare(lib.log, ["matchSpread()"]);
        }

        function test_photoSegmentWritesTheFilter() {
            mouseClick(findChild(part("photoSegments"), "segment_9+"));
            compare(lib.photoFilter, 9);
            mouseClick(findChild(part("photoSegments"), "segment_Any"));
            compare(lib.photoFilter, -1);
        }

        function test_fileRequests() {
            spyOn("importRequested");
            mouseClick(part("importButton"));
            compare(spy.count, 1);
            spyOn("exportMineRequested");
            mouseClick(part("exportMineButton"));
            compare(spy.count, 1);
            lib.userCount = 0;
            verify(!part("exportMineButton").enabled);
            choose("c");
            spyOn("exportRequested");
            mouseClick(part("exportButton"));
            compare(spy.signalArguments[0][0], "c");
        }

        function test_facts_data() {
            return [
                { tag: "built-in", extra: {}, text: "Symmetric  \u00b7  3 photographs  \u00b7  1 text  \u00b7  two-page spread" },
                { tag: "one photograph, no text", extra: { photos: 1, texts: 0, spread: false }, text: "Symmetric  \u00b7  1 photograph  \u00b7  single page" },
                { tag: "favourite", extra: { texts: 2, favourite: true }, text: "Symmetric  \u00b7  3 photographs  \u00b7  2 texts  \u00b7  two-page spread  \u00b7  \u2605 favourite" }
            ];
        }

        function test_facts(data) {
            lib.items = [summary("f", data.extra)];
            choose("f");
            compare(part("factsLine").text, data.text);
        }

        function typeNumber(field, text) {
            const input = findChild(field, "numberInput");
            mouseClick(input);
            input.selectAll();
            for (const ch of text)
                keyClick(ch);
            keyClick(Qt.Key_Return);
        }

        function test_marginField_data() {
            return [
                { tag: "above the maximum", typed: "250", margin: 200 },
                { tag: "comma", typed: "12,5", margin: 12.5 },
                { tag: "unreadable", typed: "abc", margin: 10 },
                { tag: "unchanged", typed: "10", margin: 10 }
            ];
        }

        function test_marginField(data) {
            choose("a");
            let writes = 0;
            const count = () => ++writes;
            lib.marginChanged.connect(count);
            typeNumber(part("marginField"), data.typed);
            lib.marginChanged.disconnect(count);
            compare(lib.margin, data.margin);
            compare(writes, data.margin === 10 ? 0 : 1);
        }

        function test_resetOnlyWhileChanged() {
            choose("a");
            const reset = part("resetButton");
            verify(!reset.visible);
            lib.selected = summary("a", { changed: true });
            verify(reset.visible);
            mouseClick(reset);
            compare(lib.log, ["resetOptions()"]);
        }

        function test_notes_data() {
            return [
                { tag: "parametric", extra: {}, margin: true, bleed: false, options: true, saved: false },
                { tag: "to the bleed", extra: { toBleed: true }, margin: false, bleed: true, options: true, saved: false },
                { tag: "saved from a spread", extra: { parametric: false }, margin: true, bleed: false, options: false, saved: true },
                { tag: "keys missing", extra: { parametric: undefined, toBleed: undefined }, margin: true, bleed: false, options: false, saved: false }
            ];
        }

        function test_notes(data) {
            lib.items = [summary("n", data.extra)];
            choose("n");
            compare(part("optionsBlock").visible, data.options);
            if (data.options) {
                compare(part("marginField").visible, data.margin);
                compare(part("bleedNote").visible, data.bleed);
                verify(part("spacingField").visible);
            }
            compare(part("savedNote").visible, data.saved);
        }

        function test_problemShowsAndStopsApplying() {
            lib.items = [summary("p", { problem: "The layout does not fit." })];
            choose("p");
            const problem = part("problemText");
            verify(problem.visible);
            compare(problem.text, "The layout does not fit.");
            compare(String(problem.color), String(Theme.warning));
            verify(!part("applyButton").enabled);
        }

        function test_ownTemplateCommands_data() {
            return [
                { tag: "built-in", builtin: true, own: false },
                { tag: "own", builtin: false, own: true },
                { tag: "not said", builtin: undefined, own: false }
            ];
        }

        function test_ownTemplateCommands(data) {
            lib.items = [summary("o", { builtin: data.builtin })];
            choose("o");
            verify(part("exportButton").visible);
            compare(part("renameButton").visible, data.own);
            compare(part("deleteButton").visible, data.own);
        }

        function test_deleteAsksTheLibrary() {
            choose("b");
            mouseClick(part("deleteButton"));
            compare(lib.log, ["remove(b)"]);
        }

        function startRenaming() {
            choose("b");
            mouseClick(part("renameButton"));
            verify(browser.renaming);
            compare(part("nameField").text, "Layout b");
            verify(part("nameField").activeFocus);
            verify(part("renameRow").visible);
            verify(!part("titleRow").visible);
        }

        function test_renameState_data() {
            return [
                { tag: "enter, accepted", action: "enter", result: true, renaming: false },
                { tag: "enter, refused", action: "enter", result: false, renaming: true },
                { tag: "save, accepted", action: "save", result: true, renaming: false },
                { tag: "save, refused", action: "save", result: false, renaming: true },
                { tag: "cancel", action: "cancel", result: true, renaming: false },
                { tag: "card", action: "card", result: true, renaming: false },
                { tag: "chosen card", action: "chosen card", result: true, renaming: false }
            ];
        }

        function test_renameState(data) {
            startRenaming();
            lib.renameResult = data.result;
            keyClick(Qt.Key_End);
            keyClick("x");
            if (data.action === "enter")
                keyClick(Qt.Key_Return);
            else if (data.action === "save")
                mouseClick(part("renameSaveButton"));
            else if (data.action === "cancel")
                mouseClick(part("renameCancelButton"));
            else
                mouseClick(findChild(part("templateGrid"), data.action === "card" ? "card_a" : "card_b"));
            compare(browser.renaming, data.renaming);
            const renamed = data.action === "enter" || data.action === "save";
            compare(lib.log, renamed ? ["rename(b,Layout bx)"] : []);
            if (data.renaming)
                compare(part("nameField").text, "Layout bx");
        }

        function test_applyNote_data() {
            return [
                { tag: "one photograph", photos: 1, canApply: true, text: "Replaces the layout of the spread in view. Its photograph moves into the new frames; other layers are removed. Undo restores them." },
                { tag: "four photographs", photos: 4, canApply: true, text: "Replaces the layout of the spread in view. Its 4 photographs move into the new frames; other layers are removed. Undo restores them." },
                { tag: "no photographs", photos: 0, canApply: true, text: "Replaces the layout of the spread in view. Its 0 photographs move into the new frames; other layers are removed. Undo restores them." },
                { tag: "no album", photos: -1, canApply: false, text: "Open a project and its album to use this template." },
                { tag: "does not fit", photos: 2, canApply: false, text: "This template does not fit this album's pages." }
            ];
        }

        function test_applyNote(data) {
            choose("a");
            lib.spreadPhotos = data.photos;
            lib.canApply = data.canApply;
            const note = part("applyNote");
            compare(note.text, data.text);
            compare(note.height, 84);
            compare(part("applyButton").enabled, data.canApply);
        }

        function test_applyButton_data() {
            return [
                { tag: "applies", result: true, applied: 1 },
                { tag: "refused", result: false, applied: 0 }
            ];
        }

        function test_applyButton(data) {
            choose("c");
            lib.applyResult = data.result;
            spyOn("applied");
            mouseClick(part("applyButton"));
            compare(lib.log, ["apply(c)"]);
            compare(spy.count, data.applied);
        }

        function test_doubleClickChoosesAndApplies_data() {
            return [
                { tag: "applies", canApply: true, result: true, calls: ["apply(c)"], applied: 1 },
                { tag: "refused", canApply: true, result: false, calls: ["apply(c)"], applied: 0 },
                { tag: "cannot apply", canApply: false, result: true, calls: [], applied: 0 }
            ];
        }

        function test_doubleClickChoosesAndApplies(data) {
            choose("a");
            lib.canApply = data.canApply;
            lib.applyResult = data.result;
            spyOn("applied");
            const card = findChild(part("templateGrid"), "card_c");
            mouseDoubleClickSequence(card);
            compare(lib.selectedId, "c");
            compare(lib.log, data.calls);
            compare(spy.count, data.applied);
        }

        function test_starAndShapeToggle() {
            choose("a");
            const star = part("starButton");
            compare(star.tip, "Add to favourites");
            mouseClick(star);
            compare(lib.log, ["toggleFavourite(a)"]);
            lib.selected = summary("a", { favourite: true });
            compare(star.tip, "Remove from favourites");
            const toggle = part("shapeToggle");
            verify(toggle.primary);
            mouseClick(toggle);
            verify(!lib.matchShapes);
            verify(!toggle.primary);
        }

        function test_nothingChosen() {
            verify(part("nothingChosen").visible);
            verify(!part("chosenPreview").visible);
            verify(!part("applyButton").visible);
            choose("a");
            verify(!part("nothingChosen").visible);
            const preview = part("chosenPreview");
            verify(preview.visible);
            compare(preview.height, 150);
            compare(preview.key, "a");
        }

        function test_namesArePlainText() {
            const markup = "<b>Bold</b> & <i>co</i>";
            lib.items = [summary("m", { name: markup, category: markup, favourite: true })];
            choose("m");
            compare(part("chosenName").textFormat, Text.PlainText);
            compare(part("chosenName").text, markup);
            const name = findChild(findChild(part("templateGrid"), "card_m"), "cardName");
            compare(name.textFormat, Text.PlainText);
            compare(name.text, "\u2605 " + markup);
        }
    }

    TestCase {
        name: "TemplatesPage"
        when: windowShown

        function init() {
            failOnWarning(/TypeError/);
            app.hasProject = false;
            lib.items = [];
            lib.selectedId = "";
            lib.selected = {};
        }

        function test_subtitleFollowsTheProject() {
            const page = createTemporaryObject(pageComponent, root);
            const subtitle = findChild(page, "pageSubtitle");
            compare(subtitle.text, "Shown at a square reference page. Open a project to use them.");
            app.hasProject = true;
            compare(subtitle.text, "Shown at this album's page size. Applying a template relays the spread open in the Album workspace.");
            app.hasProject = false;
            compare(subtitle.text, "Shown at a square reference page. Open a project to use them.");
        }

        function test_requestsPassOn_data() {
            return [
                { tag: "import", signal: "importRequested", args: [] },
                { tag: "export", signal: "exportRequested", args: ["tmpl-42"] },
                { tag: "export mine", signal: "exportMineRequested", args: [] },
                { tag: "applied", signal: "applied", args: [] }
            ];
        }

        function test_requestsPassOn(data) {
            const page = createTemporaryObject(pageComponent, root);
            spy.clear();
            spy.target = page;
            spy.signalName = data.signal;
            const browser = findChild(page, "templateBrowser");
            browser[data.signal](...data.args);
            compare(spy.count, 1);
            compare(spy.signalArguments[0].length, data.args.length);
            if (data.args.length)
                compare(spy.signalArguments[0][0], data.args[0]);
        }
    }
}
