import QtQuick
import QtQuick.Controls
import QtTest
import BrevoTest
import Brevolinta

Item {
    id: root

    width: 700
    height: 600

    CButton {
        id: menuButton

        x: 20
        y: 20
        text: "Add"

        CMenu {
            id: dropDown

            width: 200

            CMenuItem {
                id: gridItem

                text: "Show Grid"
                checkable: true
                hint: "Ctrl+'"
            }

            CMenuItem {
                id: hiddenItem

                text: "Hidden"
                visible: false
                height: visible ? implicitHeight : 0
            }

            CMenuSeparator {
                id: separator
            }

            CMenuItem {
                id: disabledItem

                text: "Paste Settings"
                enabled: false
            }
        }
    }

    Rectangle {
        id: canvas

        x: 300
        y: 20
        width: 300
        height: 300
        color: "gray"

        CMenu {
            id: contextMenu

            CMenuItem {
                id: htmlItem

                text: "<b>Bin</b> with a very long name that never fits into one menu row"
                hint: "Ctrl+I"
            }

            CMenuItem {
                id: plainItem

                text: "Delete"
            }
        }
    }

    CMenu {
        id: parentMenu

        delegate: CMenuItem {
        }

        CMenu {
            id: subMenu

            title: "Rating"

            CMenuItem {
                text: "No Rating"
            }
        }

        CMenuItem {
            id: besideSubMenu

            text: "Rotate Left"
        }
    }

    SignalSpy {
        id: spy

        signalName: "triggered"
    }

    TestCase {
        name: "Menus"
        when: windowShown

        function cleanup() {
            dropDown.close();
            contextMenu.close();
            tryCompare(dropDown, "visible", false, Waits.limit);
            tryCompare(contextMenu, "visible", false, Waits.limit);
        }

        function test_kinds() {
            verify(dropDown.dropDown);
            compare(dropDown.closePolicy, Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent);
            compare(dropDown.y, menuButton.height + 4);
            compare(dropDown.x, 0);
            verify(!contextMenu.dropDown);
            compare(contextMenu.closePolicy, Popup.CloseOnEscape | Popup.CloseOnPressOutside);
            compare(contextMenu.minimumWidth, 230);
            compare(dropDown.width, 200);
            compare(contextMenu.padding, 4);
        }

        function test_dropDownStaysOpenOnItsButton() {
            dropDown.open();
            tryCompare(dropDown, "opened", true, Waits.limit);
            mouseClick(menuButton);
            verify(dropDown.visible);
            mouseClick(root, 680, 580);
            tryCompare(dropDown, "visible", false, Waits.limit);
        }

        function test_contextMenuClosesOnAnyPress_data() {
            return [
                { tag: "left press outside", x: 20, y: 500, button: Qt.LeftButton },
                { tag: "right press on its canvas", x: 590, y: 310, button: Qt.RightButton }
            ];
        }

        function test_contextMenuClosesOnAnyPress(data) {
            contextMenu.popup(10, 10);
            tryCompare(contextMenu, "opened", true, Waits.limit);
            mousePress(root, data.x, data.y, data.button);
            tryCompare(contextMenu, "visible", false, Waits.limit);
            mouseRelease(root, data.x, data.y, data.button);
        }

        function test_escapeCloses_data() {
            return [{ tag: "drop-down", menu: dropDown }, { tag: "context", menu: contextMenu }];
        }

        function test_escapeCloses(data) {
            data.menu.open();
            tryCompare(data.menu, "opened", true, Waits.limit);
            keyClick(Qt.Key_Escape);
            tryCompare(data.menu, "visible", false, Waits.limit);
        }

        function test_contextMenuOpenedLikeADropDown() {
            contextMenu.open();
            tryCompare(contextMenu, "opened", true, Waits.limit);
            verify(!contextMenu.dropDown);
            mouseClick(canvas, 5, 5);
            tryCompare(contextMenu, "visible", false, Waits.limit);
        }

        function test_items() {
            dropDown.open();
            tryCompare(dropDown, "opened", true, Waits.limit);
            compare(gridItem.width, 200 - 8);
            compare(gridItem.height, 30);
            compare(gridItem.leftPadding, 10);
            compare(gridItem.rightPadding, 12);
            compare(gridItem.background.width, gridItem.width - 8);
            compare(gridItem.background.x, 4);
            compare(separator.height, 9);
            compare(separator.contentItem.height, 1);
            compare(separator.contentItem.y, 4);
            compare(separator.contentItem.width, 200 - 8);
            compare(hiddenItem.height, 0);
            compare(separator.y, gridItem.y + gridItem.height);
            compare(disabledItem.opacity, 0.4);
            compare(gridItem.opacity, 1);
            compare(findChild(gridItem, "menuHint").text, "Ctrl+'");
            compare(findChild(gridItem, "menuHint").font.pixelSize, Theme.fontSmall);
            verify(!findChild(disabledItem, "menuHint").visible);
        }

        function test_tick_data() {
            return [
                { tag: "checkable, checked", checkable: true, checked: true, tick: true },
                { tag: "checkable, unchecked", checkable: true, checked: false, tick: false },
                { tag: "plain, checked", checkable: false, checked: true, tick: false }
            ];
        }

        function test_tick(data) {
            contextMenu.popup(10, 10);
            tryCompare(contextMenu, "opened", true, Waits.limit);
            plainItem.checkable = data.checkable;
            plainItem.checked = data.checked;
            const tick = findChild(plainItem, "menuTick");
            compare(tick.visible, data.tick);
            compare(tick.parent.width, 14);
            plainItem.checkable = false;
            plainItem.checked = false;
        }

        function test_checkableEntryTriggers() {
            dropDown.open();
            tryCompare(dropDown, "opened", true, Waits.limit);
            spy.target = gridItem;
            spy.clear();
            let checkedAtTrigger;
            const record = () => checkedAtTrigger = gridItem.checked;
            gridItem.triggered.connect(record);
            mouseClick(gridItem);
            gridItem.triggered.disconnect(record);
            compare(spy.count, 1);
            verify(checkedAtTrigger);
            tryCompare(dropDown, "visible", false, Waits.limit);
            gridItem.checked = false;
        }

        function test_disabledEntryCannotBeChosen() {
            dropDown.open();
            tryCompare(dropDown, "opened", true, Waits.limit);
            spy.target = disabledItem;
            spy.clear();
            mouseClick(disabledItem);
            compare(spy.count, 0);
            verify(dropDown.visible);
        }

        // The menu widens to its widest entry, from the host's width up to
        // what the window leaves; only an entry wider than that is cut.
        function test_entriesAreWhole_data() {
            const wide = "<b>Bin</b> with a very long name that never fits into one menu row";
            return [
                { tag: "short entries", text: "Bin", width: 230, cut: false },
                { tag: "longer than the menu", text: wide, width: -1, cut: false },
                { tag: "wider than the window", text: wide + wide + wide, width: root.width - 2 * contextMenu.margins, cut: true }
            ];
        }

        function test_entriesAreWhole(data) {
            const before = htmlItem.text;
            htmlItem.text = data.text;
            contextMenu.popup(10, 10);
            tryCompare(contextMenu, "opened", true, Waits.limit);
            const label = findChild(htmlItem, "menuLabel");
            const hint = findChild(htmlItem, "menuHint");
            compare(label.textFormat, Text.PlainText);
            compare(label.text, htmlItem.text);
            compare(label.truncated, data.cut);
            if (data.width > 0)
                compare(contextMenu.width, data.width);
            else
                verify(contextMenu.width > 230 && contextMenu.width < root.width);
            verify(hint.visible);
            verify(hint.width >= hint.implicitWidth);
            const hintRight = hint.mapToItem(htmlItem, hint.width, 0).x;
            verify(hintRight <= htmlItem.width - htmlItem.rightPadding + 0.5);
            htmlItem.text = before;
        }

        function test_subMenuArrow() {
            parentMenu.popup(root, 20, 300);
            tryCompare(parentMenu, "opened", true, Waits.limit);
            const holder = parentMenu.itemAt(0);
            compare(holder.subMenu, subMenu);
            const arrow = findChild(holder, "menuArrow");
            verify(arrow);
            compare(arrow.name, "right");
            verify(arrow.mapToItem(holder, arrow.width, 0).x <= holder.width - holder.rightPadding + 0.5);
            compare(findChild(besideSubMenu, "menuArrow"), null);
            mouseClick(holder);
            tryCompare(subMenu, "opened", true, Waits.limit);
            parentMenu.close();
            tryCompare(parentMenu, "visible", false, Waits.limit);
        }
    }
}
