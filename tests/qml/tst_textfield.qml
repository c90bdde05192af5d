import QtQuick
import QtTest
import Brevolinta

Item {
    id: root

    width: 400
    height: 200

    Component {
        id: fieldComponent

        CTextField {
            width: 190
        }
    }

    Rectangle {
        id: elsewhere

        width: 10
        height: 10
    }

    TestCase {
        name: "CTextField"
        when: windowShown

        function test_iconMovesText_data() {
            return [
                { tag: "no icon", iconName: "", padding: 10, icon: false },
                { tag: "search", iconName: "search", padding: 30, icon: true },
                { tag: "tag", iconName: "tag", padding: 30, icon: true }
            ];
        }

        function test_iconMovesText(data) {
            const field = createTemporaryObject(fieldComponent, root, { iconName: data.iconName });
            const icon = findChild(field, "fieldIcon");
            compare(field.leftPadding, data.padding);
            compare(field.rightPadding, 10);
            compare(icon.visible, data.icon);
            compare(icon.x, 9);
            compare(icon.size, 14);
            compare(icon.color, Theme.textFaint);
            field.iconName = data.icon ? "" : "plus";
            compare(field.leftPadding, data.icon ? 10 : 30);
            compare(icon.visible, !data.icon);
        }

        function test_heights_data() {
            return [{ tag: "default", height: 30 }, { tag: "compact", height: 24 }, { tag: "row", height: 26 }];
        }

        function test_heights(data) {
            const field = createTemporaryObject(fieldComponent, root, { text: "Wedding", implicitHeight: data.height });
            compare(field.height, data.height);
            compare(field.topPadding, 0);
            compare(field.bottomPadding, 0);
            const icon = findChild(field, "fieldIcon");
            compare(icon.y + icon.height / 2, data.height / 2);
            // The text line is centred: as much room above the glyph box as below.
            const room = field.height - field.contentHeight;
            fuzzyCompare(field.positionToRectangle(0).y, room / 2, 1);
        }

        function test_borderFollowsActiveFocus_data() {
            return [{ tag: "editable", readOnly: false }, { tag: "read-only", readOnly: true }];
        }

        function test_borderFollowsActiveFocus(data) {
            const field = createTemporaryObject(fieldComponent, root, { readOnly: data.readOnly });
            compare(field.background.border.color, Theme.line);
            field.forceActiveFocus();
            compare(field.background.border.color, Theme.accent);
            elsewhere.forceActiveFocus();
            compare(field.background.border.color, Theme.line);
        }

        function test_colours() {
            const field = createTemporaryObject(fieldComponent, root, { placeholderText: "Search projects" });
            compare(field.color, Theme.text);
            compare(field.placeholderTextColor, Theme.textFaint);
            compare(field.selectionColor, Theme.accent);
            compare(field.selectedTextColor, Theme.onAccent);
            compare(field.font.pixelSize, Theme.fontBody);
            compare(field.background.color, Theme.raised);
            compare(field.background.radius, Theme.radius);
            verify(field.selectByMouse);
            Theme.dark = false;
            compare(field.selectedTextColor, Qt.color("#ffffff"));
            Theme.dark = true;
        }

        function test_typingReportsEdits() {
            const field = createTemporaryObject(fieldComponent, root, { text: "Bin" });
            let edits = 0;
            field.textEdited.connect(() => ++edits);
            field.forceActiveFocus();
            field.cursorPosition = 3;
            keyClick(Qt.Key_S);
            compare(field.text, "Bins");
            compare(edits, 1);
            field.text = "Other";
            compare(edits, 1);
        }
    }
}
