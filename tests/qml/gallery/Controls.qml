import QtQuick
import Brevolinta

// The window's bars and the value controls on one sheet, for screenshots.
Rectangle {
    id: root

    property bool darkMode: true

    width: 1280
    height: 900
    color: Theme.window

    Binding {
        target: Theme
        property: "dark"
        value: root.darkMode
    }

    Timer {
        running: true
        interval: 100
        onTriggered: {
            toast.show("Edits copied from IMG_2041.CR3. Select photographs and choose Paste Edits.");
            errorToast.show("Save failed: The disk “Archive” is full and the project file could not be written. Free some space, then save again.", true);
        }
    }

    Column {
        width: parent.width

        GalleryBar {
            width: parent.width
            saveState: "dirty"
            canUndo: true
        }

        NoticeBar {
            width: parent.width
            text: "Brevolinta 0.3.0 is available: Faster imports, a new print dialog and better RAW colour for recent cameras."

            CButton {
                text: "What's New"
            }

            CButton {
                text: "Download"
                primary: true
            }

            CButton {
                text: "Later"
            }
        }

        GalleryBar {
            width: parent.width
            hasProject: false
        }

        GalleryBar {
            width: parent.width
            projectName: "P"
            saveState: "error"
            saveError: "The disk “Archive” is full and the project file could not be written to it."
        }

        NoticeBar {
            width: parent.width
            warning: true
            text: "A short warning."

            CButton {
                text: "Dismiss"
            }
        }
    }

    Row {
        x: Theme.pad
        y: 290
        spacing: 40

        Column {
            width: 300
            spacing: 14

            CSlider {
                width: parent.width
                label: "Opacity"
                from: 0
                to: 100
                value: 80
                defaultValue: 100
                suffix: " %"
                signed: false
            }

            CSlider {
                width: parent.width
                label: "Zoom"
                from: -100
                to: 100
                value: -35
            }

            CSlider {
                width: parent.width
                label: "Temperature"
                from: 2000
                to: 50000
                value: 5500
                defaultValue: 5500
                valueText: "5500 K"
                trackColors: ["#4c8cd8", "#dfb83a"]
            }

            CSlider {
                width: parent.width
                label: "Border"
                from: 0
                to: 20
                step: 0.5
                decimals: 1
                value: 2.5
                suffix: " mm"
            }

            CNumberField {
                label: "Gap between photographs"
                value: 4.5
                suffix: "mm"
            }

            CNumberField {
                label: "Rotation"
                value: -12
                decimals: 0
                suffix: "°"
                fieldWidth: 52
            }

            CNumberField {
                value: 300
                decimals: 0
            }
        }

        Rectangle {
            width: 360
            height: 250
            color: Theme.edPanel

            Column {
                x: 0
                y: 10
                width: parent.width

                CSlider {
                    width: parent.width
                    editorRow: true
                    label: "Exposure"
                    from: -5
                    to: 5
                    step: 0.01
                    decimals: 2
                    value: 0.35
                    accent: Theme.edAccent
                }

                CSlider {
                    width: parent.width
                    editorRow: true
                    label: "Contrast"
                    value: -20
                    accent: Theme.edAccent
                    rowLabelColor: Theme.edAccent
                }

                CSlider {
                    width: parent.width
                    editorRow: true
                    label: "Highlights"
                    value: 0
                    accent: Theme.edAccent
                }

                CSlider {
                    width: parent.width
                    editorRow: true
                    label: "Shadows"
                    value: -0.3
                    accent: Theme.edAccent
                }

                CSlider {
                    width: parent.width
                    editorRow: true
                    label: "Temp"
                    value: 18
                    trackColors: ["#4c8cd8", "#dfb83a"]
                    accent: Theme.edAccent
                }

                CSlider {
                    width: parent.width
                    editorRow: true
                    label: "Tint"
                    value: -6
                    trackColors: ["#5aad6a", "#9a6dcf"]
                    accent: Theme.edAccent
                }

                CSlider {
                    width: parent.width
                    editorRow: true
                    label: "Scale"
                    from: 100
                    to: 150
                    value: 112
                    defaultValue: 100
                    signed: false
                    suffix: " %"
                    accent: Theme.edAccent
                }

                Row {
                    x: 0.29 * parent.width
                    topPadding: 10
                    spacing: 12

                    RatingStars {
                        value: 3
                        size: 15
                        onColor: Theme.edAccent
                        offColor: Theme.edText
                    }
                }
            }
        }

        Column {
            width: 320
            spacing: 16

            CColorField {
                width: parent.width
                value: "#C8A46C"
            }

            CColorField {
                width: 160
                value: "#123456"
            }

            Row {
                spacing: 16

                RatingStars {
                    value: 3
                    size: 10
                    interactive: false
                    offColor: "transparent"
                }

                RatingStars {
                    value: 3
                    size: 14
                }

                RatingStars {
                    value: 5
                    size: 18
                }
            }

            Row {
                spacing: 16

                LabelDots {
                    value: "green"
                }

                LabelDots {
                    value: ""
                    size: 12
                }
            }
        }
    }

    Toast {
        id: toast

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
    }

    Toast {
        id: errorToast

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: toast.top
        anchors.bottomMargin: 24
    }
}
