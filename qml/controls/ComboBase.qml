import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// What CComboBox and SaCombo share: entries of { label, value }, the shown
// entry kept in step with `selectedValue`, and a list that holds its entries
// only while it is open. The two set the look through the properties below.
ComboBox {
    id: control

    property var selectedValue
    property color boxFill
    property color boxBorder
    property int boxRadius: Theme.radius
    property int colorDuration: 0
    property int entryHeight: 28
    property int entryPadding: 10
    property int entryRadius: 0
    property int entryDuration: 0
    property real popupGap: 4
    property real popupWidth: width
    property real popupPadding: 4
    property real popupMaxHeight: 320
    property int popupRadius: Theme.radius
    // What the longest entry needs, so that a narrow box lists whole names.
    readonly property real entriesWidth: {
        let widest = 0;
        for (const entry of Array.isArray(model) ? model : [])
            widest = Math.max(widest, entryMetrics.advanceWidth(String(entry?.[textRole] ?? "")));
        return Math.ceil(widest) + 2 * entryPadding + 2 * popupPadding;
    }

    function sync() {
        const i = indexOfValue(selectedValue);
        currentIndex = i >= 0 ? i : 0;
    }

    textRole: "label"
    valueRole: "value"
    hoverEnabled: true
    onSelectedValueChanged: sync()
    // A new list is in place only on a later turn of the event loop.
    onModelChanged: Qt.callLater(control.sync)
    Component.onCompleted: sync()

    contentItem: Text {
        objectName: "comboText"
        text: control.displayText
        textFormat: Text.PlainText
        font: control.font
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        radius: control.boxRadius
        color: control.boxFill
        border.width: 1
        border.color: control.boxBorder

        Behavior on color {
            ColorAnimation {
                duration: control.colorDuration
            }
        }

        Behavior on border.color {
            ColorAnimation {
                duration: control.colorDuration
            }
        }
    }

    delegate: ItemDelegate {
        id: entry

        required property var modelData
        required property int index

        width: ListView.view ? ListView.view.width : implicitWidth
        implicitHeight: control.entryHeight
        leftPadding: control.entryPadding
        rightPadding: control.entryPadding
        // The style's 12 px above and below leave an elided label of a 24 px
        // entry no height, and Text then drops its only line.
        topPadding: 0
        bottomPadding: 0
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
        font: control.font

        contentItem: Text {
            text: entry.modelData.label
            textFormat: Text.PlainText
            font: entry.font
            color: Theme.text
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        background: Rectangle {
            radius: control.entryRadius
            color: entry.highlighted ? Theme.hover : "transparent"

            Behavior on color {
                ColorAnimation {
                    duration: control.entryDuration
                }
            }
        }
    }

    popup: Popup {
        // Within the window; pushed in from its right edge when need be.
        readonly property real room: control.Window.width > 0 ? control.Window.width - leftMargin - rightMargin : Infinity

        y: control.height + control.popupGap
        width: Math.min(Math.max(control.popupWidth, control.entriesWidth), room)
        leftMargin: 8
        rightMargin: 8
        height: Math.min(contentItem.implicitHeight + 2 * control.popupPadding, control.popupMaxHeight)
        padding: control.popupPadding

        contentItem: ListView {
            objectName: "comboList"
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0

            ScrollIndicator.vertical: ScrollIndicator {}
        }

        background: Rectangle {
            radius: control.popupRadius
            color: Theme.raised
            border.width: 1
            border.color: Theme.lineStrong
        }
    }

    FontMetrics {
        id: entryMetrics

        font: control.font
    }
}
