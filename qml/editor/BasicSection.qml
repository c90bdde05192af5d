import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The Basic section of the editor panel: treatment, automatic tone, the
// profile, white balance with its picker and presets, and the rows of white
// balance, tone and presence.
PanelSection {
    id: section

    required property PanelState panel

    objectName: "basicSection"
    title: "Basic"
    resetGroups: ["whiteBalance", "tone", "presence", "profile"]

    Item {
        width: parent.width
        height: 31

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            EdButton {
                readonly property string tip: "Set exposure, contrast, highlights, shadows, whites and blacks from the picture (Ctrl+U)"

                objectName: "autoToneButton"
                text: "Auto"
                enabled: section.panel.on
                ToolTip.visible: hovered
                ToolTip.delay: Theme.toolTipDelayIcon
                ToolTip.text: tip
                onClicked: app.editor.autoTone()
            }

            EdButton {
                readonly property bool grey: section.panel.v.blackWhite !== undefined && section.panel.v.blackWhite >= 0.5
                readonly property int value: grey ? 1 : 0

                objectName: "treatment"
                text: "B&W"
                on: grey
                enabled: section.panel.on
                ToolTip.visible: hovered
                ToolTip.delay: Theme.toolTipDelayIcon
                ToolTip.text: "Black and white, or colour (V)"
                onClicked: {
                    app.editor.setValue("blackWhite", grey ? 0 : 1);
                    app.editor.commit("Treatment");
                }
            }
        }
    }

    Item {
        width: parent.width
        height: 33

        Text {
            x: 4
            anchors.verticalCenter: parent.verticalCenter
            text: "Profile :"
            color: Theme.edText
            font.pixelSize: Theme.fontSmall
        }

        MenuChip {
            id: profileChip

            objectName: "profileChip"
            x: 54
            choice: {
                const id = app.editor.profile ?? "";
                return id === "" ? "Standard" : id[0].toUpperCase() + id.slice(1);
            }
            onClicked: profileMenu.popup(profileChip, 0, profileChip.height + 6)

            CMenu {
                id: profileMenu

                objectName: "profileMenu"
                minimumWidth: 180

                Repeater {
                    model: [{ id: "", label: "Standard" }, { id: "vivid", label: "Vivid" }, { id: "portrait", label: "Portrait" },
                        { id: "landscape", label: "Landscape" }, { id: "neutral", label: "Neutral" }, { id: "flat", label: "Flat" }]

                    CMenuItem {
                        required property var modelData

                        text: modelData.label
                        checkable: true
                        checked: (app.editor.profile ?? "") === modelData.id
                        onTriggered: app.editor.setProfile(modelData.id)
                    }
                }
            }
        }
    }

    Group {
    }

    Item {
        width: parent.width
        height: 22

        EdIconButton {
            objectName: "wbDropper"
            x: 4
            y: 2
            iconName: "dropper"
            on: section.panel.picking
            enabled: section.panel.on
            ToolTip.visible: hovered
            ToolTip.delay: Theme.toolTipDelayIcon
            ToolTip.text: "Click the picture on something that should be neutral grey (W)"
            onClicked: section.panel.toggleWhiteBalancePicker()
        }

        Text {
            x: 0.29 * parent.width
            anchors.verticalCenter: parent.verticalCenter
            text: "WB :"
            color: Theme.edText
            font.pixelSize: Theme.fontSmall
        }

        MenuChip {
            id: wbChip

            objectName: "wbChip"
            x: 0.885 * parent.width - width
            choice: (section.panel.v.temperature ?? 0) === 0 && (section.panel.v.tint ?? 0) === 0 ? "As Shot" : "Custom"
            onClicked: wbMenu.popup(wbChip, -120, wbChip.height + 6)

            CMenu {
                id: wbMenu

                // Read once, as the menu is built.
                readonly property var sources: app.editor.lightSources()

                objectName: "wbMenu"
                minimumWidth: 190

                CMenuItem {
                    text: "As Shot"
                    onTriggered: app.editor.setWhiteBalance("asShot")
                }

                CMenuItem {
                    text: "Auto"
                    onTriggered: app.editor.setWhiteBalance("auto")
                }

                CMenuSeparator {
                }

                Repeater {
                    model: wbMenu.sources

                    CMenuItem {
                        required property var modelData

                        text: modelData.label + "   " + modelData.kelvin + " K"
                        onTriggered: app.editor.setWhiteBalance(modelData.id)
                    }
                }
            }
        }
    }

    Basic {
        readonly property bool raw: app.editor.rawInfo?.isRaw === true

        panel: section.panel
        name: "temperature"
        title: raw ? "Temp (K)" : "Temp"
        trackColors: ["#3e6fcf", "#e0b43a"]
        // Tens of kelvin, halves upward.
        valueText: raw ? Math.floor((app.editor.kelvin ?? 0) / 10 + 0.5) * 10 + " K" : ""
    }

    Basic {
        panel: section.panel
        name: "tint"
        title: "Tint"
        trackColors: ["#4aa860", "#c050b0"]
    }

    Group {
        text: "Tone"
    }

    Basic {
        panel: section.panel
        name: "exposure"
        title: "Exposure"
        step: 0.05
        decimals: 2
    }

    Basic {
        panel: section.panel
        name: "contrast"
        title: "Contrast"
    }

    Basic {
        panel: section.panel
        name: "highlights"
        title: "Highlights"
    }

    Basic {
        panel: section.panel
        name: "shadows"
        title: "Shadows"
    }

    Basic {
        panel: section.panel
        name: "whites"
        title: "Whites"
    }

    Basic {
        panel: section.panel
        name: "blacks"
        title: "Blacks"
    }

    Group {
        text: "Presence"
    }

    Basic {
        panel: section.panel
        name: "texture"
        title: "Texture"
    }

    Basic {
        panel: section.panel
        name: "clarity"
        title: "Clarity"
    }

    Basic {
        panel: section.panel
        name: "dehaze"
        title: "Dehaze"
    }

    Basic {
        panel: section.panel
        name: "vibrance"
        title: "Vibrance"
    }

    Basic {
        panel: section.panel
        name: "saturation"
        title: "Saturation"
    }
}
