import QtQuick
import QtQuick.Controls
import QtTest
import Brevolinta
import BrevoTest

Item {
    id: root

    width: 900
    height: 400

    // Stands in for the application controller, which the bar finds by the
    // name `app` as it would the context property.
    ControllerStandIn {
        id: app

        property bool hasProject: true
        property string projectName: "Wedding"
        property string storedName: "Wedding"
        property string saveState: "saved"
        property string saveError: ""
        property bool canUndo: false
        property bool canRedo: false
        property string undoText: "Undo"
        property string redoText: "Redo"
        property bool sidebarCollapsed: false
        property bool darkTheme: true
        property string themeMode: "system"
        property var calls: []

        signal projectInfoChanged

        function reset() {
            hasProject = true;
            storedName = "Wedding";
            projectName = "Wedding";
            saveState = "saved";
            saveError = "";
            canUndo = false;
            canRedo = false;
            undoText = "Undo";
            redoText = "Redo";
            sidebarCollapsed = false;
            darkTheme = true;
            themeMode = "system";
            calls = [];
            projectInfoChanged();
        }

        function save() {
            calls.push("save");
            saveState = "saved";
        }

        function undo() {
            calls.push("undo");
        }

        function redo() {
            calls.push("redo");
        }

        // The controller trims a new name, ignores a blank or unchanged one,
        // and otherwise renames and marks the project modified.
        onProjectNameChanged: {
            const trimmed = projectName.trim();
            if (trimmed === "" || trimmed === storedName) {
                projectName = storedName;
                return;
            }
            calls.push("rename " + trimmed);
            storedName = trimmed;
            projectName = trimmed;
            saveState = "dirty";
            projectInfoChanged();
        }
    }

    TopBar {
        id: bar

        width: root.width
    }

    Rectangle {
        id: elsewhere

        y: 300
        width: 10
        height: 10
    }

    SignalSpy {
        id: importSpy

        target: bar
        signalName: "importRequested"
    }

    SignalSpy {
        id: settingsSpy

        target: bar
        signalName: "settingsRequested"
    }

    TestCase {
        name: "TopBar"
        when: windowShown

        function part(name) {
            return findChild(bar, name);
        }

        function init() {
            app.reset();
            importSpy.clear();
            settingsSpy.clear();
            elsewhere.forceActiveFocus();
        }

        function cleanup() {
            const menu = part("moreMenu");
            menu.close();
            tryCompare(menu, "visible", false, Waits.limit);
        }

        function openMenu() {
            mouseClick(part("moreButton"));
            tryCompare(part("moreMenu"), "opened", true, Waits.limit);
        }

        function typeName(text) {
            const field = part("projectNameField");
            mouseClick(field);
            verify(field.activeFocus);
            field.selectAll();
            for (const ch of text)
                keyClick(ch);
            return field;
        }

        function test_bar() {
            compare(bar.height, 48);
            compare(bar.color, Theme.panel);
            const sidebar = part("sidebarButton");
            compare(sidebar.mapToItem(bar, 0, 0).x, 10);
            compare(sidebar.mapToItem(bar, 0, 0).y, 9);
            const more = part("moreButton");
            compare(more.mapToItem(bar, more.width, 0).x, bar.width - 12);
            const field = part("projectNameField");
            compare(field.mapToItem(bar, 0, 0).x, 10 + 30 + 8);
            const save = part("saveState");
            compare(save.mapToItem(bar, 0, 0).x, 10 + 30 + 8 + field.width + 8);
            compare(part("saveLabel").x, 7 + 6);
            compare(more.tip, "Import, save, theme and settings");
        }

        function test_withoutProject() {
            app.hasProject = false;
            verify(part("sidebarButton").visible);
            verify(part("noProjectText").visible);
            compare(part("noProjectText").text, "No project open");
            compare(part("noProjectText").color, Theme.textFaint);
            verify(part("moreButton").visible);
            for (const name of ["projectNameField", "saveState", "undoButton", "redoButton"])
                verify(!part(name).visible, name);
            openMenu();
            compare(part("importItem").height, 0);
            compare(part("saveItem").height, 0);
            verify(!part("importItem").visible);
            verify(!part("saveItem").visible);
            const theme = part("themeItem");
            const settings = part("settingsItem");
            verify(theme.visible);
            compare(settings.y, theme.y + theme.height);
            compare(theme.y, 0);
        }

        function test_withProject() {
            verify(!part("noProjectText").visible);
            compare(part("projectNameField").text, "Wedding");
            compare(part("saveLabel").text, "Saved");
            compare(part("saveDot").color, Theme.success);
            compare(part("saveLabel").color, Theme.textMuted);
            const undo = part("undoButton");
            verify(undo.visible);
            verify(!undo.enabled);
            compare(undo.tip, "Undo (Ctrl+Z)");
            compare(part("redoButton").tip, "Redo (Ctrl+Shift+Z)");
            openMenu();
            compare(part("importItem").text, "Import Photographs…");
            compare(part("importItem").hint, "Ctrl+I");
            compare(part("saveItem").hint, "Ctrl+S");
            compare(part("settingsItem").text, "Settings…");
            compare(part("settingsItem").hint, "Ctrl+,");
            verify(part("importItem").height > 0);
        }

        function test_projectOpenedLater() {
            app.hasProject = false;
            app.storedName = "";
            app.projectName = "";
            app.projectInfoChanged();
            compare(part("projectNameField").text, "");
            app.hasProject = true;
            app.storedName = "Portraits";
            app.projectName = "Portraits";
            app.projectInfoChanged();
            verify(part("projectNameField").visible);
            compare(part("projectNameField").text, "Portraits");
        }

        function test_renameThenSave() {
            const field = typeName("Garden Party ");
            keyClick(Qt.Key_Return);
            compare(app.calls, ["rename Garden Party"]);
            verify(!field.activeFocus);
            compare(field.text, "Garden Party");
            compare(part("saveLabel").text, "Unsaved changes");
            compare(part("saveDot").color, Theme.warning);
            openMenu();
            verify(part("saveItem").enabled);
            mouseClick(part("saveItem"));
            compare(app.calls, ["rename Garden Party", "save"]);
            compare(part("saveLabel").text, "Saved");
            compare(part("saveDot").color, Theme.success);
        }

        function test_blankNameRestores() {
            const field = typeName("   ");
            keyClick(Qt.Key_Return);
            compare(field.text, "Wedding");
            compare(app.projectName, "Wedding");
            compare(app.saveState, "saved");
            compare(app.calls, []);
            verify(!field.activeFocus);
        }

        function test_escapeRestores() {
            const field = typeName("Something else entirely");
            keyClick(Qt.Key_Escape);
            compare(field.text, "Wedding");
            verify(!field.activeFocus);
            compare(app.projectName, "Wedding");
            compare(app.calls, []);
        }

        function test_typingIsNotOverwritten() {
            const field = typeName("Gard");
            app.storedName = "Elsewhere";
            app.projectName = "Elsewhere";
            app.projectInfoChanged();
            compare(field.text, "Gard");
            keyClick(Qt.Key_Escape);
            compare(field.text, "Elsewhere");
        }

        function test_fieldWidth_data() {
            return [
                { tag: "one letter", name: "W", width: 120 },
                { tag: "long", name: "A very long project name that goes on and on and on past the field", width: 360 }
            ];
        }

        function test_fieldWidth(data) {
            app.storedName = data.name;
            app.projectName = data.name;
            app.projectInfoChanged();
            const field = part("projectNameField");
            tryCompare(field, "width", data.width, Waits.limit);
            compare(field.height, 30);
            compare(field.font.pixelSize, 14);
            compare(field.font.weight, Font.DemiBold);
        }

        function test_fieldLook() {
            const field = part("projectNameField");
            compare(field.background.color, Qt.rgba(0, 0, 0, 0));
            compare(field.background.border.width, 0);
            mouseMove(field, 10, 10);
            tryCompare(field.background, "color", Theme.hover, Waits.limit);
            tryVerify(() => field.ToolTip.visible, Waits.limit);
            compare(field.ToolTip.text, "Rename project");
            compare(field.ToolTip.delay, 700);
            mouseClick(field);
            compare(field.background.color, Theme.raised);
            compare(field.background.border.width, 1);
            compare(field.background.border.color, Theme.accent);
            verify(!field.ToolTip.visible);
        }

        function test_saveState_data() {
            return [
                { tag: "saved", state: "saved", text: "Saved", dot: () => Theme.success, colour: () => Theme.textMuted, canSave: false },
                { tag: "dirty", state: "dirty", text: "Unsaved changes", dot: () => Theme.warning, colour: () => Theme.textMuted, canSave: true },
                { tag: "error", state: "error", text: "Save failed \u2014 The disk is full.", dot: () => Theme.danger, colour: () => Theme.danger, canSave: true }
            ];
        }

        function test_saveState(data) {
            app.saveError = data.state === "error" ? "The disk is full." : "";
            app.saveState = data.state;
            compare(part("saveLabel").text, data.text);
            compare(part("saveDot").color, data.dot());
            compare(part("saveLabel").color, data.colour());
            compare(part("saveLabel").textFormat, Text.PlainText);
            openMenu();
            compare(part("saveItem").enabled, data.canSave);
        }

        function test_longSaveErrorIsCut() {
            app.saveError = "The project file could not be written ".repeat(10);
            app.saveState = "error";
            const label = part("saveLabel");
            compare(label.width, 320);
            verify(label.truncated);
        }

        function test_undoRedo() {
            app.canUndo = true;
            app.undoText = "Undo Set Rating";
            app.canRedo = true;
            app.redoText = "Redo Rename";
            compare(part("undoButton").tip, "Undo Set Rating (Ctrl+Z)");
            compare(part("redoButton").tip, "Redo Rename (Ctrl+Shift+Z)");
            mouseClick(part("undoButton"));
            mouseClick(part("redoButton"));
            compare(app.calls, ["undo", "redo"]);
        }

        function test_themeEntry_data() {
            return [
                { tag: "dark", dark: true, text: "Light Theme", mode: "light" },
                { tag: "light", dark: false, text: "Dark Theme", mode: "dark" }
            ];
        }

        function test_themeEntry(data) {
            app.darkTheme = data.dark;
            openMenu();
            compare(part("themeItem").text, data.text);
            mouseClick(part("themeItem"));
            compare(app.themeMode, data.mode);
            tryCompare(part("moreMenu"), "visible", false, Waits.limit);
        }

        function test_menuSignals_data() {
            return [{ tag: "import", item: "importItem", spy: importSpy }, { tag: "settings", item: "settingsItem", spy: settingsSpy }];
        }

        function test_menuSignals(data) {
            openMenu();
            const menu = part("moreMenu");
            const more = part("moreButton");
            // At least 230 wide, and as wide as its longest entry.
            verify(menu.width >= 230);
            for (let i = 0; i < menu.count; ++i) {
                const label = findChild(menu.itemAt(i), "menuLabel");
                if (label)
                    verify(!label.truncated, label.text);
            }
            compare(menu.x + menu.width, more.width);
            compare(menu.y, more.height + 4);
            mouseClick(part(data.item));
            compare(data.spy.count, 1);
            tryCompare(menu, "visible", false, Waits.limit);
        }

        function test_moreButtonToggles() {
            openMenu();
            mouseClick(part("moreButton"));
            tryCompare(part("moreMenu"), "visible", false, Waits.limit);
        }

        function test_sidebarButton() {
            const button = part("sidebarButton");
            compare(button.tip, "Collapse sidebar (Ctrl+\\)");
            mouseClick(button);
            verify(app.sidebarCollapsed);
            compare(button.tip, "Show sidebar labels (Ctrl+\\)");
            mouseClick(button);
            verify(!app.sidebarCollapsed);
        }
    }
}
