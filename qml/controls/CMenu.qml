import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// A pop-up menu. Declared inside a button it is a drop-down that opens under
// it and ignores presses on that button; anywhere else it is a context menu.
Menu {
    id: control

    readonly property bool dropDown: parent !== null && parent.checkable !== undefined && parent.pressed !== undefined

    y: parent ? parent.height + 4 : 0
    width: 230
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
