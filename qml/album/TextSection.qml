import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// A selected text layer: its words, typed straight onto the spread, and how
// they are set. The box writes every keystroke and records the edit as one
// step when it lets go of the keyboard.
Column {
    id: root

    // The panel: `kind`, `l`, `set(name, value, label)` and `textBox`.
    required property Item inspector
    readonly property var l: inspector.kind === "text" ? inspector.l : ({})
    // The families the system offers, read once.
    property var families: Qt.fontFamilies()
    readonly property var fonts: root.fontEntries(root.families)

    // "System font" first, then the families as given, without hidden ones.
    function fontEntries(list): var {
        const entries = [{ label: "System font", value: "" }];
        for (const name of list) {
            if (!name.startsWith("."))
                entries.push({ label: name, value: name });
        }
        return entries;
    }

    Component.onCompleted: inspector.textBox = textBox

    Column {
        objectName: "textSection"
        width: root.width
        spacing: 8
        visible: root.inspector.kind === "text"

        Rectangle {
            width: root.width
            height: 1
            color: Theme.saLine
        }

        InspectorHeading {
            text: "TEXT"
        }

        Rectangle {
            width: root.width
            height: 84
            radius: Theme.radius
            color: Theme.saRaised
            border.width: 1
            border.color: textBox.activeFocus ? Theme.accent : Theme.saLine

            ScrollView {
                anchors.fill: parent
                anchors.margins: 2

                TextArea {
                    id: textBox

                    // Whether this edit has written anything yet, and whether
                    // `app.inputs` holds the box: it writes as it goes, so a
                    // save stores what it holds; a change of the text's
                    // spread, slide or layer ends the edit.
                    property bool typed: false
                    property bool holding: false
                    readonly property QtObject inputs: typeof app !== "undefined" && app && app.inputs ? app.inputs : null

                    function handIn() {
                        holding = false;
                    }

                    function leave() {
                        holding = false;
                        focus = false;
                    }

                    objectName: "textBox"
                    text: root.l.text !== undefined ? root.l.text : ""
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.fontBody
                    selectionColor: Theme.accent
                    selectedTextColor: Theme.onAccent
                    background: null
                    onTextChanged: {
                        if (activeFocus && text !== root.l.text) {
                            if (!holding && inputs) {
                                holding = true;
                                inputs.hold(textBox);
                            }
                            typed = true;
                            app.album.setLayerValue("text", text);
                        }
                    }
                    onActiveFocusChanged: {
                        if (!activeFocus && holding) {
                            holding = false;
                            inputs.release(textBox);
                        }
                        if (!activeFocus && typed) {
                            typed = false;
                            app.album.commit("Edit Text");
                        }
                    }
                }
            }
        }

        CComboBox {
            objectName: "fontList"
            width: root.width
            model: root.fonts
            // An uninstalled family shows the first entry and stays stored.
            selectedValue: root.l.fontFamily !== undefined ? root.l.fontFamily : ""
            onActivated: index => root.inspector.set("fontFamily", valueAt(index), "Font")
        }

        Row {
            spacing: 10

            CNumberField {
                objectName: "fontSizeField"
                label: "Size"
                suffix: "pt"
                minimum: 1
                maximum: 2000
                value: root.l.fontSize !== undefined ? root.l.fontSize : 18
                onEdited: v => root.inspector.set("fontSize", v, "Text Size")
            }

            InspectorTool {
                objectName: "boldButton"
                text: "B"
                font.bold: true
                primary: root.l.bold === true
                onClicked: root.inspector.set("bold", !(root.l.bold === true), "Bold")
            }

            InspectorTool {
                objectName: "italicButton"
                text: "I"
                font.italic: true
                primary: root.l.italic === true
                onClicked: root.inspector.set("italic", !(root.l.italic === true), "Italic")
            }
        }

        CSegmented {
            objectName: "alignChoice"
            options: [{ label: "Left", value: "left" }, { label: "Centre", value: "center" }, { label: "Right", value: "right" }]
            value: root.l.align !== undefined ? root.l.align : "left"
            onChosen: v => root.inspector.set("align", v, "Text Alignment")
        }

        Text {
            text: "Colour"
            color: Theme.textMuted
            font.pixelSize: Theme.fontSmall
        }

        CColorField {
            objectName: "textColor"
            width: root.width
            value: root.l.color !== undefined ? root.l.color : "#222222"
            onChosen: c => root.inspector.set("color", c, "Text Colour")
        }
    }
}
