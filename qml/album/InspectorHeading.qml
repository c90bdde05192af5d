import QtQuick
import Brevolinta

// A caption of the designer's property panel, written in capitals by its section.
Text {
    topPadding: 6
    color: Theme.textFaint
    font.pixelSize: Theme.fontSmall
    font.weight: Font.DemiBold
    font.letterSpacing: 1.2
}
