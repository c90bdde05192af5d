import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Brevolinta

// The album's page size, resolution, arrangement and print margins, with the
// print sizes and lab profiles as starting points. The numbers live only in
// the fields; the controllers check them and say why they refuse.
CentredPopup {
    id: dialog

    property string unit: "in"
    property bool spread: true
    // The standard size picked in the list; empty is Custom.
    property string sizeId
    // Why the last Apply was refused, as the controller said it; empty after
    // an opening or while nothing was refused.
    property string refusal
    property bool applying: false
    // Qt 6.4 gives a modal pop-up's wheel events to nothing outside it, the
    // list of a drop-down in it among them: while a list is open, the list
    // is the modal one and the dialog only dims the window.
    readonly property bool listOpen: sizeList.popup.visible || profileList.popup.visible || unitList.popup.visible

    // A field's number, the first comma read as a point; -1 when unreadable.
    function num(t): real {
        const value = Numbers.parse(String(t));
        return isNaN(value) ? -1 : value;
    }

    function mmOf(text): real {
        if (unit === "in")
            return num(text) * 25.4;
        if (unit === "cm")
            return num(text) * 10;
        if (unit === "px")
            return num(text) * 25.4 / Math.max(1, Math.round(num(dpiField.text)));
        return num(text);
    }

    function fillSize(landscape: bool) {
        const size = app.print.sizeIn(sizeId, unit, Math.round(num(dpiField.text)));
        if (size.width === undefined)
            return;
        widthField.text = Numbers.length(landscape ? size.height : size.width, unit);
        heightField.text = Numbers.length(landscape ? size.width : size.height, unit);
    }

    // A standard size comes in its own unit (pixels stay pixels) and its own
    // orientation, so "Landscape 30 × 20 cm" gives 30 × 20 cm.
    function pickSize(id) {
        sizeId = id;
        const size = app.print.sizes.find(entry => entry.value === id);
        if (size && size.unit && unit !== "px")
            unit = size.unit;
        fillSize(size !== undefined && size.landscape === true);
    }

    // The standard size of a page, one in its own orientation first, then one
    // turned; empty for none.
    function sizeMatching(widthMm: real, heightMm: real): string {
        const near = (a, b) => Math.abs(a - b) < 0.05;
        const fits = (entry, turned) => {
            const across = entry.landscape === true !== turned ? entry.heightMm : entry.widthMm;
            const down = entry.landscape === true !== turned ? entry.widthMm : entry.heightMm;
            return near(across, widthMm) && near(down, heightMm);
        };
        const sizes = app.print.sizes;
        const size = sizes.find(entry => fits(entry, false)) || sizes.find(entry => fits(entry, true));
        return size ? size.value : "";
    }

    function pickProfile(id) {
        for (const profile of app.print.profiles) {
            if (profile.id !== id)
                continue;
            dpiField.text = String(profile.dpi);
            bleedField.text = String(profile.bleed);
            safeField.text = String(profile.safe);
            gutterField.text = String(profile.gutter);
            app.print.profileId = profile.id;
            return;
        }
    }

    function saveProfile() {
        const dpi = Math.round(num(dpiField.text));
        if (app.print.saveProfile(keepName.text, dpi, num(bleedField.text), num(safeField.text), num(gutterField.text), Math.round(dpi * 0.8), Math.round(dpi * 0.5)) !== "")
            keepName.text = "";
    }

    function saveSize() {
        if (app.print.saveSize(keepName.text, mmOf(widthField.text), mmOf(heightField.text)) !== "")
            keepName.text = "";
    }

    function apply() {
        refusal = "";
        applying = true;
        const applied = app.album.setSpec(num(widthField.text), num(heightField.text), unit, Math.round(num(dpiField.text)), spread, num(bleedField.text), num(safeField.text), num(gutterField.text));
        applying = false;
        if (applied)
            close();
    }

    holdsBottom: true
    width: 520
    padding: 24
    modal: !listOpen
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    onAboutToShow: {
        const format = app.album.spec;
        refusal = "";
        unit = format.unit;
        spread = format.spread;
        dpiField.text = String(format.dpi);
        sizeId = sizeMatching(mmOf(String(format.width)), mmOf(String(format.height)));
        widthField.text = Numbers.length(format.width, unit);
        heightField.text = Numbers.length(format.height, unit);
        bleedField.text = String(format.bleed);
        safeField.text = String(format.safe);
        gutterField.text = String(format.gutter);
    }

    // Each change of the print library, a new current profile among them,
    // shows "Keep the numbers below" again: a list of equal entries is not a
    // new model to the combo box, so it is told.
    Connections {
        target: app.print

        function onLibraryChanged() {
            profileList.currentIndex = 0;
        }
    }

    // The controller says why it refuses a format; the dialog stays open and
    // shows it beside the numbers.
    Connections {
        target: app.album

        function onNotify(message, isError) {
            if (dialog.applying && isError)
                dialog.refusal = message;
        }
    }

    T.Overlay.modal: Rectangle {
        color: Theme.dim
    }

    T.Overlay.modeless: Rectangle {
        color: Theme.dim
    }

    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.saSurface
        border.width: 1
        border.color: Theme.saLineStrong
    }

    component Caption: Text {
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: Theme.fontSmall
    }

    component NumberText: CTextField {
        horizontalAlignment: TextInput.AlignRight
    }

    // A print margin's caption over its field.
    component MarginField: ColumnLayout {
        property alias caption: label.text
        property alias text: field.text

        spacing: 5

        Caption {
            id: label
        }

        NumberText {
            id: field

            Layout.preferredWidth: 80
        }
    }

    contentItem: ColumnLayout {
        spacing: 14

        Text {
            text: "Album Size"
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontHeading
            font.weight: Font.DemiBold
            color: Theme.text
        }

        Caption {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "Changing the page size keeps every layer in its relative place; photographs re-fit their frames. This can be undone."
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 5

            Caption {
                text: "Standard size (nominal; labs differ, so check yours)"
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                CComboBox {
                    id: sizeList

                    objectName: "sizeList"
                    Layout.fillWidth: true
                    popup.modal: true
                    popup.dim: false
                    model: [{ label: "Custom", value: "" }].concat(app.print.sizes)
                    selectedValue: dialog.sizeId
                    onActivated: index => dialog.pickSize(valueAt(index))
                }

                CButton {
                    objectName: "rotateButton"
                    text: "Rotate"
                    tip: "Swap width and height"
                    enabled: dialog.sizeId === ""
                    onClicked: {
                        const width = widthField.text;
                        widthField.text = heightField.text;
                        heightField.text = width;
                    }
                }

                CButton {
                    objectName: "landscapeButton"
                    text: "Landscape"
                    tip: "Put the long side across"
                    enabled: dialog.sizeId !== ""
                    onClicked: dialog.fillSize(true)
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 5

            Caption {
                text: "Lab profile (resolution, bleed, safe area, gutter)"
            }

            CComboBox {
                id: profileList

                objectName: "profileList"
                Layout.fillWidth: true
                popup.modal: true
                popup.dim: false
                model: [{ label: "Keep the numbers below", value: "" }].concat(app.print.profiles)
                selectedValue: ""
                onActivated: index => dialog.pickProfile(valueAt(index))
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 5

            Caption {
                text: "Page size"
            }

            RowLayout {
                spacing: 8

                NumberText {
                    id: widthField

                    objectName: "widthField"
                    Layout.preferredWidth: 90
                }

                Text {
                    text: "\u00d7"
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontBody
                    color: Theme.textMuted
                }

                NumberText {
                    id: heightField

                    objectName: "heightField"
                    Layout.preferredWidth: 90
                }

                CComboBox {
                    id: unitList

                    objectName: "unitList"
                    Layout.preferredWidth: 120
                    popup.modal: true
                    popup.dim: false
                    model: [{ label: "inches", value: "in" }, { label: "centimetres", value: "cm" }, { label: "millimetres", value: "mm" }, { label: "pixels", value: "px" }]
                    selectedValue: dialog.unit
                    onActivated: index => dialog.unit = valueAt(index)
                }
            }
        }

        RowLayout {
            spacing: 24

            ColumnLayout {
                spacing: 5

                Caption {
                    text: "Resolution (dpi)"
                }

                NumberText {
                    id: dpiField

                    objectName: "dpiField"
                    Layout.preferredWidth: 90
                }
            }

            ColumnLayout {
                spacing: 5

                Caption {
                    text: "How the pages are shown"
                }

                CSegmented {
                    objectName: "arrangement"
                    options: [{ label: "Open book (2 pages)", value: true }, { label: "One page", value: false }]
                    value: dialog.spread
                    onChosen: value => dialog.spread = value
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.saLine
        }

        RowLayout {
            spacing: 18

            MarginField {
                id: bleedField

                objectName: "bleedField"
                caption: "Bleed (mm)"
            }

            MarginField {
                id: safeField

                objectName: "safeField"
                caption: "Safe area (mm)"
            }

            MarginField {
                id: gutterField

                objectName: "gutterField"
                caption: "Gutter (mm)"
            }
        }

        Caption {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            color: Theme.textFaint
            text: "Bleed is printed beyond the trim edge. Keep faces and text inside the safe area and out of the gutter. Ask your print lab for its values."
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            CTextField {
                id: keepName

                objectName: "keepName"
                Layout.fillWidth: true
                placeholderText: "Name to keep these numbers under"
            }

            CButton {
                objectName: "saveSizeButton"
                text: "Save Size"
                tip: "Add this page size to the standard sizes"
                enabled: keepName.text.trim() !== ""
                onClicked: dialog.saveSize()
            }

            CButton {
                objectName: "saveProfileButton"
                text: "Save Profile"
                tip: "Keep resolution, bleed, safe area and gutter as a lab profile"
                enabled: keepName.text.trim() !== ""
                onClicked: dialog.saveProfile()
            }
        }

        Text {
            objectName: "refusalText"
            Layout.fillWidth: true
            visible: dialog.refusal !== ""
            text: dialog.refusal
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.danger
            font.pixelSize: Theme.fontSmall
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 8

            Item {
                Layout.fillWidth: true
            }

            CButton {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: dialog.close()
            }

            CButton {
                objectName: "applyButton"
                text: "Apply"
                primary: true
                onClicked: dialog.apply()
            }
        }
    }
}
