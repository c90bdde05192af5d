import QtQuick
import Brevolinta

// The colour mixer's eight band rows. They are made once and read their
// band by index, so a list published anew mid-drag keeps the dragged row.
Column {
    id: rows

    // "hue", "saturation" or "luminance".
    property string current: "saturation"
    property var bands: []
    property bool on: false
    readonly property var swatches: ["#d8574f", "#e08a3c", "#dfb83a", "#5aad6a", "#49b3b3", "#4c8cd8", "#9a6dcf", "#cf6db4"]

    function trackOf(index) {
        const swatch = swatches[index];
        if (current === "hue")
            return [swatches[(index + 7) % 8], swatches[(index + 1) % 8]];
        if (current === "luminance")
            return [Qt.darker(swatch, 2.6), Qt.lighter(swatch, 1.7)];
        return ["#808080", swatch];
    }

    width: parent ? parent.width : 0
    spacing: 4

    Repeater {
        model: 8

        CSlider {
            id: bandRow

            required property int index
            readonly property var band: rows.bands[index] ?? null

            objectName: "mixerRow_" + index
            width: rows.width
            editorRow: true
            label: band ? band.name.charAt(0).toUpperCase() + band.name.slice(1) : ""
            value: band ? band[rows.current] ?? 0 : 0
            enabled: rows.on
            accent: rows.swatches[index]
            trackColors: rows.trackOf(index)
            onMoved: next => app.editor.setMixerValue(bandRow.index, rows.current, next)
            onCommitted: app.editor.commit("Colour Mixer")
        }
    }
}
