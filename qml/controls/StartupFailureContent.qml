import QtQuick
import Brevolinta

// Why the program could not start, in a window of its own: there is no main
// window, and a program started from the desktop has no terminal to read.
Rectangle {
    id: root

    property string message

    signal quit

    implicitWidth: Theme.failureWidth
    implicitHeight: column.implicitHeight + 2 * Theme.padLarge
    color: Theme.window

    Column {
        id: column

        x: Theme.padLarge
        y: Theme.padLarge
        width: root.width - 2 * Theme.padLarge
        spacing: Theme.pad

        Text {
            objectName: "startupFailureTitle"
            width: parent.width
            text: "Brevolinta could not start"
            color: Theme.text
            font.pixelSize: Theme.fontTitle
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
        }

        // Selectable, so that the reason can be copied into a report.
        TextEdit {
            objectName: "startupFailureMessage"
            width: parent.width
            text: root.message
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            color: Theme.textMuted
            selectionColor: Theme.selection
            selectedTextColor: Theme.onAccent
            font.pixelSize: Theme.fontBody
        }

        Item {
            width: parent.width
            height: quitButton.implicitHeight

            CButton {
                id: quitButton

                objectName: "startupFailureQuit"
                anchors.right: parent.right
                primary: true
                text: "Quit"
                onClicked: root.quit()
            }
        }
    }
}
