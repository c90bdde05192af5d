import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The carousel workspace's tool bar. Every value comes from app.social and
// app.photos and every edit is one call there; dialogs and pop-ups are the
// host's, asked for by the signals. Only the export choice is its own.
Flow {
    id: bar

    property string mode: "carousel"
    property int slide: 0
    // The format of the document's last export until another is chosen.
    property string exportFormat: app.social.lastExportFormat
    property bool archive: true
    readonly property var current: app.social.current
    readonly property int slides: current.slides !== undefined ? current.slides : 1
    readonly property bool picked: app.photos.selectedCount > 0
    // The first preset of exactly the open carousel's slide size, else "".
    readonly property string presetValue: {
        for (const preset of app.social.carouselPresets) {
            if (preset.width === current.widthPx && preset.height === current.heightPx)
                return preset.value;
        }
        return "";
    }

    signal newRequested
    signal renameRequested
    signal designsRequested
    signal layoutsRequested
    signal lookRequested
    signal exportRequested(string format, bool archive)

    spacing: 8

    component Divider: Rectangle {
        width: 1
        height: 30
        color: Theme.saLine
    }

    CComboBox {
        objectName: "documentPicker"
        width: 180
        model: app.social.carousels
        selectedValue: bar.current.id ?? ""
        onActivated: {
            app.social.open(currentValue);
            sync();
        }
    }

    CButton {
        objectName: "newButton"
        text: "New…"
        iconName: "plus"
        onClicked: bar.newRequested()
    }

    CButton {
        id: moreButton

        objectName: "moreButton"
        text: "⋯"
        tip: "Rename, duplicate or delete this carousel"
        onClicked: documentMenu.visible ? documentMenu.close() : documentMenu.open()

        CMenu {
            id: documentMenu

            objectName: "documentMenu"

            CMenuItem {
                objectName: "renameItem"
                text: "Rename…"
                onTriggered: bar.renameRequested()
            }

            CMenuItem {
                objectName: "duplicateItem"
                text: "Duplicate"
                onTriggered: app.social.duplicate()
            }

            CMenuSeparator {}

            CMenuItem {
                objectName: "deleteItem"
                text: "Delete"
                onTriggered: app.social.remove()
            }
        }
    }

    Divider {}

    CComboBox {
        objectName: "presetPicker"
        width: 170
        model: app.social.carouselPresets
        selectedValue: bar.presetValue
        onActivated: {
            app.social.setPreset(currentValue);
            sync();
        }
    }

    CNumberField {
        objectName: "slideCount"
        topPadding: 2
        label: "Slides"
        decimals: 0
        minimum: 1
        maximum: app.social.maxSlides
        value: bar.slides
        onEdited: typed => {
            const count = Math.floor(typed + 0.5);
            if (count !== bar.slides)
                app.social.setSlides(count);
        }
    }

    Text {
        objectName: "sizeText"
        height: 30
        visible: bar.width > 1100
        text: bar.current.widthPx !== undefined ? bar.current.widthPx + " × " + bar.current.heightPx + " px" : ""
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        color: Theme.textMuted
        font.pixelSize: Theme.fontSmall
    }

    Divider {}

    CButton {
        objectName: "designsButton"
        primary: true
        text: "Designs"
        iconName: "template"
        tip: "Ready-made carousels: choose one and your photographs flow into it"
        onClicked: bar.designsRequested()
    }

    CButton {
        objectName: "slideLayoutButton"
        text: "Slide Layout"
        iconName: "collage"
        tip: "Rearrange the photographs on the selected slide with any layout in the library (or press ↑ ↓ with nothing selected)"
        onClicked: bar.layoutsRequested()
    }

    CButton {
        id: toolsButton

        objectName: "toolsButton"
        text: "Tools"
        tip: "Photos on slides, panorama, photo style"
        onClicked: toolsMenu.visible ? toolsMenu.close() : toolsMenu.open()

        CMenu {
            id: toolsMenu

            objectName: "toolsMenu"
            minimumWidth: 260

            CMenuItem {
                objectName: "photosOnSlidesItem"
                text: "Photos on Slides"
                enabled: bar.picked
                onTriggered: app.social.placeOnSlides(app.social.marginPx)
            }

            CMenuSeparator {}

            CMenuItem {
                objectName: "panoramaTwoItem"
                text: "Panorama across slides " + (bar.slide + 1) + " and " + (bar.slide + 2)
                enabled: bar.picked && bar.slide + 2 <= bar.slides
                onTriggered: app.social.addPanorama(bar.slide, 2)
            }

            CMenuItem {
                objectName: "panoramaThreeItem"
                text: "Panorama across slides " + (bar.slide + 1) + " to " + (bar.slide + 3)
                enabled: bar.picked && bar.slide + 3 <= bar.slides
                onTriggered: app.social.addPanorama(bar.slide, 3)
            }

            CMenuItem {
                objectName: "panoramaAllItem"
                text: "Panorama across all " + bar.slides + " slides"
                enabled: bar.picked && bar.slides >= 2
                onTriggered: app.social.addPanorama(0, bar.slides)
            }

            CMenuSeparator {}

            CMenuItem {
                objectName: "photoStyleItem"
                text: "Photo Style…"
                onTriggered: bar.lookRequested()
            }

            CMenuSeparator {
                visible: bar.slides > 1
                height: visible ? implicitHeight : 0
            }

            CMenuItem {
                objectName: "zipItem"
                visible: bar.slides > 1
                height: visible ? implicitHeight : 0
                text: "Export as One ZIP"
                checkable: true
                checked: bar.archive
                onToggled: {
                    bar.archive = checked;
                    checked = Qt.binding(() => bar.archive);
                }
            }
        }
    }

    CComboBox {
        objectName: "formatPicker"
        width: 100
        model: [
            {
                label: "JPEG",
                value: "jpg"
            },
            {
                label: "PNG",
                value: "png"
            }
        ]
        selectedValue: bar.exportFormat
        onActivated: bar.exportFormat = currentValue
    }

    CButton {
        objectName: "exportButton"
        primary: true
        enabled: !app.social.exporting
        text: bar.slides > 1 ? "Export Slides…" : "Export Picture…"
        iconName: "reveal"
        // None while the export runs, whose progress it would cover.
        tip: app.social.exporting ? "" : bar.slides > 1 ? "Write every slide at its exact pixel size" : "Write the post at its exact pixel size"
        onClicked: bar.exportRequested(bar.exportFormat, bar.archive)
    }
}
