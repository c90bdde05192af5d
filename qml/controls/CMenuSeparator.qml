import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// A thin rule between groups of menu entries.
MenuSeparator {
    implicitHeight: 9
    leftPadding: 0
    rightPadding: 0
    topPadding: 4
    bottomPadding: 4

    contentItem: Rectangle {
        implicitHeight: 1
        color: Theme.line
    }
}
