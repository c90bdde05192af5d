import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Brevolinta

// The photo style of carousel and collage layouts. It keeps nothing itself:
// each field shows one value of the social controller and writes a finished
// edit straight back, so there is nothing to cancel.
Popup {
    id: popup

    objectName: "socialLookPopup"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 340
    padding: 20
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape

    T.Overlay.modal: Rectangle {
        color: Theme.dim
    }

    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.saSurface
        border.width: 1
        border.color: Theme.saLineStrong
    }

    component Caption: Text {
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: Theme.fontSmall
    }

    contentItem: Column {
        spacing: 10

        Text {
            text: "Photo Style"
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }

        CNumberField {
            objectName: "marginField"
            label: "Margin"
            suffix: "px"
            decimals: 0
            minimum: 0
            maximum: 400
            value: app.social.marginPx
            onEdited: value => app.social.marginPx = value
        }

        CNumberField {
            objectName: "spacingField"
            label: "Spacing"
            suffix: "px"
            decimals: 0
            minimum: 0
            maximum: 200
            value: app.social.spacingPx
            onEdited: value => app.social.spacingPx = value
        }

        CNumberField {
            objectName: "cornersField"
            label: "Corners"
            suffix: "px"
            decimals: 0
            minimum: 0
            maximum: 400
            value: app.social.radiusPx
            onEdited: value => app.social.radiusPx = value
        }

        CNumberField {
            objectName: "borderField"
            label: "Border"
            suffix: "px"
            decimals: 1
            minimum: 0
            maximum: 100
            value: app.social.borderPx
            onEdited: value => app.social.borderPx = value
        }

        Caption {
            text: "Border colour"
        }

        CColorField {
            objectName: "borderColorField"
            width: parent.width
            value: app.social.borderColor
            onChosen: color => app.social.borderColor = color
        }

        Caption {
            width: parent.width
            text: "Margin and spacing apply to the layouts you choose next. Zero margin and spacing give a seamless mosaic."
            wrapMode: Text.Wrap
            color: Theme.textFaint
        }

        Item {
            width: parent.width
            height: buttons.height

            Row {
                id: buttons

                anchors.right: parent.right
                spacing: 8

                CButton {
                    objectName: "restyleButton"
                    text: "Apply to All Photos"
                    tip: "Give every photograph frame on every slide this corner radius and border"
                    onClicked: app.social.restyle()
                }

                CButton {
                    objectName: "doneButton"
                    primary: true
                    text: "Done"
                    onClicked: popup.close()
                }
            }
        }
    }
}
