import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Brevolinta

// The gallery of built-in carousel designs: browse by category and search
// words, choose one and lay the open carousel out as it says. The designs and
// their previews come from the social controller; the gallery keeps only the
// filter, the listing and the choice.
Popup {
    id: popup

    // Value of the chosen category row; empty lists every category.
    property string category: ""
    // The search text exactly as typed.
    property string query: ""
    // The preview maps as the controller listed them.
    property var items: []
    property string chosen: ""
    // Designs that could not be laid out come back as empty maps: no card.
    readonly property var shown: items.filter(design => design && design.id !== undefined)
    readonly property int photoCount: app.social.current.photoCount ?? 0
    readonly property int selectedCount: app.photos.selectedCount ?? 0

    signal applied

    function refresh() {
        items = app.social.designs(category, query);
    }

    function applyChosen() {
        if (chosen === "")
            return;
        if (app.social.applyDesign(chosen)) {
            close();
            applied();
        }
    }

    function showCategory(value: string) {
        if (category === value)
            refresh();
        else
            category = value;
    }

    function header(): string {
        const count = shown.length + (shown.length === 1 ? " design" : " designs");
        if (photoCount > 0)
            return count + (photoCount === 1 ? "  ·  the photograph on the canvas goes into the one you choose" : "  ·  the " + photoCount + " photographs on the canvas flow into the one you choose");
        if (selectedCount > 0)
            return count + (selectedCount === 1 ? "  ·  the photograph selected in the strip goes into it" : "  ·  the " + selectedCount + " photographs selected in the strip fill it in order");
        return count + "  ·  frames start empty: drop photographs on them afterwards";
    }

    objectName: "designsPopup"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: parent ? Math.min(1100, parent.width - 60) : 1100
    height: parent ? Math.min(720, parent.height - 60) : 720
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    onCategoryChanged: refresh()
    onQueryChanged: refresh()
    // The first card of all costs the most: its type is set up, its fonts
    // are found. One made and dropped with the gallery pays that before the
    // gallery first opens, not while it opens.
    Component.onCompleted: cardComponent.createObject(null, {
            design: {
                id: "",
                name: "",
                slides: 1,
                photos: 1,
                aspect: 0.8,
                items: []
            }
        }).destroy()

    Component {
        id: cardComponent

        Card {}
    }

    onAboutToShow: {
        chosen = "";
        refresh();
        grid.positionViewAtBeginning();
    }

    T.Overlay.modal: Rectangle {
        color: Theme.dim
    }

    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.saSurface
        border.width: 1
        border.color: Theme.saLineStrong

        // The same fill inside the round corners, drawn opaque: it spares
        // every frame blending the dimming layer and the round background over
        // the whole pop-up, which a software renderer feels.
        Rectangle {
            anchors.fill: parent
            anchors.margins: Theme.radiusLarge
            color: parent.color
        }
    }

    // One design, drawn away from this thread into one picture: frames
    // filled with sample photographs that always match the design's id and
    // the frame, words as bars, shapes, and a line between slides.
    component Thumb: DesignPreview {
        edgeColor: Theme.saLineStrong
    }

    component Card: Rectangle {
        id: card

        required property var design
        readonly property bool current: popup.chosen === design.id

        objectName: "designCard"
        width: popup.cardWidth(design)
        height: 180
        radius: Theme.radius
        color: current || hover.containsMouse ? Theme.saHover : "transparent"
        border.width: current ? 2 : 0
        border.color: Theme.selection

        Thumb {
            objectName: "designThumb"
            x: 8
            y: 8
            width: Math.min(card.width - 16, 132 * card.design.aspect)
            height: 132
            design: card.design
        }

        Text {
            objectName: "designName"
            x: 8
            y: 146
            width: card.width - 16
            text: card.design.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.text
            font.pixelSize: Theme.fontSmall
            font.weight: Font.DemiBold
        }

        Text {
            objectName: "designCounts"
            x: 8
            y: 162
            width: card.width - 16
            text: card.design.slides + (card.design.slides === 1 ? " slide" : " slides") + " · " + card.design.photos + (card.design.photos === 1 ? " photo" : " photos")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.textFaint
            font.pixelSize: Theme.fontSmall
        }

        MouseArea {
            id: hover

            anchors.fill: parent
            hoverEnabled: true
            onClicked: popup.chosen = card.design.id
            onDoubleClicked: {
                popup.chosen = card.design.id;
                popup.applyChosen();
            }
        }
    }

    readonly property real flowWidth: Math.max(0, grid.width - 12)

    function cardWidth(design): real {
        return Math.max(196, Math.min(flowWidth, 132 * design.aspect + 16));
    }

    // The cards wrapped into rows as a flow would place them, so that the grid
    // makes only the rows in view.
    readonly property var rows: {
        const list = [];
        let row = [];
        let x = 0;
        for (const design of shown) {
            const w = cardWidth(design);
            if (row.length > 0 && x + w > flowWidth) {
                list.push(row);
                row = [];
                x = 0;
            }
            row.push(design);
            x += w + 14;
        }
        if (row.length > 0)
            list.push(row);
        return list;
    }

    contentItem: RowLayout {
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: 190
            Layout.maximumWidth: 190
            Layout.fillHeight: true
            Layout.margins: 18
            spacing: 4

            Text {
                text: "Designs"
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: Theme.fontHeading
                font.weight: Font.DemiBold
            }

            Item {
                implicitHeight: 4
            }

            CTextField {
                id: search

                objectName: "designSearch"
                Layout.fillWidth: true
                iconName: "search"
                placeholderText: "Search designs"
                appliesAsTyped: true
                onTextEdited: popup.query = text
            }

            Item {
                implicitHeight: 6
            }

            Repeater {
                model: app.social.designCategories

                Rectangle {
                    id: row

                    required property var modelData
                    readonly property bool current: popup.category === modelData.value

                    objectName: "categoryRow"
                    Layout.fillWidth: true
                    implicitHeight: 28
                    radius: Theme.radius
                    color: current || rowHover.hovered ? Theme.saHover : "transparent"

                    Text {
                        objectName: "categoryLabel"
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.label
                        textFormat: Text.PlainText
                        color: row.current ? Theme.text : Theme.textMuted
                        font.pixelSize: Theme.fontBody
                        font.weight: row.current ? Font.DemiBold : Font.Normal
                    }

                    Text {
                        objectName: "categoryCount"
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.count
                        textFormat: Text.PlainText
                        color: Theme.textFaint
                        font.pixelSize: Theme.fontSmall
                    }

                    HoverHandler {
                        id: rowHover
                    }

                    TapHandler {
                        onTapped: popup.showCategory(row.modelData.value)
                    }
                }
            }

            Item {
                Layout.fillHeight: true
            }

            Text {
                Layout.fillWidth: true
                text: "Every design is original and works at any slide size. Words are placeholders: change them on the canvas."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textFaint
                font.pixelSize: Theme.fontSmall
            }
        }

        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: Theme.saLine
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 18
            spacing: 10

            Text {
                objectName: "designHeader"
                Layout.fillWidth: true
                text: popup.header()
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.textMuted
                font.pixelSize: Theme.fontSmall
            }

            ListView {
                id: grid

                objectName: "designFlow"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                spacing: 14
                // Rows beyond the view, made between frames ahead of a
                // scroll so that cards arrive drawn.
                cacheBuffer: 400
                // A row scrolled out serves the next one scrolled in.
                reuseItems: true
                // Empty rows, and the rows read from the pop-up: a list as a
                // model would be copied, previews and all, and every read of
                // a delegate's data would copy its part back. A count as the
                // model would make every row anew when a search changes it;
                // rows added and taken at the end keep the rows that stay.
                model: GridRows {
                    count: popup.rows.length
                }
                footer: Item {
                    height: 8
                }

                ScrollBar.vertical: ScrollBar {}

                delegate: Row {
                    id: cardRow

                    required property int index
                    readonly property var designs: popup.rows[index] ?? []

                    spacing: 14

                    // A card's place: the card itself is made between
                    // frames, so that opening, scrolling and searching show
                    // the rows at once and their cards a frame or two later.
                    Repeater {
                        model: cardRow.designs.length

                        Loader {
                            id: place

                            required property int index
                            readonly property var design: cardRow.designs[index]

                            objectName: "cardPlace"
                            width: popup.cardWidth(design)
                            height: 180
                            asynchronous: true
                            sourceComponent: Card {
                                design: place.design
                            }
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                Text {
                    id: warning

                    objectName: "designWarning"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: (app.social.current.slides ?? 0) > 0 && popup.chosen !== "" ? "Applying a design replaces what is on the canvas. Undo brings it back." : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.warning
                    font.pixelSize: Theme.fontSmall
                }

                Item {
                    Layout.fillWidth: true
                    visible: !warning.visible
                }

                CButton {
                    objectName: "cancelDesign"
                    text: "Cancel"
                    onClicked: popup.close()
                }

                CButton {
                    objectName: "applyDesign"
                    primary: true
                    text: "Use This Design"
                    enabled: popup.chosen !== ""
                    onClicked: popup.applyChosen()
                }
            }
        }
    }
}
