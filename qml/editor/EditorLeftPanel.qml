import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The editor's left column: a scrolling column of foldable blocks over a
// fixed footer, and the popup of online preset packs.
Rectangle {
    id: panel

    // A photograph is loaded: the blocks enable their photograph actions by it.
    readonly property bool on: !!app.editor.hasPhoto

    // The preset tree's filter and folding; nothing of it is saved.
    property string presetFilter: ""
    property var openFolders: ({ "Essentials": true, "Wedding": true, "user": true })
    readonly property int filterCap: 120
    readonly property var tree: buildTree(app.editor.presets || [], presetFilter)
    readonly property var categoryTotals: {
        const totals = {};
        for (const entry of app.editor.presets || []) {
            if (entry.builtin)
                totals[entry.category] = (totals[entry.category] || 0) + 1;
        }
        return totals;
    }

    signal copyRequested
    signal exportPresetRequested(string presetId)
    signal importPresetRequested

    function folderOpen(key) {
        return presetFilter !== "" || openFolders[key] === true;
    }

    // A new map on every change, so that every binding reading it follows.
    function toggleFolder(key) {
        const folders = Object.assign({}, openFolders);
        folders[key] = openFolders[key] !== true;
        openFolders = folders;
    }

    // Categories holding groups in the order the list first names them; a
    // filter caps the built-in and pack looks, never the user's own.
    function buildTree(list, filter) {
        const needle = filter.toLowerCase();
        let budget = needle === "" ? 1000000 : filterCap;
        const categories = [];
        const byName = {};
        const user = [];
        let extra = 0;
        for (const entry of list) {
            const category = entry.category || "";
            const group = entry.group || "";
            if (needle !== "" && !String(entry.name).toLowerCase().includes(needle) && !category.toLowerCase().includes(needle) && !group.toLowerCase().includes(needle))
                continue;
            if (!entry.builtin) {
                user.push(entry);
                continue;
            }
            if (budget <= 0) {
                ++extra;
                continue;
            }
            --budget;
            let record = byName[category];
            if (!record) {
                record = { name: category, count: 0, groups: [], index: {} };
                byName[category] = record;
                categories.push(record);
            }
            let groupRecord = record.index[group];
            if (!groupRecord) {
                groupRecord = { name: group, items: [] };
                record.index[group] = groupRecord;
                record.groups.push(groupRecord);
            }
            groupRecord.items.push(entry);
            ++record.count;
        }
        return { categories: categories, user: user, extra: extra };
    }

    color: Theme.edPanel

    Flickable {
        id: scroller

        objectName: "leftScroller"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: leftFooter.top
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column

            objectName: "leftColumn"
            width: scroller.width

            Navigator {
                objectName: "navigatorSection"
                on: panel.on
            }

            Item {
                width: column.width
                height: 62

                Rectangle {
                    objectName: "presetStrip"
                    x: 8
                    y: 4
                    width: parent.width - 16
                    height: 54
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.edLine

                    Text {
                        objectName: "presetStripName"
                        x: 10
                        y: 7
                        width: parent.width - 20
                        text: "Preset : " + (app.editor.presetAmount >= 0 ? app.editor.presetName : "None")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.fontSmall
                        color: Theme.edText
                    }

                    CSlider {
                        objectName: "presetAmount"
                        y: 26
                        width: parent.width
                        editorRow: true
                        label: "Amount"
                        signed: false
                        from: 0
                        to: 200
                        step: 1
                        defaultValue: 100
                        value: app.editor.presetAmount >= 0 ? app.editor.presetAmount : 100
                        enabled: app.editor.presetAmount >= 0
                        opacity: enabled ? 1 : 0.55
                        onMoved: v => app.editor.setPresetAmount(v)
                        onCommitted: app.editor.commitPresetAmount()
                    }
                }
            }

            PresetsSection {
                objectName: "presetsSection"
                browser: panel
                onPacksRequested: packsDialog.open()
            }

            SnapshotsSection {
                objectName: "snapshotsSection"
            }

            HistorySection {
                objectName: "historySection"
            }
        }
    }

    // Copy and paste for the whole edit, always in reach under the column.
    Rectangle {
        id: leftFooter

        objectName: "leftFooter"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 44
        color: Theme.edBar

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.edLine
        }

        Row {
            id: footerRow

            anchors.fill: parent
            anchors.margins: 8
            spacing: 8

            FooterButton {
                objectName: "copyButton"
                text: "Copy…"
                enabled: panel.on
                tip: "Choose which settings to copy (Ctrl+Shift+C)"
                onClicked: panel.copyRequested()
            }

            FooterButton {
                objectName: "pasteButton"
                text: "Paste"
                enabled: !!app.editor.canPaste
                tip: "Paste the copied settings onto the photographs chosen (Ctrl+Shift+V)"
                onClicked: app.editor.pasteSettings()
            }
        }
    }

    PacksDialog {
        id: packsDialog
    }

    component FooterButton: AbstractButton {
        id: button

        property string tip

        width: footerRow.width / 2 - footerRow.spacing / 2
        height: footerRow.height
        hoverEnabled: true
        focusPolicy: Qt.NoFocus
        opacity: enabled ? 1 : 0.45
        ToolTip.visible: hovered
        ToolTip.delay: Theme.toolTipDelayIcon
        ToolTip.text: tip

        contentItem: Text {
            text: button.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: Theme.edFont
            color: Theme.edTextBright
        }

        background: Rectangle {
            radius: 3
            color: button.down ? "#444444" : button.hovered ? "#5a5a5a" : "#4f4f4f"
            border.width: 1
            border.color: "#6a6a6a"
        }
    }
}
