import QtQuick
import Qt.labs.platform as Platform

// The folder dialog of the interface: the desktop's own where it offers one,
// else Qt's widget dialog. Either is a window of its own, so the keys typed
// in it stay there. Read and set as Qt Quick's folder dialog is: it opens in
// `currentFolder`, and `selectedFolder` holds the choice.
QtObject {
    id: chooser

    property string title
    property url currentFolder
    property url selectedFolder
    // Made afresh at each opening: Qt's widget dialog keeps the name last
    // chosen in its field, which greys its button in another folder.
    property Platform.FolderDialog dialog: null
    readonly property bool visible: dialog !== null && dialog.visible

    readonly property Component made: Component {
        Platform.FolderDialog {
            title: chooser.title
            options: Platform.FolderDialog.ShowDirsOnly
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
                chooser.selectedFolder = folder;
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
        dialog = made.createObject(chooser, { currentFolder: currentFolder });
        dialog.open();
        // Qt's widget dialog takes the folder only once it is shown.
        dialog.currentFolder = currentFolder;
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
}
