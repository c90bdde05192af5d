import QtQuick
import Brevolinta

// The upper half of the inspector with nothing selected: the album's facts, the
// background of the spread or canvas in view, the statistics and the look with
// which layouts are laid out from now on. It reads the controllers and its
// inspector, and stores nothing.
Column {
    id: root

    // The panel: `social`, `mode` and `sizeRequested()`.
    required property Item inspector
    readonly property bool social: inspector.social
    readonly property var spec: app.album.spec || ({})
    readonly property var stats: app.album.stats || ({})

    function plural(count, one: string, many: string): string {
        return count + (count === 1 ? one : many);
    }

    function heading(): string {
        if (root.inspector.mode === "carousel")
            return "CANVAS · " + root.plural((app.social.current || {}).slides || 0, " SLIDE", " SLIDES");
        if (root.social)
            return "CANVAS";
        return "SPREAD " + (app.album.currentSpread + 1) + " OF " + app.album.spreadCount;
    }

    function statsText(): string {
        const s = root.stats;
        return root.plural(s.spreads || 0, " spread", " spreads") + " (" + (s.pages || 0) + " pages), "
            + (s.uniqueLayouts || 0) + " unique " + ((s.uniqueLayouts || 0) === 1 ? "layout" : "layouts") + ".\n"
            + (s.photos || 0) + " photographs: " + (s.horizontal || 0) + " horizontal, " + (s.vertical || 0)
            + " vertical, " + (s.square || 0) + " square. " + (s.used || 0) + " used.";
    }

    // Every look control sends all four values, the others as they are now.
    function setLook(gap, border, color, filter) {
        app.album.setLook(gap, border, color, filter);
    }

    spacing: 10

    Row {
        objectName: "albumTitleRow"
        width: root.width
        visible: !root.social && app.album.hasAlbum

        Text {
            width: parent.width * 0.6
            text: "Album"
            color: Theme.text
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }

        Text {
            objectName: "albumPageSize"
            width: parent.width * 0.4
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignRight
            text: app.album.hasAlbum ? Numbers.length(root.spec.width, root.spec.unit) + " × " + Numbers.length(root.spec.height, root.spec.unit) + " " + root.spec.unit : ""
            textFormat: Text.PlainText
            elide: Text.ElideLeft
            color: Theme.textMuted
            font.pixelSize: Theme.fontBody
        }
    }

    InspectorBand {
        text: "Album Info"
        visible: !root.social
    }

    Column {
        objectName: "albumFacts"
        width: root.width
        spacing: 5
        visible: !root.social && app.album.hasAlbum

        Repeater {
            model: [
                { label: "Pages across a spread", value: root.spec.spread ? "2 (double page)" : "1 (single page)" },
                { label: "Spread width", value: ((root.spec.canvasWidthMm || 0) / 10).toFixed(1) + " cm" },
                { label: "Spread height", value: ((root.spec.canvasHeightMm || 0) / 10).toFixed(1) + " cm" },
                { label: "Resolution", value: root.spec.dpi + " dpi" },
                { label: "Bleed", value: root.spec.bleed + " mm" },
                { label: "Safe area", value: root.spec.safe + " mm" },
                { label: "Gutter", value: root.spec.gutter + " mm" }
            ]

            InspectorInfoRow {
                required property var modelData

                objectName: "fact_" + modelData.label
                label: modelData.label
                value: modelData.value
            }
        }
    }

    InspectorHeading {
        objectName: "documentHeading"
        text: root.heading()
    }

    Text {
        text: "Background"
        color: Theme.textMuted
        font.pixelSize: Theme.fontSmall
    }

    CColorField {
        objectName: "backgroundField"
        width: root.width
        value: app.album.background
        onChosen: color => app.album.setBackground(color, false)
    }

    InspectorTool {
        objectName: "backgroundEverywhere"
        text: "Use on every spread"
        onClicked: app.album.setBackground(app.album.background, true)
    }

    Rectangle {
        width: root.width
        height: 1
        color: Theme.saLine
    }

    InspectorHeading {
        text: "ALBUM"
        visible: !root.social
    }

    InspectorTool {
        objectName: "albumSizeButton"
        text: "Album Size…"
        visible: !root.social
        onClicked: root.inspector.sizeRequested()
    }

    Text {
        objectName: "albumStats"
        width: root.width
        visible: !root.social
        text: root.statsText()
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: Theme.textMuted
        font.pixelSize: Theme.fontSmall
    }

    Rectangle {
        width: root.width
        height: 1
        color: Theme.saLine
        visible: !root.social
    }

    InspectorHeading {
        text: "LAYOUT LOOK"
        visible: !root.social
    }

    Column {
        id: look

        objectName: "layoutLook"
        width: root.width
        spacing: 8
        visible: !root.social

        Text {
            text: "Layouts offered"
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
        }

        CSegmented {
            objectName: "lookFilter"
            options: [
                { label: "All", value: "all" },
                { label: "No squares", value: "no-square" },
                { label: "3:2 only", value: "ratio-3-2" }
            ]
            value: root.spec.layoutFilter
            onChosen: v => root.setLook(root.spec.gap, root.spec.border, root.spec.borderColor, v)
        }

        Text {
            text: "Gap between photographs"
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
        }

        Row {
            spacing: 8

            CSegmented {
                objectName: "lookGapMode"
                options: [
                    { label: "Layout's own", value: false },
                    { label: "Same", value: true }
                ]
                value: root.spec.gap >= 0
                // "Same" starts again from 2 mm, also when it was chosen already.
                onChosen: v => root.setLook(v ? 2 : -1, root.spec.border, root.spec.borderColor, root.spec.layoutFilter)
            }

            CNumberField {
                objectName: "lookGap"
                visible: root.spec.gap >= 0
                suffix: "mm"
                minimum: 0
                maximum: 100
                decimals: 1
                fieldWidth: 54
                value: Math.max(0, root.spec.gap || 0)
                onEdited: v => root.setLook(v, root.spec.border, root.spec.borderColor, root.spec.layoutFilter)
            }
        }

        CNumberField {
            objectName: "lookBorder"
            label: "Border"
            suffix: "mm"
            minimum: 0
            maximum: 50
            decimals: 1
            value: root.spec.border || 0
            onEdited: v => root.setLook(root.spec.gap, v, root.spec.borderColor, root.spec.layoutFilter)
        }

        CColorField {
            objectName: "lookBorderColor"
            width: look.width
            visible: root.spec.border > 0
            value: root.spec.borderColor || "#ffffff"
            onChosen: c => root.setLook(root.spec.gap, root.spec.border, c, root.spec.layoutFilter)
        }

        Text {
            width: look.width
            text: "Applies to layouts chosen from now on; a spread you have already laid out keeps its look until you pick its layout again."
            wrapMode: Text.WordWrap
            color: Theme.textFaint
            font.pixelSize: Theme.fontSmall
        }
    }
}
