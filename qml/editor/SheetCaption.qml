import QtQuick
import Brevolinta

// A section caption inside an editor sheet.
Text {
    color: Theme.edText
    font.pixelSize: 10
    font.weight: Font.DemiBold
    font.letterSpacing: 0.9
}
