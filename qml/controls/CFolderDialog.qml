import QtQuick
import QtQuick.Dialogs

// The folder dialog of the interface. Qt's own dialog selects a folder inside
// the one shown and greys "Open" when there is none; the folder shown is then
// offered, so an empty folder can be chosen.
FolderDialog {
    id: dialog

    function offerShownFolder() {
        if (visible && selectedFolder.toString() === "" && currentFolder.toString() !== "")
            selectedFolder = currentFolder;
    }

    onCurrentFolderChanged: offerShownFolder()
    onVisibleChanged: Qt.callLater(dialog.offerShownFolder)
}
