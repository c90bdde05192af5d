import QtQuick
import QtQuick.Controls
import QtTest
import BrevoTest
import Brevolinta

Item {
    id: root

    property var events: []

    width: 600
    height: 300

    Component {
        id: buttonComponent

        CButton {}
    }

    Component {
        id: iconButtonComponent

        CIconButton {
            iconName: "undo"
        }
    }

    CTextField {
        id: field

        x: 10
        y: 200
        width: 200
        onEditingFinished: root.events.push("editingFinished")
    }

    Rectangle {
        id: focusHolder

        x: 300
        y: 200
        width: 20
        height: 20
    }

    TestCase {
        name: "Buttons"
        when: windowShown

        function init() {
            root.events = [];
            Theme.dark = true;
        }

        function textOf(button) {
            return findChild(button, "buttonText");
        }

        function test_size_data() {
            return [
                { tag: "icon only", props: { iconName: "more" }, width: () => 39 },
                { tag: "text only", props: { text: "Export" }, width: b => textOf(b).implicitWidth + 24 },
                { tag: "icon and text", props: { text: "Import", iconName: "import" }, width: b => 15 + 6 + textOf(b).implicitWidth + 24 },
                { tag: "small font", props: { text: "Import", iconName: "import", "font.pixelSize": 11 }, width: b => 15 + 6 + textOf(b).implicitWidth + 24 }
            ];
        }

        function test_size(data) {
            const button = createTemporaryObject(buttonComponent, root, data.props);
            compare(button.implicitHeight, 30);
            fuzzyCompare(button.implicitWidth, data.width(button), 1e-9);
            compare(button.font.pixelSize, data.props["font.pixelSize"] || Theme.fontBody);
        }

        function test_wideKeepsContentLeft() {
            const button = createTemporaryObject(buttonComponent, root, { text: "Import", iconName: "import", width: 300 });
            const text = textOf(button);
            compare(text.mapToItem(button, 0, 0).x, 12 + 15 + 6);
            compare(text.mapToItem(button, 0, 0).y + text.height / 2, 15);
        }

        function test_foreground_data() {
            return [
                { tag: "default", props: {}, color: () => Theme.text, border: 1 },
                { tag: "danger", props: { danger: true }, color: () => Theme.danger, border: 1 },
                { tag: "primary", props: { primary: true }, color: () => Theme.onAccent, border: 0 },
                { tag: "primary wins over danger", props: { primary: true, danger: true }, color: () => Theme.onAccent, border: 0 }
            ];
        }

        function test_foreground(data) {
            const button = createTemporaryObject(buttonComponent, root, Object.assign({ text: "OK" }, data.props));
            compare(button.foreground, data.color());
            compare(textOf(button).color, data.color());
            compare(findChild(button, "buttonBackground").border.width, data.border);
            Theme.dark = false;
            compare(button.foreground, data.color());
        }

        function test_primaryFill() {
            const button = createTemporaryObject(buttonComponent, root, { text: "Export", primary: true });
            const background = findChild(button, "buttonBackground");
            tryCompare(background, "color", Theme.accent, Waits.limit);
            mousePress(button);
            tryCompare(background, "color", Qt.darker(Theme.accent, 1.15), Waits.limit);
            mouseRelease(button);
            tryCompare(background, "color", Theme.accentHover, Waits.limit);
        }

        function test_focusRing() {
            const button = createTemporaryObject(buttonComponent, root, { text: "OK" });
            const background = findChild(button, "buttonBackground");
            tryCompare(background.border, "color", Theme.lineStrong, Waits.limit);
            button.forceActiveFocus(Qt.TabFocusReason);
            verify(button.visualFocus);
            tryCompare(background.border, "color", Theme.accent, Waits.limit);
        }

        function test_disabledOpacity() {
            const button = createTemporaryObject(buttonComponent, root, { text: "OK", enabled: false });
            compare(button.opacity, 0.4);
            const iconButton = createTemporaryObject(iconButtonComponent, root, { enabled: false });
            compare(iconButton.opacity, 0.35);
            button.enabled = true;
            iconButton.enabled = true;
            compare(button.opacity, 1);
            compare(iconButton.opacity, 1);
        }

        function test_pressFinishesFieldEditing() {
            const button = createTemporaryObject(buttonComponent, root, { text: "Apply", x: 10, y: 10 });
            button.clicked.connect(() => root.events.push("clicked"));
            field.forceActiveFocus();
            keyClick(Qt.Key_A);
            mousePress(button);
            verify(button.activeFocus);
            verify(!field.activeFocus);
            compare(root.events, ["editingFinished"]);
            mouseRelease(button);
            compare(root.events, ["editingFinished", "clicked"]);
        }

        function test_pressWithoutFieldKeepsFocus() {
            const button = createTemporaryObject(buttonComponent, root, { text: "Apply", x: 10, y: 10 });
            focusHolder.forceActiveFocus();
            mouseClick(button);
            verify(focusHolder.activeFocus);
            verify(!button.activeFocus);
        }

        function test_iconButtonLeavesFieldFocus() {
            const button = createTemporaryObject(iconButtonComponent, root, { x: 10, y: 10 });
            let clicks = 0;
            button.clicked.connect(() => ++clicks);
            field.forceActiveFocus();
            mouseClick(button);
            compare(clicks, 1);
            verify(field.activeFocus);
            compare(root.events, []);
        }

        function test_iconButton() {
            const button = createTemporaryObject(iconButtonComponent, root, { x: 10, y: 10 });
            compare(button.implicitWidth, 30);
            compare(button.implicitHeight, 30);
            const icon = button.contentItem.children[0];
            compare(icon.size, 17);
            compare(icon.color, Theme.textMuted);
            mouseMove(button, 15, 15);
            tryCompare(icon, "color", Theme.text, Waits.limit);
            tryCompare(button.background, "color", Theme.hover, Waits.limit);
            button.active = true;
            compare(icon.color, Theme.accent);
            button.activeColor = "#ff0000";
            compare(icon.color, Qt.color("#ff0000"));
            compare(button.background.border.width, 0);
            button.forceActiveFocus(Qt.TabFocusReason);
            compare(button.background.border.width, 1);
            compare(button.background.border.color, Theme.accent);
        }

        function test_tips_data() {
            return [
                { tag: "button", component: buttonComponent, delay: 600 },
                { tag: "icon button", component: iconButtonComponent, delay: 500 }
            ];
        }

        function test_tips(data) {
            const button = createTemporaryObject(data.component, root, { x: 10, y: 10, text: "A" });
            mouseMove(button, 5, 5);
            tryVerify(() => button.hovered, Waits.limit);
            verify(!button.ToolTip.visible);
            button.tip = "Undo";
            tryVerify(() => button.ToolTip.visible, Waits.limit);
            compare(button.ToolTip.text, "Undo");
            compare(button.ToolTip.delay, data.delay);
            mouseMove(root, 590, 290);
            tryVerify(() => !button.ToolTip.visible, Waits.limit);
        }

        function test_textIsPlain() {
            const button = createTemporaryObject(buttonComponent, root, { text: "<b>Bin</b>" });
            compare(textOf(button).textFormat, Text.PlainText);
            compare(textOf(button).text, "<b>Bin</b>");
        }
    }
}
