import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The middle of the editor: the picture with its pointer layers, the context
// menu, the compare labels, what shows without a picture, the info overlay
// and the photo toolbar.
Rectangle {
    id: canvas

    required property Item page
    required property Item panel
    required property var copyDialog
    readonly property alias preview: preview
    readonly property var editor: app.editor

    color: Theme.edCanvas

    // A press on the picture takes the keyboard back from a text field.
    TapHandler {
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressedChanged: {
            if (pressed)
                canvas.forceActiveFocus();
        }
    }

    PreviewItem {
        id: preview

        objectName: "editorPreview"
        anchors.fill: parent
        anchors.margins: 18
        anchors.bottomMargin: canvas.page.chromeHidden ? 18 : 18 + 34
        editor: app.editor

        // While the photograph opens with no picture to hold, the library's
        // thumbnail of it stands in: from the provider and at the size the
        // filmstrip asks, so that the filmstrip's picture is there at once.
        Image {
            id: standIn

            readonly property int turn: (canvas.editor.quarterTurns ?? 0) * 90
            readonly property bool sideways: turn % 180 !== 0
            readonly property bool shown: visible && status === Image.Ready

            objectName: "editorStandIn"
            anchors.centerIn: parent
            width: sideways ? parent.height : parent.width
            height: sideways ? parent.width : parent.height
            rotation: turn
            visible: !preview.hasImage && !preview.holding && canvas.editor.hasPhoto && canvas.editor.error === ""
            source: canvas.editor.thumbnail ?? ""
            sourceSize: Qt.size(320, 320)
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            smooth: true
        }

        PreviewHandlers {
            anchors.fill: parent
            preview: preview
            panel: canvas.panel
            sampling: preview.hasImage && !canvas.editor.cropMode
        }

        CropOverlay {
            objectName: "cropOverlay"
            x: preview.imageRect.x
            y: preview.imageRect.y
            width: preview.imageRect.width
            height: preview.imageRect.height
            visible: !!canvas.editor.cropMode && preview.hasImage
            lockedAspect: canvas.panel.cropAspect
            guide: canvas.panel.cropGuide
            guideFlip: canvas.panel.cropGuideFlip
        }

        AngleLayer {
            x: preview.imageRect.x
            y: preview.imageRect.y
            width: preview.imageRect.width
            height: preview.imageRect.height
            visible: canvas.panel.angleTool && !!canvas.editor.cropMode && preview.hasImage
            panel: canvas.panel
        }

        WhiteBalanceLayer {
            x: preview.imageRect.x
            y: preview.imageRect.y
            width: preview.imageRect.width
            height: preview.imageRect.height
            visible: canvas.panel.picking && preview.hasImage && !canvas.editor.cropMode
            panel: canvas.panel
        }

        PaintLayer {
            x: preview.imageRect.x
            y: preview.imageRect.y
            width: preview.imageRect.width
            height: preview.imageRect.height
            allowed: preview.hasImage && !canvas.editor.cropMode && !canvas.panel.picking && !canvas.page.viewing
            panel: canvas.panel
        }

        ViewLayer {
            anchors.fill: parent
            page: canvas.page
            preview: preview
        }
    }

    MouseArea {
        id: menuArea

        objectName: "pictureMenuArea"
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onPressed: mouse => openMenu(mouse.x, mouse.y)

        function openMenu(x, y) {
            if (canvas.editor.hasPhoto)
                pictureMenu.popup(menuArea, x, y);
        }

        PictureMenu {
            id: pictureMenu

            page: canvas.page
            copyDialog: canvas.copyDialog
        }
    }

    Text {
        objectName: "compareLabelFirst"
        x: 26
        y: 24
        visible: preview.hasImage && ["split", "side", "stack", "reference"].indexOf(canvas.editor.compareMode) >= 0
        text: canvas.editor.compareMode === "reference" ? "REFERENCE  ·  " + canvas.editor.referenceName : "BEFORE"
        textFormat: Text.PlainText
        color: "#d0ffffff"
        font.pixelSize: Theme.fontSmall
        font.weight: Font.DemiBold
        font.letterSpacing: 1.2
    }

    Text {
        readonly property bool stacked: canvas.editor.compareMode === "stack"

        objectName: "compareLabelSecond"
        x: stacked ? 26 : canvas.width - 26 - width
        y: stacked ? canvas.height / 2 + 24 : 24
        visible: preview.hasImage && canvas.editor.compareMode !== "after"
        text: canvas.editor.compareMode === "before" ? "BEFORE" : canvas.editor.compareMode === "reference" ? "THIS PHOTOGRAPH" : "AFTER"
        color: "#d0ffffff"
        font.pixelSize: Theme.fontSmall
        font.weight: Font.DemiBold
        font.letterSpacing: 1.2
    }

    // A recipe this version cannot read is shown unedited and left as it is.
    // The bar's tint is see-through: an opaque ground keeps it readable over
    // a bright picture.
    Rectangle {
        anchors.fill: recipeNotice
        z: 6
        visible: recipeNotice.visible
        color: Theme.panel
    }

    NoticeBar {
        id: recipeNotice

        objectName: "recipeNotice"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        z: 6
        visible: text !== ""
        warning: true
        text: canvas.editor.recipeNotice
    }

    NoPictureCard {
        id: emptyCard

        readonly property bool none: !canvas.editor.hasPhoto && !canvas.editor.loading

        objectName: "emptyCard"
        anchors.centerIn: parent
        visible: !preview.hasImage && !preview.holding && !standIn.shown
        failed: canvas.editor.error !== ""
        title: canvas.editor.loading ? "Opening " + canvas.editor.fileName + "…"
            : canvas.editor.hasPhoto ? "Preparing preview…" : "No photograph selected"
        detail: failed ? canvas.editor.error : none ? "Choose one in the filmstrip below or in the Library." : ""

        CButton {
            objectName: "openLibraryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: emptyCard.none
            text: "Open Library"
            iconName: "library"
            onClicked: canvas.page.libraryRequested()
        }
    }

    Rectangle {
        objectName: "infoOverlay"
        x: 14
        y: 14
        z: 5
        visible: canvas.page.infoLevel > 0 && canvas.editor.hasPhoto
        width: info.width + 24
        height: info.height + 18
        radius: 8
        color: "#b8101113"

        Column {
            id: info

            readonly property size pixels: canvas.editor.outputPixels
            readonly property int steps: canvas.editor.history ? canvas.editor.history.length : 0
            readonly property int masks: canvas.editor.masking.masks ? canvas.editor.masking.masks.length : 0

            x: 12
            y: 9
            spacing: 3

            Text {
                objectName: "infoName"
                text: canvas.editor.fileName
                textFormat: Text.PlainText
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
                color: Theme.edTextBright
            }

            // Until the photograph's size is read the controller reports -1.
            Text {
                objectName: "infoSize"
                visible: info.pixels.width > 0 && info.pixels.height > 0
                text: info.pixels.width + " × " + info.pixels.height + " px"
                font.pixelSize: Theme.edFont
                color: Theme.edText
            }

            Text {
                objectName: "infoZoom"
                visible: canvas.page.infoLevel === 2
                text: Math.round(canvas.editor.view.zoomPercent) + " % view"
                font.pixelSize: Theme.edFont
                color: Theme.edText
            }

            Text {
                objectName: "infoSteps"
                visible: canvas.page.infoLevel === 2
                text: canvas.editor.edited ? "Edited · " + info.steps + (info.steps === 1 ? " step" : " steps") : "Not edited"
                font.pixelSize: Theme.edFont
                color: Theme.edText
            }

            Text {
                objectName: "infoMasks"
                visible: canvas.page.infoLevel === 2 && info.masks > 0
                text: info.masks + (info.masks === 1 ? " mask" : " masks")
                font.pixelSize: Theme.edFont
                color: Theme.edText
            }
        }
    }

    PhotoToolbar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        z: 5
        visible: !canvas.page.chromeHidden
        opacity: canvas.page.chromeOpacity
        page: canvas.page
    }
}
