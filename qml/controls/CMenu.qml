import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// A pop-up menu. Declared inside a button it is a drop-down that opens under
// it and ignores presses on that button; anywhere else it is a context menu.
Menu {
    id: control

    readonly property bool dropDown: parent !== null && parent.checkable !== undefined && parent.pressed !== undefined
    // The host's width is the least the menu takes: it widens to its widest
    // entry, so that no entry is cut, as far as the window leaves room.
    property real minimumWidth: 230
    readonly property real widestEntry: {
        let widest = 0;
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i);
            if (entry && entry.visible)
                widest = Math.max(widest, entry.implicitWidth);
        }
        return widest;
    }
    readonly property real room: parent && parent.Window.window ? parent.Window.window.width - 2 * margins : Infinity

    y: parent ? parent.height + 4 : 0
    width: Math.min(Math.max(minimumWidth, widestEntry + leftPadding + rightPadding), Math.max(minimumWidth, room))
    // A menu opened near the window's edge is pushed in, clear of the edge.
    margins: Theme.gap
    padding: 4
    topPadding: 4
    bottomPadding: 4
    dim: false
    closePolicy: Popup.CloseOnEscape | (dropDown ? Popup.CloseOnPressOutsideParent : Popup.CloseOnPressOutside)
    transformOrigin: Popup.TopLeft

    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: Theme.durationPopupIn
        }

        NumberAnimation {
            property: "scale"
            from: 0.96
            to: 1
            duration: Theme.durationPopupGrow
            easing.type: Easing.OutCubic
        }
    }

    exit: Transition {
        NumberAnimation {
            property: "opacity"
            to: 0
            duration: Theme.durationPopupOut
        }
    }

    background: Rectangle {
        radius: Theme.radius
        color: Theme.raised
        border.width: 1
        border.color: Theme.lineStrong
    }
}
