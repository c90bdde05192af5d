import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Brevolinta

// The frame every modal sheet of the editor page shares: centred over the
// page in the window's overlay, the rest of the window dimmed; Escape or a
// press outside closes it without reaching what lies beneath.
Popup {
    id: sheet

    // The page the sheet is centred on and kept narrower than.
    property Item page

    parent: T.Overlay.overlay
    modal: true
    focus: true
    padding: 22
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(implicitWidth, (page ? page.width : parent.width) - 40)
    x: page && parent ? page.mapToItem(parent, 0, 0).x + (page.width - width) / 2 : 0
    y: page && parent ? page.mapToItem(parent, 0, 0).y + (page.height - height) / 2 : 0

    background: Rectangle {
        radius: 14
        color: Theme.edPanel
        border.width: 1
        border.color: Theme.edLine
    }

    T.Overlay.modal: Rectangle {
        color: Theme.edDim
    }

    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: Theme.durationSheetIn
        }
    }

    exit: Transition {
        NumberAnimation {
            property: "opacity"
            to: 0
            duration: Theme.durationSheetOut
        }
    }
}
