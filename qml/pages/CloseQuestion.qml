import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Brevolinta

// Asked when the window or the project is closed, or another project opened
// or made, while long work runs: stop it and go on, or wait for it and go on
// then. Escape keeps the window, the project and the work going.
CentredPopup {
    id: question

    readonly property bool asked: app.longWork.asking

    objectName: "closeQuestion"
    width: Theme.questionWidth
    padding: Theme.pad + Theme.gap
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    onAskedChanged: asked ? open() : close()
    // Escape or Keep Working, not the answers, which end the asking first.
    onClosed: {
        if (asked)
            app.longWork.keepOpen();
    }

    T.Overlay.modal: Rectangle {
        color: Theme.dim
    }

    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.panel
        border.width: 1
        border.color: Theme.lineStrong
    }

    ColumnLayout {
        width: parent.width
        spacing: Theme.pad

        Text {
            objectName: "closeQuestionTitle"
            Layout.fillWidth: true
            text: app.longWork.title
            color: Theme.text
            font.pixelSize: Theme.fontTitle
            font.weight: Font.DemiBold
        }

        Text {
            objectName: "closeQuestionText"
            Layout.fillWidth: true
            text: app.longWork.question + " " + app.longWork.choice
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textMuted
            font.pixelSize: Theme.fontBody
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.gap

            CButton {
                objectName: "keepWorkingButton"
                text: "Keep Working"
                onClicked: question.close()
            }

            Item {
                Layout.fillWidth: true
            }

            CButton {
                objectName: "stopAndQuitButton"
                text: app.longWork.stopLabel
                danger: true
                onClicked: app.longWork.stopAndClose()
            }

            CButton {
                objectName: "waitAndQuitButton"
                text: app.longWork.waitLabel
                primary: true
                onClicked: app.longWork.waitAndClose()
            }
        }
    }
}
