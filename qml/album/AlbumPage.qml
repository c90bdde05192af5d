import QtQuick
import Brevolinta

// The album and carousel designer. A stand-in until the page is built: it
// declares what the window and the Album, Frame and View menus use and shows
// only its name. The dialogs it will open do not exist yet, so those
// functions do nothing.
Item {
    id: page

    property string mode: "album"
    property bool active: false
    property bool navigationShown: false
    property bool layoutsOpen: false
    property bool browserOpen: true
    property bool panelOpen: mode === "album"
    property bool freeEdit: false

    signal navigationRequested
    signal editPhotoRequested(string assetId)
    signal libraryRequested
    signal templateImportRequested
    signal templateExportRequested(string templateId)
    signal templateExportMineRequested
    signal socialExportRequested(string format, bool archive)

    function openAutoAlbum() {
    }

    function openLayoutLibrary() {
    }

    function openSaveLayout() {
    }

    function openSizeDialog() {
    }

    function openExport(currentOnly: bool) {
        printDialog.openFor(currentOnly);
    }

    function fillFrames() {
        app.album.fillEmptyFrames();
    }

    Text {
        objectName: "pageTitle"
        anchors.centerIn: parent
        text: page.mode === "carousel" ? "Carousel" : "Album"
        font.pixelSize: Theme.fontTitle
        color: Theme.textMuted
    }

    PrintExportDialog {
        id: printDialog
    }

    // Focus mode hides the window's chrome; this brings it back.
    CIconButton {
        objectName: "navigationButton"
        x: Theme.gap
        y: Theme.gap
        visible: page.mode === "album"
        iconName: "sidebar"
        active: page.navigationShown
        tip: "Show navigation"
        onClicked: page.navigationRequested()
    }
}
