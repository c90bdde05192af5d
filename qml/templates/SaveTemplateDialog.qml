import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Brevolinta

// Saves the spread in view as one of the user's templates. The controller
// trims the texts and says why it refuses; the dialog then stays open.
Popup {
    id: dialog

    function save() {
        if (app.templates.saveSpread(nameField.text, categoryField.text) !== "")
            close();
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 420
    padding: 24
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    onAboutToShow: {
        nameField.text = "";
        categoryField.text = "";
        nameField.forceActiveFocus();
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

    component Caption: Text {
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: Theme.fontSmall
    }

    contentItem: ColumnLayout {
        spacing: 12

        Text {
            text: "Save as Template"
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontHeading
            font.weight: Font.DemiBold
            color: Theme.text
        }

        Caption {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "Keeps this spread's frames, text and shapes in proportion to the page, for use on any spread and in any project. Photographs are not part of a template."
        }

        Caption {
            text: "Name"
        }

        CTextField {
            id: nameField

            objectName: "nameField"
            Layout.fillWidth: true
            placeholderText: "e.g. Ceremony, three across"
            onAccepted: dialog.save()
        }

        Caption {
            text: "Category (optional)"
        }

        CTextField {
            id: categoryField

            objectName: "categoryField"
            Layout.fillWidth: true
            placeholderText: "My Templates"
            onAccepted: dialog.save()
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 8

            Item {
                Layout.fillWidth: true
            }

            CButton {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: dialog.close()
            }

            CButton {
                objectName: "saveButton"
                text: "Save"
                primary: true
                enabled: nameField.text.trim() !== ""
                onClicked: dialog.save()
            }
        }
    }
}
