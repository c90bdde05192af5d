import QtQuick
import QtQuick.Controls
import QtTest
import BrevoTest
import Brevolinta
import "laidout.js" as LaidOut

Item {
    id: root

    width: 1300
    height: 800

    // Stands in for the application controller and its recent-projects model,
    // which the grid and cards find by the name `app`.
    QtObject {
        id: app

        property bool hasProject: false
        property string projectPath: ""
        property bool openResult: true
        property var calls: []
        property ListModel recents: ListModel {
            property int totalCount: count
            property string filterText: ""
            property string sortKey: "opened"
        }

        function openProject(path) {
            calls.push("open " + path);
            return openResult;
        }

        function revealInFinder(path) {
            calls.push("reveal " + path);
        }

        function removeRecent(path) {
            calls.push("remove " + path);
        }
    }

    function entry(name, fields) {
        const row = {
            path: "/p/" + name + ".brevobook",
            name: name,
            modified: "3 Mar 2025, 10:15",
            photoCount: 2,
            sizeLabel: "",
            cover: "",
            exists: true
        };
        for (const key in fields)
            row[key] = fields[key];
        return row;
    }

    Component {
        id: gridComponent

        ProjectGrid {}
    }

    Component {
        id: cardComponent

        ProjectCard {
            width: 236
            height: 218
        }
    }

    TestCase {
        name: "ProjectGrid"
        when: windowShown

        function init() {
            app.hasProject = false;
            app.projectPath = "";
            app.openResult = true;
            app.calls = [];
            app.recents.clear();
            app.recents.totalCount = Qt.binding(() => app.recents.count);
            app.recents.filterText = "";
            app.recents.sortKey = "opened";
        }

        function makeCard(fields) {
            const card = createTemporaryObject(cardComponent, root, entry("Wedding", fields));
            verify(card);
            return card;
        }

        function part(item, name) {
            const found = findChild(item, name);
            verify(found, name);
            return found;
        }

        function test_columns_data() {
            return [
                { tag: "1000", width: 1000, columns: 4, cell: 250 },
                { tag: "1249", width: 1249, columns: 4, cell: 312 },
                { tag: "1250", width: 1250, columns: 5, cell: 250 },
                { tag: "499", width: 499, columns: 1, cell: 499 },
                { tag: "200", width: 200, columns: 1, cell: 200 }
            ];
        }

        function test_columns(data) {
            app.recents.append(entry("A"));
            const grid = createTemporaryObject(gridComponent, root, { width: data.width, height: 600 });
            const view = part(grid, "projectView");
            compare(grid.columns, data.columns);
            compare(view.cellWidth, data.cell);
            compare(view.cellHeight, 232);
        }

        function test_states_data() {
            return [
                { tag: "listing", rows: 3, total: 3, filter: "", count: "3", title: "", icon: "", buttons: false },
                { tag: "narrowed", rows: 3, total: 7, filter: "a", count: "3 of 7", title: "", icon: "", buttons: false },
                { tag: "no match", rows: 0, total: 7, filter: " x ", count: "0 of 7",
                  title: "No project matches “ x ”", icon: "search", buttons: false },
                { tag: "none", rows: 0, total: 0, filter: "", count: "",
                  title: "No projects yet", icon: "album", buttons: true }
            ];
        }

        function test_states(data) {
            for (let i = 0; i < data.rows; ++i)
                app.recents.append(entry("P" + i));
            app.recents.totalCount = data.total;
            app.recents.filterText = data.filter;
            const grid = createTemporaryObject(gridComponent, root, { width: 1000, height: 600 });
            const count = part(grid, "countText");
            compare(count.visible, data.count !== "");
            if (data.count !== "")
                compare(count.text, data.count);
            compare(part(grid, "projectView").visible, data.rows > 0);
            compare(part(grid, "emptyState").visible, data.rows === 0);
            if (data.rows === 0) {
                compare(part(grid, "emptyTitle").text, data.title);
                compare(part(grid, "emptyIcon").name, data.icon);
                compare(part(grid, "emptyButtons").visible, data.buttons);
                compare(part(grid, "emptyHint").visible, data.buttons);
            }
        }

        function test_emptyButtons() {
            const grid = createTemporaryObject(gridComponent, root, { width: 1000, height: 600 });
            const created = signalSpy.createObject(grid, { target: grid, signalName: "newProjectRequested" });
            const opened = signalSpy.createObject(grid, { target: grid, signalName: "openRequested" });
            mouseClick(part(grid, "emptyNewButton"));
            mouseClick(part(grid, "emptyOpenButton"));
            compare(created.count, 1);
            compare(opened.count, 1);
        }

        function test_searchWritesModel() {
            const grid = createTemporaryObject(gridComponent, root, { width: 1000, height: 600 });
            const field = part(grid, "searchField");
            field.forceActiveFocus();
            keyClick(Qt.Key_W);
            compare(app.recents.filterText, "w");
        }

        function test_sortFollowsModel_data() {
            return [
                { tag: "name", key: "name", shown: "Name" },
                { tag: "modified", key: "modified", shown: "Recently modified" },
                { tag: "unknown", key: "size", shown: "Recently opened" }
            ];
        }

        function test_sortFollowsModel(data) {
            app.recents.append(entry("A"));
            const home = createTemporaryObject(gridComponent, root, { width: 1000, height: 300 });
            const other = createTemporaryObject(gridComponent, root, { width: 1000, height: 300 });
            app.recents.sortKey = data.key;
            compare(part(home, "sortCombo").displayText, data.shown);
            compare(part(other, "sortCombo").displayText, data.shown);
        }

        function test_cardOpensAndForwards() {
            app.recents.append(entry("A"));
            const grid = createTemporaryObject(gridComponent, root, { width: 1000, height: 600 });
            const spy = signalSpy.createObject(grid, { target: grid, signalName: "projectOpened" });
            const view = part(grid, "projectView");
            tryVerify(() => LaidOut.whole(isPolishScheduled, view), 20000, "laid out");
            mouseClick(view, 100, 60);
            compare(app.calls, ["open /p/A.brevobook"]);
            compare(spy.count, 1);
        }

        function test_facts_data() {
            return [
                { tag: "one", fields: { photoCount: 1 }, facts: "1 photo" },
                { tag: "none", fields: { photoCount: 0 }, facts: "0 photos" },
                { tag: "many", fields: { photoCount: 1200 }, facts: "1200 photos" },
                { tag: "size", fields: { photoCount: 2, sizeLabel: "30 × 30 cm" }, facts: "2 photos  ·  30 × 30 cm" },
                { tag: "missing", fields: { exists: false, sizeLabel: "30 × 30 cm" }, facts: "Project file not found" },
                { tag: "html name", fields: { name: "<b>Bold</b>" }, facts: "2 photos" }
            ];
        }

        function test_facts(data) {
            const card = makeCard(data.fields);
            compare(part(card, "factsText").text, data.facts);
            compare(part(card, "factsText").color, data.fields.exists === false ? Theme.danger : Theme.textMuted);
            compare(part(card, "nameText").textFormat, Text.PlainText);
        }

        function test_status_data() {
            return [
                { tag: "other", hasProject: true, path: "/p/Other.brevobook", status: "Modified 3 Mar 2025, 10:15", current: false },
                { tag: "closed", hasProject: false, path: "/p/Wedding.brevobook", status: "Modified 3 Mar 2025, 10:15", current: false },
                { tag: "open", hasProject: true, path: "/p/Wedding.brevobook", status: "Open now", current: true },
                { tag: "written differently", hasProject: true, path: "/p//Wedding.brevobook", status: "Modified 3 Mar 2025, 10:15", current: false }
            ];
        }

        function test_status(data) {
            app.hasProject = data.hasProject;
            app.projectPath = data.path;
            const card = makeCard({});
            compare(part(card, "statusText").text, data.status);
            compare(card.border.color, data.current ? Theme.accent : Theme.line);
        }

        function test_cover_data() {
            return [
                { tag: "present", exists: true, cover: "qrc:/qt/qml/Brevolinta/wedding-l-01.jpg", opacity: 1, icon: "" },
                { tag: "missing with cover", exists: false, cover: "qrc:/qt/qml/Brevolinta/wedding-l-01.jpg", opacity: 0.35, icon: "" },
                { tag: "no cover", exists: true, cover: "", opacity: 1, icon: "album" },
                { tag: "missing without cover", exists: false, cover: "", opacity: 1, icon: "warning" }
            ];
        }

        function test_cover(data) {
            const card = makeCard({ exists: data.exists, cover: data.cover });
            const image = part(card, "coverImage");
            const icon = part(card, "coverIcon");
            compare(image.visible, data.cover !== "");
            compare(icon.visible, data.cover === "");
            if (data.cover !== "")
                compare(image.opacity, data.opacity);
            else
                compare(icon.name, data.icon);
        }

        function test_click_data() {
            return [
                { tag: "opens", exists: true, result: true, calls: ["open /p/Wedding.brevobook"], opened: 1 },
                { tag: "refused", exists: true, result: false, calls: ["open /p/Wedding.brevobook"], opened: 0 },
                { tag: "missing", exists: false, result: true, calls: [], opened: 0 }
            ];
        }

        function test_click(data) {
            app.openResult = data.result;
            const card = makeCard({ exists: data.exists });
            const spy = signalSpy.createObject(card, { target: card, signalName: "opened" });
            mouseClick(card, 100, 60);
            compare(app.calls, data.calls);
            compare(spy.count, data.opened);
        }

        function test_dragDoesNotOpen_data() {
            return [
                { tag: "across", dx: 130, dy: 0 },
                { tag: "down", dx: 0, dy: 130 }
            ];
        }

        function test_dragDoesNotOpen(data) {
            const card = makeCard({});
            const spy = signalSpy.createObject(card, { target: card, signalName: "opened" });
            mousePress(card, 40, 60);
            mouseMove(card, 40 + data.dx / 2, 60 + data.dy / 2, -1, Qt.LeftButton);
            mouseMove(card, 40 + data.dx, 60 + data.dy, -1, Qt.LeftButton);
            mouseRelease(card, 40 + data.dx, 60 + data.dy);
            compare(app.calls, []);
            compare(spy.count, 0);
        }

        function test_hoverButtons_data() {
            return [
                { tag: "reveal", exists: true, button: "revealButton", calls: ["reveal /p/Wedding.brevobook"] },
                { tag: "remove", exists: true, button: "removeButton", calls: ["remove /p/Wedding.brevobook"] },
                { tag: "remove missing", exists: false, button: "removeButton", calls: ["remove /p/Wedding.brevobook"] }
            ];
        }

        function test_hoverButtons(data) {
            const card = makeCard({ exists: data.exists });
            const spy = signalSpy.createObject(card, { target: card, signalName: "opened" });
            mouseMove(card, 100, 60);
            tryCompare(part(card, "hoverButtons"), "visible", true, Waits.limit);
            compare(part(card, "revealButton").parent.visible, data.exists);
            mouseClick(part(card, data.button));
            compare(app.calls, data.calls);
            compare(spy.count, 0);
        }

        function test_menu_data() {
            return [
                { tag: "present", exists: true, enabled: [true, true, true] },
                { tag: "missing", exists: false, enabled: [false, false, true] }
            ];
        }

        function test_menu(data) {
            const card = makeCard({ exists: data.exists });
            mouseClick(card, 100, 60, Qt.RightButton);
            const menu = part(card, "projectCardMenu");
            tryCompare(menu, "opened", true, Waits.limit);
            compare([part(card, "menuOpen").enabled, part(card, "menuReveal").enabled, part(card, "menuRemove").enabled],
                    data.enabled);
            menu.close();
        }
    }

    Component {
        id: signalSpy

        SignalSpy {}
    }
}
