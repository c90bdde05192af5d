import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Brevolinta

// Creates a project in two steps: name, folder and page size, then how the
// layouts look. The three number fields hold the size; every preset writes
// into them and everything submitted is read back from them.
Popup {
    id: dialog

    property int step: 1
    property string filterValue: "all"
    property real borderValue: 0
    property string borderColorValue: "#ffffff"
    property bool gapCustom: false
    property real gapValue: 2
    property string backgroundValue: "#ffffff"
    property string folder
    property string folderIssue
    property string unit: "in"
    property bool spread: true
    readonly property real widthValue: parseNumber(widthField.text)
    readonly property real heightValue: parseNumber(heightField.text)
    // Kept within int range: a long pasted number must not wrap into a valid one.
    readonly property int dpiValue: Math.max(-1, Math.min(100000, Math.floor(parseNumber(dpiField.text) + 0.5)))
    readonly property bool nameGiven: nameField.text.trim() !== ""
    readonly property bool dpiInRange: dpiValue >= 30 && dpiValue <= 2400
    readonly property bool valid: nameGiven && widthValue > 0 && heightValue > 0 && dpiInRange
    property string choice: "album-10x10"
    property string dpiChoice: "300"
    property bool landscape: false
    property bool fromScreen: false
    property bool lastWide: false
    readonly property var entries: buildEntries()
    readonly property var chosen: {
        if (choice === "custom")
            return null;
        for (const entry of entries) {
            if (entry.id === choice)
                return entry;
        }
        return null;
    }

    signal chooseFolderRequested
    signal created

    function parseNumber(text) {
        const value = Numbers.parse(String(text).trim());
        return isNaN(value) ? 0 : value;
    }

    function mmPer(u) {
        if (u === "mm")
            return 1;
        if (u === "cm")
            return 10;
        if (u === "px")
            return 25.4 / Math.max(1, dpiValue);
        return 25.4;
    }

    function format(v, u) {
        return String(u === "px" ? Math.round(v) : Math.round(v * 1000) / 1000);
    }

    function setUnit(next) {
        if (next === unit)
            return;
        const factor = mmPer(unit) / mmPer(next);
        const width = format(widthValue * factor, next);
        const height = format(heightValue * factor, next);
        widthField.text = width;
        heightField.text = height;
        unit = next;
    }

    function trim(v) {
        return String(Math.round(v * 100) / 100);
    }

    function inches(mm) {
        return mm / 25.4;
    }

    function cm(mm) {
        return String(Math.round(mm) / 10);
    }

    function buildEntries() {
        const sizes = (app.print && app.print.sizes) || [];
        const ofGroup = group => sizes.filter(size => size.group === group);
        const list = [];
        for (const size of ofGroup("Photo (R sizes)")) {
            const w = inches(size.widthMm), h = inches(size.heightMm);
            list.push({ id: size.id, group: "Photo prints (R sizes)", name: size.label.split("  ")[0],
                        detail: trim(w) + " × " + trim(h) + " in · " + cm(size.widthMm) + " × " + cm(size.heightMm) + " cm",
                        w: w, h: h, u: "in", dpi: 300, screen: false, wide: false });
        }
        for (const social of [["ig-square", "Post, square 1:1", 1080, 1080], ["ig-portrait", "Post, portrait 4:5", 1080, 1350],
                              ["ig-landscape", "Post, landscape 1.91:1", 1080, 566], ["ig-story", "Story and Reel 9:16", 1080, 1920]]) {
            list.push({ id: social[0], group: "Instagram (pixels)", name: social[1], detail: social[2] + " × " + social[3] + " px",
                        w: social[2], h: social[3], u: "px", dpi: 72, screen: true, wide: social[0] === "ig-landscape" });
        }
        for (const size of ofGroup("Album")) {
            const label = size.label;
            const inInches = label.indexOf(" in") >= 0;
            const per = inInches ? 25.4 : 10;
            list.push({ id: size.id, group: "Album pages", name: label.replace(/^(Square|Portrait|Landscape) /, ""),
                        detail: label.startsWith("Square") ? "square" : label.startsWith("Landscape") ? "landscape" : "portrait",
                        w: size.widthMm / per, h: size.heightMm / per, u: inInches ? "in" : "cm", dpi: 300, screen: false,
                        wide: label.startsWith("Landscape") });
        }
        for (const size of ofGroup("ISO A series")) {
            list.push({ id: size.id, group: "Paper (A series)", name: size.label.split("  ")[0],
                        detail: String(size.widthMm) + " × " + String(size.heightMm) + " mm",
                        w: size.widthMm, h: size.heightMm, u: "mm", dpi: 300, screen: false, wide: false });
        }
        for (const size of ofGroup("My sizes")) {
            list.push({ id: size.id, group: "My sizes", name: size.label,
                        detail: trim(size.widthMm) + " × " + trim(size.heightMm) + " mm",
                        w: size.widthMm, h: size.heightMm, u: "mm", dpi: 300, screen: false, wide: false });
        }
        return list;
    }

    function showChosen() {
        for (let i = 0; i < rows.count; ++i) {
            if (rows.get(i).id === choice) {
                sizeList.positionViewAtIndex(i, ListView.Center);
                return;
            }
        }
    }

    function pickSize(id, keepOrientation) {
        choice = id;
        const entry = chosen;
        if (!entry)
            return;
        if (!keepOrientation) {
            if (entry.wide)
                landscape = true;
            else if (lastWide)
                landscape = false;
            lastWide = entry.wide;
        }
        const small = Math.min(entry.w, entry.h), large = Math.max(entry.w, entry.h);
        applyPreset(trim(landscape ? large : small), trim(landscape ? small : large), entry.u);
        if (entry.screen) {
            pickDpi("custom");
            dpiField.text = String(entry.dpi);
            spread = false;
            fromScreen = true;
        } else if (fromScreen) {
            pickDpi("300");
            spread = true;
            fromScreen = false;
        }
    }

    function pickDpi(id) {
        dpiChoice = id;
        if (id !== "custom")
            dpiField.text = id;
    }

    function applyPreset(w, h, u) {
        unit = u;
        widthField.text = w;
        heightField.text = h;
    }

    function submit() {
        if (!valid)
            return;
        const made = app.newProject(nameField.text, folder, widthValue, heightValue, unit, dpiValue, spread,
                                    gapCustom ? gapValue : -1, borderValue, borderColorValue, filterValue,
                                    backgroundValue);
        if (!made)
            return;
        close();
        created();
    }

    function reset() {
        step = 1;
        filterValue = "all";
        borderValue = 0;
        borderColorValue = "#ffffff";
        gapCustom = false;
        gapValue = 2;
        backgroundValue = "#ffffff";
        folder = app.projectsDir;
        nameField.text = "Untitled Album";
        landscape = false;
        fromScreen = false;
        pickDpi("300");
        spread = true;
        pickSize("album-10x10");
        // The list has its rows laid out only once the event loop is back.
        Qt.callLater(() => {
            showChosen();
            nameField.selectAll();
            nameField.forceActiveFocus();
        });
    }

    // The focus leaves the hidden step, so Escape and Return keep reaching the dialog.
    onStepChanged: (step === 1 ? nameField : stepTwo).forceActiveFocus()
    onFolderChanged: folderIssue = folder === "" ? "" : app.folderProblem(folder)
    onEntriesChanged: fillRows()
    Component.onCompleted: fillRows()
    onAboutToShow: reset()

    function fillRows() {
        rows.clear();
        for (const entry of entries)
            rows.append({ id: entry.id, group: entry.group, name: entry.name, detail: entry.detail });
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 480
    height: Math.min(content.implicitHeight + 48, parent ? parent.height - 40 : 700)
    padding: 24
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape

    T.Overlay.modal: Rectangle {
        color: Theme.dim
    }

    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.panel
        border.width: 1
        border.color: Theme.lineStrong
    }

    ListModel {
        id: rows
    }

    component FieldLabel: Text {
        color: Theme.textMuted
        font.pixelSize: Theme.fontSmall
    }

    component Rule: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.line
    }

    component Choice: AbstractButton {
        id: choiceRow

        property bool picked: false
        property string detail

        implicitWidth: 200
        implicitHeight: 30
        hoverEnabled: true
        leftPadding: 8
        rightPadding: 8

        background: Rectangle {
            radius: Theme.radius
            color: choiceRow.picked ? Theme.hover : choiceRow.hovered ? Theme.raised : "transparent"
        }

        contentItem: RowLayout {
            spacing: 10

            Rectangle {
                implicitWidth: 14
                implicitHeight: 14
                radius: 7
                color: "transparent"
                border.width: 1.5
                border.color: choiceRow.picked ? Theme.accent : Theme.lineStrong

                Rectangle {
                    anchors.centerIn: parent
                    width: 6
                    height: 6
                    radius: 3
                    visible: choiceRow.picked
                    color: Theme.accent
                }
            }

            Text {
                Layout.fillWidth: true
                text: choiceRow.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.fontBody
                color: choiceRow.picked ? Theme.text : Theme.textMuted
            }

            Text {
                Layout.maximumWidth: 210
                text: choiceRow.detail
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.fontSmall
                color: Theme.textFaint
            }
        }
    }

    contentItem: ColumnLayout {
        id: content

        spacing: 10

        Flickable {
            id: stepOne

            objectName: "stepOne"
            visible: dialog.step === 1
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: form.height
            contentWidth: width
            contentHeight: form.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: form

                width: stepOne.width
                spacing: 14

                Text {
                    text: "New Project"
                    color: Theme.text
                    font.pixelSize: Theme.fontHeading
                    font.weight: Font.DemiBold
                }

                ColumnLayout {
                    spacing: 5

                    FieldLabel {
                        text: "Name"
                    }

                    CTextField {
                        id: nameField

                        objectName: "nameField"
                        Layout.fillWidth: true
                        onAccepted: {
                            if (dialog.valid)
                                dialog.step = 2;
                        }
                    }
                }

                ColumnLayout {
                    spacing: 5

                    FieldLabel {
                        text: "Location"
                    }

                    RowLayout {
                        spacing: 8

                        Text {
                            objectName: "folderText"
                            Layout.fillWidth: true
                            text: dialog.folder
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            color: Theme.text
                            font.pixelSize: Theme.fontBody
                        }

                        CButton {
                            objectName: "chooseFolderButton"
                            text: "Choose…"
                            onClicked: dialog.chooseFolderRequested()
                        }
                    }

                    // Drive permissions are a macOS matter: the sentence alone is shown here.
                    Text {
                        objectName: "folderIssue"
                        Layout.fillWidth: true
                        visible: dialog.folderIssue !== ""
                        text: dialog.folderIssue
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        color: Theme.danger
                        font.pixelSize: Theme.fontSmall
                    }
                }

                Rule {}

                ColumnLayout {
                    spacing: 6

                    FieldLabel {
                        text: "Page size"
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 236
                        radius: Theme.radius
                        color: Theme.raised
                        border.width: 1
                        border.color: Theme.line
                        clip: true

                        ListView {
                            id: sizeList

                            objectName: "sizeList"
                            anchors.fill: parent
                            anchors.margins: 4
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            ScrollBar.vertical: ScrollBar {}
                            model: rows
                            section.property: "group"
                            section.delegate: Item {
                                required property string section

                                width: sizeList.width
                                height: 28

                                Text {
                                    objectName: "section_" + parent.section
                                    x: 8
                                    anchors.bottom: parent.bottom
                                    anchors.bottomMargin: 3
                                    text: parent.section.toUpperCase()
                                    textFormat: Text.PlainText
                                    color: Theme.textFaint
                                    font.pixelSize: Theme.fontSmall
                                    font.weight: Font.DemiBold
                                    font.letterSpacing: 1
                                }
                            }
                            delegate: Choice {
                                required property var model

                                objectName: "size_" + model.id
                                width: sizeList.width - 10
                                text: model.name
                                detail: model.detail
                                picked: dialog.choice === model.id
                                onClicked: dialog.pickSize(model.id)
                            }
                            footer: Choice {
                                objectName: "size_custom"
                                width: sizeList.width - 10
                                text: "Custom"
                                detail: "any width and height"
                                picked: dialog.choice === "custom"
                                onClicked: dialog.choice = "custom"
                            }
                        }
                    }

                    CSegmented {
                        objectName: "orientationChoice"
                        visible: dialog.choice !== "custom" && dialog.chosen !== null && dialog.chosen.w !== dialog.chosen.h
                        options: [{ label: "Portrait", value: false }, { label: "Landscape", value: true }]
                        value: dialog.landscape
                        onChosen: value => {
                            dialog.landscape = value;
                            dialog.pickSize(dialog.choice, true);
                        }
                    }

                    RowLayout {
                        objectName: "customSize"
                        visible: dialog.choice === "custom"
                        spacing: 8

                        CTextField {
                            id: widthField

                            objectName: "widthField"
                            Layout.preferredWidth: 80
                            horizontalAlignment: TextInput.AlignRight
                            text: "10"
                            validator: RegularExpressionValidator {
                                regularExpression: /[0-9]*([.,][0-9]*)?/
                            }
                            onAccepted: dialog.submit()
                        }

                        Text {
                            text: "×"
                            color: Theme.textMuted
                            font.pixelSize: 14
                        }

                        CTextField {
                            id: heightField

                            objectName: "heightField"
                            Layout.preferredWidth: 80
                            horizontalAlignment: TextInput.AlignRight
                            text: "10"
                            validator: widthField.validator
                            onAccepted: dialog.submit()
                        }

                        CComboBox {
                            objectName: "unitChoice"
                            Layout.fillWidth: true
                            Layout.minimumWidth: 100
                            model: [{ label: "inches", value: "in" }, { label: "centimetres", value: "cm" },
                                    { label: "millimetres", value: "mm" }, { label: "pixels", value: "px" }]
                            selectedValue: dialog.unit
                            onActivated: dialog.setUnit(currentValue)
                        }
                    }
                }

                Rule {}

                ColumnLayout {
                    spacing: 5

                    FieldLabel {
                        text: "Resolution"
                    }

                    RowLayout {
                        spacing: 8

                        CComboBox {
                            objectName: "dpiChoice"
                            Layout.fillWidth: true
                            model: [{ label: "300 dpi — print (recommended)", value: "300" }, { label: "240 dpi — good", value: "240" },
                                    { label: "150 dpi — draft", value: "150" }, { label: "Custom…  (Instagram sizes use 72)", value: "custom" }]
                            selectedValue: dialog.dpiChoice
                            onActivated: dialog.pickDpi(currentValue)
                        }

                        CTextField {
                            id: dpiField

                            objectName: "dpiField"
                            visible: dialog.dpiChoice === "custom"
                            Layout.preferredWidth: 80
                            horizontalAlignment: TextInput.AlignRight
                            text: "300"
                            validator: IntValidator {
                                bottom: 30
                                top: 2400
                            }
                            onAccepted: dialog.submit()
                        }
                    }
                }

                ColumnLayout {
                    spacing: 5

                    FieldLabel {
                        text: "How the pages are shown"
                    }

                    CSegmented {
                        objectName: "pagesChoice"
                        options: [{ label: "Open book (2 pages)", value: true }, { label: "One page", value: false }]
                        value: dialog.spread
                        onChosen: value => dialog.spread = value
                    }

                    Text {
                        Layout.fillWidth: true
                        text: dialog.spread ? "Two pages side by side, like an open album. Best for printed albums." : "One page at a time. Best for photos, posters and Instagram."
                        wrapMode: Text.WordWrap
                        color: Theme.textFaint
                        font.pixelSize: Theme.fontSmall
                    }
                }
            }
        }

        ColumnLayout {
            id: stepTwo

            objectName: "stepTwo"
            visible: dialog.step === 2
            Layout.fillWidth: true
            spacing: 14

            Text {
                text: "Layouts and look"
                color: Theme.text
                font.pixelSize: Theme.fontHeading
                font.weight: Font.DemiBold
            }

            // A fixed height: one that follows the wrapping lays the dialog out twice.
            Text {
                Layout.fillWidth: true
                Layout.preferredHeight: 32
                text: "How photographs are laid out on the spreads. You can change all of this later in the Album page."
                wrapMode: Text.WordWrap
                color: Theme.textMuted
                font.pixelSize: Theme.fontSmall
            }

            ColumnLayout {
                spacing: 5

                FieldLabel {
                    text: "Layouts offered"
                }

                CSegmented {
                    objectName: "filterChoice"
                    options: [{ label: "All", value: "all" }, { label: "No square frames", value: "no-square" },
                              { label: "Only 3:2 frames", value: "ratio-3-2" }]
                    value: dialog.filterValue
                    onChosen: value => dialog.filterValue = value
                }
            }

            ColumnLayout {
                spacing: 5

                FieldLabel {
                    text: "Gap between photographs"
                }

                RowLayout {
                    spacing: 10

                    CSegmented {
                        objectName: "gapChoice"
                        options: [{ label: "Each layout's own", value: false }, { label: "Same for all", value: true }]
                        value: dialog.gapCustom
                        onChosen: value => dialog.gapCustom = value
                    }

                    CNumberField {
                        objectName: "gapField"
                        visible: dialog.gapCustom
                        suffix: "mm"
                        minimum: 0
                        maximum: 100
                        decimals: 1
                        value: dialog.gapValue
                        onEdited: value => dialog.gapValue = value
                    }
                }
            }

            ColumnLayout {
                spacing: 5

                FieldLabel {
                    text: "Border around photographs"
                }

                CNumberField {
                    objectName: "borderField"
                    suffix: "mm"
                    minimum: 0
                    maximum: 50
                    decimals: 1
                    value: dialog.borderValue
                    onEdited: value => dialog.borderValue = value
                }

                CColorField {
                    objectName: "borderColorField"
                    Layout.fillWidth: true
                    visible: dialog.borderValue > 0
                    value: dialog.borderColorValue
                    onChosen: color => dialog.borderColorValue = color
                }
            }

            ColumnLayout {
                spacing: 5

                FieldLabel {
                    text: "Spread background"
                }

                CColorField {
                    objectName: "backgroundField"
                    Layout.fillWidth: true
                    value: dialog.backgroundValue
                    onChosen: color => dialog.backgroundValue = color
                }
            }

            Text {
                Layout.fillWidth: true
                Layout.preferredHeight: 32
                text: "Next you drop photographs on the album: each drop makes a spread in the layout that crops them least."
                wrapMode: Text.WordWrap
                color: Theme.textFaint
                font.pixelSize: Theme.fontSmall
            }
        }

        Text {
            readonly property string described: app.describeSize(dialog.widthValue, dialog.heightValue, dialog.unit, dialog.dpiValue, dialog.spread)

            objectName: "sizeSummary"
            Layout.fillWidth: true
            visible: dialog.step === 1
            text: described !== "" && dialog.dpiInRange ? described : "Enter a width and height above zero and a resolution between 30 and 2400 dpi."
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pixelSize: Theme.fontSmall
            color: dialog.valid || !dialog.nameGiven ? Theme.textMuted : Theme.danger
        }

        RowLayout {
            spacing: 8

            Item {
                Layout.fillWidth: true
            }

            CButton {
                objectName: "cancelButton"
                visible: dialog.step === 1
                text: "Cancel"
                onClicked: dialog.close()
            }

            CButton {
                objectName: "nextButton"
                visible: dialog.step === 1
                primary: true
                enabled: dialog.valid
                text: "Next"
                onClicked: dialog.step = 2
            }

            CButton {
                objectName: "backButton"
                visible: dialog.step === 2
                text: "Back"
                onClicked: dialog.step = 1
            }

            CButton {
                objectName: "createButton"
                visible: dialog.step === 2
                primary: true
                enabled: dialog.valid
                text: "Create Project"
                onClicked: dialog.submit()
            }
        }
    }
}
