import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brevolinta

// One entry of a CMenu: tick slot, label and an optional key hint, with an
// arrow when it opens a sub-menu.
MenuItem {
    id: control

    property string hint

    // The whole label and hint; the menu widens to the widest entry.
    implicitWidth: leftPadding + implicitContentWidth + rightPadding + (subMenu ? arrow.implicitWidth + 8 : 0)
    implicitHeight: 30
    leftPadding: 10
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    leftInset: 4
    rightInset: 4
    opacity: enabled ? 1 : 0.4
    // The tick slot shows the checked state.
    indicator: null

    // Only entries that open a sub-menu build their arrow.
    arrow: Loader {
        x: control.width - width - control.rightPadding
        y: (control.height - height) / 2
        active: control.subMenu !== null

        sourceComponent: Icon {
            objectName: "menuArrow"
            name: "right"
            size: 12
            stroke: 1.8
            color: Theme.textMuted
        }
    }

    contentItem: RowLayout {
        spacing: 8

        Item {
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14

            Icon {
                objectName: "menuTick"
                anchors.centerIn: parent
                visible: control.checkable && control.checked
                name: "check"
                size: 13
                stroke: 2
                color: Theme.accent
            }
        }

        Text {
            objectName: "menuLabel"
            Layout.fillWidth: true
            text: control.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: Theme.fontBody
            color: Theme.text
        }

        Text {
            objectName: "menuHint"
            visible: control.hint !== ""
            text: control.hint
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontSmall
            color: Theme.textFaint
        }
    }

    background: Rectangle {
        radius: 4
        color: control.highlighted ? Theme.hover : "transparent"

        Behavior on color {
            ColorAnimation {
                duration: Theme.durationHighlight
            }
        }
    }
}
