import QtQuick
import QtTest
import BrevoTest
import Brevolinta

// The save-template dialog against a stand-in template library.
Item {
    id: root

    width: 800
    height: 600

    QtObject {
        id: app

        property QtObject templates: QtObject {
            property var calls: []
            property string result: "t-new"

            function saveSpread(name, category) {
                calls = calls.concat([[name, category]]);
                return result;
            }
        }
    }

    SaveTemplateDialog {
        id: dialog
    }

    TestCase {
        name: "SaveTemplateDialog"
        when: windowShown

        function initTestCase() {
            root.Window.window.requestActivate();
            tryVerify(() => root.Window.active, Waits.limit);
        }

        function init() {
            failOnWarning(/TypeError/);
            app.templates.calls = [];
            app.templates.result = "t-new";
            dialog.open();
            tryCompare(dialog, "opened", true, Waits.limit);
        }

        function cleanup() {
            dialog.close();
            tryCompare(dialog, "visible", false, Waits.limit);
        }

        function part(name) {
            const item = findChild(dialog.contentItem, name);
            verify(item, name);
            return item;
        }

        function type(text) {
            for (const ch of text)
                keyClick(ch);
        }

        function test_everyOpeningStartsEmpty() {
            compare(dialog.width, 420);
            app.templates.result = "";
            type("Ceremony");
            part("categoryField").text = "Family";
            mouseClick(part("saveButton"));
            verify(dialog.opened);
            dialog.close();
            tryCompare(dialog, "visible", false, Waits.limit);
            dialog.open();
            tryCompare(dialog, "opened", true, Waits.limit);
            compare(part("nameField").text, "");
            compare(part("categoryField").text, "");
            verify(part("nameField").activeFocus);
        }

        function test_saveButtonWantsAName_data() {
            return [
                { tag: "empty", name: "", enabled: false },
                { tag: "blanks", name: "  ", enabled: false },
                { tag: "name", name: "  Ceremony ", enabled: true }
            ];
        }

        function test_saveButtonWantsAName(data) {
            part("nameField").text = data.name;
            compare(part("saveButton").enabled, data.enabled);
        }

        function test_enterSavesEvenWithBlanks_data() {
            return [
                { tag: "name field", field: "nameField" },
                { tag: "category field", field: "categoryField" }
            ];
        }

        function test_enterSavesEvenWithBlanks(data) {
            app.templates.result = "";
            part("nameField").text = "  ";
            part(data.field).forceActiveFocus();
            keyClick(Qt.Key_Return);
            compare(app.templates.calls, [["  ", ""]]);
            verify(dialog.opened);
        }

        function test_closesOnlyOnAReturnedId_data() {
            return [
                { tag: "saved", result: "t-9", open: false },
                { tag: "refused", result: "", open: true }
            ];
        }

        function test_closesOnlyOnAReturnedId(data) {
            app.templates.result = data.result;
            type("  Ceremony ");
            part("categoryField").text = " Family";
            mouseClick(part("saveButton"));
            compare(app.templates.calls, [["  Ceremony ", " Family"]]);
            if (data.open) {
                verify(dialog.opened);
                compare(part("nameField").text, "  Ceremony ");
                compare(part("categoryField").text, " Family");
            } else {
                tryCompare(dialog, "visible", false, Waits.limit);
            }
        }

        function test_escapeClosesWithoutSaving() {
            type("Ceremony");
            keyClick(Qt.Key_Escape);
            tryCompare(dialog, "visible", false, Waits.limit);
            compare(app.templates.calls, []);
        }

        function test_outsideClickKeepsItOpen() {
            mouseClick(root, 5, 5);
            verify(dialog.opened);
        }
    }
}
