import QtQuick
import Brevolinta

// A band across the designer's property panel that names what follows it.
Rectangle {
    id: band

    property string text

    width: parent ? parent.width : 100
    height: 24
    color: Theme.band

    Text {
        anchors.centerIn: parent
        text: band.text
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: Theme.fontSmall
        font.weight: Font.DemiBold
    }
}
