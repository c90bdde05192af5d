import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// What the designer's Add buttons offer: each entry adds the layer to the
// spread or canvas in view and selects it alone.
CMenu {
    CMenuItem {
        text: "Photo Frame"
        onTriggered: app.album.addFrame()
    }

    CMenuItem {
        text: "Text"
        onTriggered: app.album.addText()
    }

    CMenuSeparator {
    }

    CMenuItem {
        text: "Rectangle"
        onTriggered: app.album.addShape("rect")
    }

    CMenuItem {
        text: "Ellipse"
        onTriggered: app.album.addShape("ellipse")
    }
}
