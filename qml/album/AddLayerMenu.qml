import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// What the designer's Add buttons offer: each entry adds the layer to the
// spread or canvas in view and selects it alone.
CMenu {
    CMenuItem {
        objectName: "addFrameEntry"
        text: "Photo Frame"
        onTriggered: app.album.addFrame()
    }

    CMenuItem {
        objectName: "addTextEntry"
        text: "Text"
        onTriggered: app.album.addText()
    }

    CMenuSeparator {
    }

    CMenuItem {
        objectName: "addRectangleEntry"
        text: "Rectangle"
        onTriggered: app.album.addShape("rect")
    }

    CMenuItem {
        objectName: "addEllipseEntry"
        text: "Ellipse"
        onTriggered: app.album.addShape("ellipse")
    }
}
