import QtQuick
import Brevolinta

// A filter of the library's bar. It asks for the width of what it shows and
// narrows by the bar's share of what lies above the width of its all-entry's
// label, never below it: an unset filter always reads whole.
CComboBox {
    id: box

    // 0 to 1: the share of the width above the least that the box gets.
    property real fit: 1
    readonly property real wantedWidth: Math.ceil(contentItem.implicitWidth) + leftPadding + rightPadding
    readonly property real leastWidth: Math.min(wantedWidth, Math.ceil(allLabel.advanceWidth) + leftPadding + rightPadding)

    width: Math.floor(leastWidth + (wantedWidth - leastWidth) * fit)

    TextMetrics {
        id: allLabel

        font: box.font
        text: box.model && box.model.length > 0 ? box.model[0].label : ""
    }
}
