import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Brevolinta

// Every built-in layout that fits the chosen slide, or it and the next one,
// for the photographs on it; a click rearranges the slide at once. It stays
// open beside the canvas so that layouts can be tried in turn, and follows
// the slide chosen now.
Popup {
    id: popup

    // The first slide the layouts are for, counted from 0.
    property int slide: 0
    // How many slides the layouts cover: 1 or 2.
    property int span: 1
    // How many photographs the layouts hold; 0 is as many as lie there.
    property int photos: 0
    property var items: []
    // The layout applied last in this window, for this slide.
    property string currentId
    readonly property int onSlides: app.social.slidePhotos(slide, span)

    // Set while several values change together, so that the list is read once.
    property bool settling: false

    function refresh() {
        items = app.social.slideLayouts(slide, span, photos);
    }

    function openFor(k) {
        settling = true;
        slide = k;
        span = 1;
        photos = 0;
        currentId = "";
        settling = false;
        refresh();
        open();
    }

    function follow(k) {
        if (!visible)
            return;
        const last = Math.max(0, (app.social.current.slides || 0) - 1);
        const next = Math.max(0, Math.min(k, last));
        const before = [slide, span];
        settling = true;
        // A two-slide span cannot start on the last slide.
        if (span === 2 && next >= last)
            span = 1;
        currentId = "";
        slide = next;
        settling = false;
        if (before[0] !== slide || before[1] !== span)
            refresh();
    }

    function reread() {
        if (visible && !settling)
            refresh();
    }

    function summary(): string {
        if (items.length === 0)
            return "No layout holds this many photographs here. Change the number of photos.";
        const held = photos > 0 ? photos : Math.max(1, onSlides);
        return items.length + (items.length === 1 ? " layout for " : " layouts for ") + held + (held === 1 ? " photograph" : " photographs") + (onSlides > 0 ? ", the least cropped first." : ". Add photographs to the slide to rank them by crop.");
    }

    objectName: "slideLayoutsPopup"
    parent: T.Overlay.overlay
    width: 440
    height: parent ? Math.min(640, parent.height - 130) : 640
    x: parent ? parent.width - 440 - 24 : 0
    y: 96
    padding: 16
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape
    onSlideChanged: reread()
    onSpanChanged: reread()
    onPhotosChanged: reread()

    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.saSurface
        border.width: 1
        border.color: Theme.saLineStrong
    }

    contentItem: ColumnLayout {
        spacing: 10

        RowLayout {
            Layout.fillWidth: true

            Text {
                objectName: "slideLayoutsTitle"
                Layout.fillWidth: true
                text: "Slide " + (popup.slide + 1) + (popup.span === 2 ? " and " + (popup.slide + 2) : "")
                color: Theme.text
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }

            CIconButton {
                objectName: "closeButton"
                iconName: "close"
                tip: "Close"
                onClicked: popup.close()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            CSegmented {
                objectName: "spanChoice"
                options: [
                    {
                        label: "One slide",
                        value: 1
                    },
                    {
                        label: "Across two",
                        value: 2
                    }
                ]
                value: popup.span
                onChosen: value => popup.span = value
            }

            Item {
                Layout.fillWidth: true
            }

            CNumberField {
                objectName: "photosField"
                label: "Photos"
                decimals: 0
                minimum: 0
                maximum: 12
                value: popup.photos
                onEdited: value => popup.photos = Math.round(value)
            }
        }

        Text {
            objectName: "slideLayoutsSummary"
            Layout.fillWidth: true
            text: popup.summary()
            wrapMode: Text.Wrap
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
        }

        GridView {
            id: grid

            readonly property real ratio: {
                const current = app.social.current;
                return current.widthPx && current.heightPx ? current.heightPx / (current.widthPx * popup.span) : 1.25;
            }

            objectName: "slideLayoutGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            cellWidth: Math.floor(width / 3)
            cellHeight: cellWidth * ratio + 42
            model: popup.items
            ScrollBar.vertical: ScrollBar {}

            delegate: Item {
                id: cell

                required property var modelData
                required property int index
                readonly property string layoutId: String(modelData.id)
                readonly property bool current: layoutId === popup.currentId

                objectName: "layoutCell" + index
                width: grid.cellWidth
                height: grid.cellHeight

                Rectangle {
                    id: box

                    anchors.fill: parent
                    anchors.margins: 3
                    radius: Theme.radius
                    color: cell.current || area.containsMouse ? Theme.saHover : "transparent"
                    border.width: cell.current ? 2 : 0
                    border.color: Theme.selection

                    TemplatePreview {
                        x: 6
                        y: 6
                        width: box.width - 12
                        height: box.height - 48
                        key: cell.layoutId
                        frames: cell.modelData.frames
                        aspect: cell.modelData.aspect
                        spread: popup.span === 2
                    }

                    Text {
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 6
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: box.width - 8
                        text: cell.modelData.name
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: Theme.textMuted
                        font.pixelSize: Theme.fontSmall
                    }

                    MouseArea {
                        id: area

                        anchors.fill: parent
                        hoverEnabled: true
                        // The list stays as it is, so that layouts can be tried in turn.
                        onClicked: {
                            if (app.social.applySlideLayout(popup.slide, popup.span, cell.layoutId))
                                popup.currentId = cell.layoutId;
                        }
                    }
                }
            }
        }

        Text {
            Layout.fillWidth: true
            text: "Only this slide changes. Press ↑ or ↓ on the canvas to step through layouts without this window."
            wrapMode: Text.Wrap
            color: Theme.textFaint
            font.pixelSize: Theme.fontSmall
        }
    }
}
