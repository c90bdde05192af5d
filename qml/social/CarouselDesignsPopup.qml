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
            return count + "  ·  the " + photoCount + " photographs on the canvas flow into the one you choose";
        if (selectedCount > 0)
            return count + "  ·  the " + selectedCount + " photographs selected in the strip fill it in order";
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
    // A card still being made would otherwise be finished after the gallery
    // is gone, into a store that is gone too; finishing it must not start
    // the next.
    Component.onDestruction: {
        waitingSlots = [];
        making?.forceCompletion();
    }
    onAboutToShow: {
        chosen = "";
        refresh();
        grid.positionViewAtBeginning();
    }

    T.Overlay.modal: Rectangle {
        color: Theme.dark ? "#99000000" : "#66000000"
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

    // One design drawn from plain rectangles, its photo frames filled with
    // sample photographs that always match the design's id and the frame.
    component Thumb: Rectangle {
        id: thumb

        property var design: ({})
        readonly property int slides: design.slides ?? 1
        // The elements read from the design: a list as a model would be
        // copied into the delegates, a burden on every card made.
        readonly property var items: design.items ?? []
        // Where in the design each kind's elements are: each kind is drawn
        // with only the items it needs, and z keeps the design's order.
        readonly property var places: {
            const kinds = {
                photo: [],
                text: [],
                shape: []
            };
            items.forEach((item, at) => (kinds[item.kind] ?? kinds.shape).push(at));
            return kinds;
        }

        color: design.background ?? "#ffffff"
        border.width: 1
        border.color: Theme.saLineStrong
        // Only an element reaching past the canvas needs the cut: a clip
        // draws the thumbnail in batches of its own.
        clip: items.some(item => item.x < -1e-6 || item.y < -1e-6 || item.x + item.w > 1 + 1e-6 || item.y + item.h > 1 + 1e-6)

        // Photo frames: grey until a sample photograph fills them.
        Repeater {
            model: thumb.places.photo

            Rectangle {
                id: frame

                required property int modelData
                readonly property var item: thumb.items[modelData]
                readonly property real corner: Math.min(width, height) * 0.5 * Math.min(1, item.radius * 14)

                objectName: "designItem"
                z: modelData
                x: item.x * thumb.width + 0.5
                y: item.y * thumb.height + 0.5
                width: Math.max(1, item.w * thumb.width - 1)
                height: Math.max(1, item.h * thumb.height - 1)
                radius: corner
                color: "#8c9299"

                Loader {
                    anchors.fill: parent
                    active: frame.width >= 3 && frame.height >= 3

                    sourceComponent: SamplePhoto {
                        objectName: "designSample"
                        // Only round corners need the cut: a square frame's
                        // picture is cropped to it already, and a clip of its
                        // own would draw each picture in a batch of its own.
                        clip: radius > 0.5
                        key: thumb.design.id
                        slot: frame.modelData
                        radius: frame.corner
                        surround: thumb.color
                    }
                }
            }
        }

        // Words: a bar across the middle of their box.
        Repeater {
            model: thumb.places.text

            Rectangle {
                required property int modelData
                readonly property var item: thumb.items[modelData]
                readonly property real boxWidth: Math.max(1, item.w * thumb.width)
                readonly property real boxHeight: Math.max(1, item.h * thumb.height)

                objectName: "designItem"
                z: modelData
                x: item.x * thumb.width + (boxWidth - width) / 2
                y: item.y * thumb.height + (boxHeight - height) / 2
                width: boxWidth * 0.74
                height: Math.max(1.5, Math.min(4, boxHeight * 0.34))
                radius: height / 2
                color: item.color
                opacity: 0.85
            }
        }

        Repeater {
            model: thumb.places.shape

            Rectangle {
                required property int modelData
                readonly property var item: thumb.items[modelData]

                objectName: "designItem"
                z: modelData
                x: item.x * thumb.width
                y: item.y * thumb.height
                width: Math.max(1, item.w * thumb.width)
                height: Math.max(1, item.h * thumb.height)
                color: item.color
            }
        }

        Repeater {
            model: Math.max(0, thumb.slides - 1)

            Rectangle {
                required property int index

                objectName: "slideEdge"
                z: thumb.items.length
                x: Math.floor((index + 1) * thumb.width / thumb.slides + 0.5)
                width: 1
                height: thumb.height
                color: "#66ff2d55"
            }
        }
    }

    component Card: Rectangle {
        id: card

        required property var design
        // When it was last put on show.
        property int shown: 0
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

    // Cards made so far by design id, kept while the gallery lives: a new
    // listing, a search or a scroll back shows them again instead of making
    // them anew. Beyond keptCards, the ones shown longest ago go: the script
    // collector's pauses grow with every card alive, about a third of a
    // millisecond each. A card off show waits in the hidden store.
    property var madeCards: ({})
    readonly property int keptCards: 16
    property int showings: 0
    // Card places waiting for a new card, top to bottom.
    property var waitingSlots: []
    // The card being made for the first waiting place, a piece at a time
    // between frames as the window allows; held here so that the script
    // collector leaves it alone until it is done.
    property var making: null

    function fillSlot(slot) {
        const design = slot.design;
        if (slot.card) {
            if (slot.card.design === design)
                return;
            if (slot.card.parent === slot)
                slot.card.parent = cardStore;
            slot.card = null;
        }
        dropSlot(slot);
        if (design.id === undefined)
            return;
        const card = madeCards[design.id];
        if (card && fits(card, design))
            showCard(card, slot);
        else {
            waitingSlots.push(slot);
            makeNext();
        }
    }

    // The controller hands out the same preview for a design until it
    // changes; only a caller that makes its maps anew needs them compared as
    // text, and only then, as every text made grows the script heap.
    function fits(card, design): bool {
        return card.design === design || JSON.stringify(card.design) === JSON.stringify(design);
    }

    function dropSlot(slot) {
        const at = waitingSlots.indexOf(slot);
        if (at >= 0)
            waitingSlots.splice(at, 1);
    }

    function showCard(card, slot) {
        card.parent = slot;
        card.shown = ++showings;
        slot.card = card;
    }

    function forgetCards() {
        const ids = Object.keys(madeCards);
        if (ids.length <= keptCards)
            return;
        const idle = ids.filter(id => !madeCards[id].parent || madeCards[id].parent === cardStore);
        idle.sort((a, b) => madeCards[a].shown - madeCards[b].shown);
        for (const id of idle.slice(0, ids.length - keptCards)) {
            madeCards[id].destroy();
            delete madeCards[id];
        }
    }

    function makeNext() {
        if (making !== null || waitingSlots.length === 0)
            return;
        const design = waitingSlots[0].design;
        const incubator = cardComponent.incubateObject(cardStore, {
            design: design
        }, Qt.Asynchronous);
        making = incubator;
        if (incubator.status === Component.Loading)
            incubator.onStatusChanged = () => cardMade(incubator);
        else
            cardMade(incubator);
    }

    function cardMade(incubator) {
        if (incubator.status === Component.Loading)
            return;
        making = null;
        const card = incubator.object;
        if (card) {
            const id = card.design.id;
            const old = madeCards[id];
            if (old && (!old.parent || old.parent === cardStore))
                old.destroy();
            madeCards[id] = card;
            for (const slot of waitingSlots.filter(slot => slot.design.id === id && fits(card, slot.design))) {
                dropSlot(slot);
                showCard(card, slot);
            }
            forgetCards();
        } else {
            // Cannot happen with a sound card; never wait on it forever.
            waitingSlots.shift();
        }
        makeNext();
    }

    Component {
        id: cardComponent

        Card {}
    }

    // Holds the cards while they are made; hidden, so the layout skips it.
    Item {
        id: cardStore

        visible: false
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
                font.pixelSize: 20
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
                // About two screens of rows beyond the view, made ahead of
                // a scroll so that cards arrive finished.
                cacheBuffer: 400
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

                    // A card's place, filled with the card made for the design
                    // before or, a few at a time between frames, a new one.
                    Repeater {
                        model: cardRow.designs.length

                        Item {
                            id: slot

                            required property int index
                            readonly property var design: cardRow.designs[index] ?? ({})
                            property Item card: null

                            objectName: "cardSlot"
                            width: popup.cardWidth(design)
                            height: 180
                            onDesignChanged: popup.fillSlot(slot)
                            Component.onCompleted: popup.fillSlot(slot)
                            Component.onDestruction: popup.dropSlot(slot)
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
