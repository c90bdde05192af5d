import QtQuick
import Brevolinta

// A small button of the designer's property panel.
CButton {
    implicitHeight: 26
    leftPadding: 8
    rightPadding: 8
    font.pixelSize: Theme.fontSmall
}
