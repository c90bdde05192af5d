import QtQuick
import Brevolinta

// The library workspace. A stand-in until the page is built: it declares what
// the window and the View menu use and shows only its name.
Item {
    id: page

    property bool active: false
    property bool loupe: false
    property bool binsVisible: true
    property bool inspectorVisible: true

    signal importFilesRequested
    signal importFolderRequested
    signal relinkFolderRequested
    signal locateFileRequested(int row)
    signal editRequested

    // The large preview needs a current photograph: the first one is made
    // current when there is none.
    function toggleLoupe() {
        if (loupe) {
            loupe = false;
            return;
        }
        if (app.photos.currentIndex < 0 && app.photos.count > 0)
            app.photos.select(0, false, false);
        loupe = app.photos.currentIndex >= 0;
    }

    Connections {
        target: app

        function onProjectChanged() {
            page.loupe = false;
        }
    }

    Text {
        objectName: "pageTitle"
        anchors.centerIn: parent
        text: "Library"
        font.pixelSize: Theme.fontTitle
        color: Theme.textMuted
    }
}
