import QtQuick
import Qt.labs.platform as Platform

// The file dialog of the interface: the desktop's own where it offers one,
// else Qt's widget dialog, which also takes several files. Either is a window
// of its own, so the keys typed in it stay there. Read and set as Qt Quick's
// file dialog is: it opens in `currentFolder`; `selectedFiles` holds the
// choice and `selectedFile` its first file.
QtObject {
    id: chooser

    property string title
    property int fileMode: Platform.FileDialog.OpenFile
    property list<string> nameFilters
    property string defaultSuffix
    property url currentFolder
    // A file to be saved: the name the dialog offers, in currentFolder.
    property string suggestedName
    property url selectedFile
    property list<url> selectedFiles
    // Made afresh at each opening, so that it opens in `currentFolder` with
    // nothing of the last choice left in it.
    property Platform.FileDialog dialog: null
    readonly property bool visible: dialog !== null && dialog.visible

    readonly property Component made: Component {
        Platform.FileDialog {
            title: chooser.title
            fileMode: chooser.fileMode
            nameFilters: chooser.nameFilters
            defaultSuffix: chooser.defaultSuffix
            // A window manager gives the keys back to the window the dialog
            // closed over; without one they would go nowhere. A closed dialog
            // goes, and with it what it opened: Qt's widget dialog leaves its
            // path completer's list over the window, where it eats the next
            // click. The choice is read before then.
            onVisibleChanged: {
                if (visible)
                    return;
                if (parentWindow)
                    parentWindow.requestActivate();
                destroy();
            }
            onAccepted: {
                chooser.selectedFile = file;
                chooser.selectedFiles = files;
                chooser.accepted();
            }
            onRejected: chooser.rejected()
        }
    }

    signal accepted
    signal rejected

    function open() {
        if (visible)
            return;
        if (dialog)
            dialog.destroy();
        dialog = made.createObject(chooser, { folder: currentFolder });
        dialog.open();
        // Qt's widget dialog takes a name only once it is shown.
        if (suggestedName !== "" && currentFolder.toString() !== "")
            dialog.currentFile = currentFolder.toString().replace(/\/?$/, "/") + encodeURIComponent(suggestedName);
    }

    function close() {
        if (dialog)
            dialog.close();
    }

    function accept() {
        close();
        accepted();
    }

    function reject() {
        close();
        rejected();
    }

    onSelectedFileChanged: selectedFiles = [selectedFile]
}
