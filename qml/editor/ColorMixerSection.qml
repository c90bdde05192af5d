import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The Color Mixer section: hue, saturation or luminance of eight colour
// bands, and its targeted adjustment.
PanelSection {
    id: section

    required property PanelState panel

    objectName: "colorMixerSection"
    title: "Color Mixer"
    open: false
    resetGroups: ["colorMixer"]

    // A black-and-white photograph mixes luminance only.
    EdTabs {
        id: mixerTabs

        readonly property bool grey: (section.panel.v.blackWhite ?? 0) >= 0.5

        function show(next) {
            value = next;
            if (section.panel.tat !== "" && section.panel.tat !== "curve")
                section.panel.tat = next;
        }

        value: "saturation"
        options: grey ? [{ label: "Black & White mix", value: "luminance" }] : [{ label: "Hue", value: "hue" }, { label: "Saturation", value: "saturation" }, { label: "Luminance", value: "luminance" }]
        onChosen: next => show(next)
        onGreyChanged: if (grey) show("luminance")
        Component.onCompleted: if (grey) value = "luminance"
    }

    Row {
        spacing: 6

        EdButton {
            objectName: "mixerTarget"
            text: "Target"
            on: section.panel.tat !== "" && section.panel.tat !== "curve"
            enabled: section.panel.on
            ToolTip.visible: hovered
            ToolTip.delay: Theme.toolTipDelayIcon
            ToolTip.text: "Drag up or down on a colour in the picture to change that colour's hue, saturation or luminance"
            onClicked: section.panel.toggleTat(mixerTabs.value)
        }
    }

    MixerRows {
        current: mixerTabs.value
        bands: app.editor.mixer ?? []
        on: section.panel.on
    }
}
