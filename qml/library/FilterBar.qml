import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// Search, filter and sort controls over the library's view. Every control
// shows a property of `app.photos` and writes the user's choice straight back;
// the photo list filters and orders its rows.
Flow {
    id: bar

    // The all-entry with the empty value, then one entry per value.
    function options(allLabel, values, labelOf) {
        const list = [{ label: allLabel, value: "" }];
        for (const v of values)
            list.push({ label: labelOf ? labelOf(v) : v, value: v });
        return list;
    }

    function folderName(path) {
        const parts = path.split("/");
        const last = parts[parts.length - 1];
        return last !== "" ? last : path;
    }

    // Read at noon local time, so that no time-zone offset moves the label to
    // a neighbouring day.
    function dayLabel(day) {
        const [year, month, date] = day.split("-").map(Number);
        return new Date(year, month - 1, date, 12).toLocaleDateString(Qt.locale("C"), "d MMM yyyy");
    }

    // Each box asks for the width of what it shows and the search field for
    // 190 px, or what its text needs. Where the row is short, the search field
    // yields first, down to 120 px, then the boxes narrow together, down to
    // their all-entries' labels, before the row wraps; so a filter being set
    // or cleared (and the Clear button with it) never moves the rows below.
    readonly property real free: {
        let fixed = -spacing;
        for (let i = 0; i < children.length; ++i) {
            const item = children[i];
            if (!item.visible)
                continue;
            fixed += spacing;
            if (item.wantedWidth === undefined)
                fixed += item.width;
        }
        return width - fixed;
    }
    readonly property var boxes: [flagBox, folderBox, dayBox, cameraBox].filter(box => box.visible)
    readonly property real boxesWanted: boxes.reduce((sum, box) => sum + box.wantedWidth, 0)
    readonly property real boxesLeast: boxes.reduce((sum, box) => sum + box.leastWidth, 0)
    readonly property real searchWidth: Math.max(120, Math.min(searchField.wantedWidth, free - boxesWanted))
    readonly property real fit: boxesWanted > boxesLeast ? Math.max(0, Math.min(1, (free - searchWidth - boxesLeast) / (boxesWanted - boxesLeast))) : 1

    spacing: 8

    CTextField {
        id: searchField

        readonly property real wantedWidth: Math.max(190, implicitWidth)

        objectName: "searchField"
        width: Math.floor(bar.searchWidth)
        iconName: "search"
        placeholderText: "Name, tag or camera"
        appliesAsTyped: true
        text: app.photos.filterText
        onTextEdited: app.photos.filterText = text
    }

    Rectangle {
        objectName: "ratingBox"
        width: minStars.width + 30
        height: 30
        radius: Theme.radius
        color: Theme.raised
        border.width: 1
        border.color: app.photos.minStars > 0 ? Theme.accent : Theme.line
        ToolTip.visible: ratingHover.hovered
        ToolTip.delay: Theme.toolTipDelayField
        ToolTip.text: "Show photographs with at least this rating"

        HoverHandler {
            id: ratingHover
        }

        Row {
            anchors.centerIn: parent
            spacing: 5

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "≥"
                color: Theme.textMuted
                font.pixelSize: Theme.fontBody
            }

            RatingStars {
                id: minStars

                objectName: "minStars"
                anchors.verticalCenter: parent.verticalCenter
                size: 14
                value: app.photos.minStars
                onChosen: stars => app.photos.minStars = stars
            }
        }
    }

    Rectangle {
        objectName: "labelBox"
        width: labelDots.width + 20
        height: 30
        radius: Theme.radius
        color: Theme.raised
        border.width: 1
        border.color: app.photos.labelFilter !== "" ? Theme.accent : Theme.line

        LabelDots {
            id: labelDots

            objectName: "labelDots"
            anchors.centerIn: parent
            size: 12
            value: app.photos.labelFilter
            onChosen: label => app.photos.labelFilter = label
        }
    }

    FilterBox {
        id: flagBox

        objectName: "flagBox"
        fit: bar.fit
        model: [
            { label: "Any flag", value: "any" },
            { label: "Picks", value: "pick" },
            { label: "Rejects", value: "reject" },
            { label: "Unflagged", value: "unflagged" }
        ]
        selectedValue: app.photos.flagFilter
        onActivated: app.photos.flagFilter = currentValue
    }

    FilterBox {
        id: folderBox

        objectName: "folderBox"
        fit: bar.fit
        visible: app.photos.folders.length > 1 || app.photos.folderFilter !== ""
        model: bar.options("All folders", app.photos.folders, bar.folderName)
        selectedValue: app.photos.folderFilter
        onActivated: app.photos.folderFilter = currentValue
    }

    FilterBox {
        id: dayBox

        objectName: "dayBox"
        fit: bar.fit
        visible: app.photos.days.length > 1 || app.photos.dayFilter !== ""
        model: bar.options("Any date", app.photos.days, bar.dayLabel)
        selectedValue: app.photos.dayFilter
        onActivated: app.photos.dayFilter = currentValue
    }

    FilterBox {
        id: cameraBox

        objectName: "cameraBox"
        fit: bar.fit
        visible: app.photos.cameras.length > 1 || app.photos.cameraFilter !== ""
        model: bar.options("All cameras", app.photos.cameras)
        selectedValue: app.photos.cameraFilter
        onActivated: app.photos.cameraFilter = currentValue
    }

    CButton {
        objectName: "clearButton"
        visible: app.photos.filtersActive
        // Its icon alone where the row is short, as the toolbar's buttons.
        text: bar.width >= 1280 ? "Clear" : ""
        iconName: "close"
        tip: "Remove all filters"
        onClicked: app.photos.clearFilters()
    }

    Rectangle {
        width: 1
        height: 30
        color: "transparent"
    }

    // The order and its direction stay together.
    Row {
        spacing: 4

        CComboBox {
            id: sortBox

            objectName: "sortBox"
            // Measured apart: its own text's width follows the box's.
            width: Math.ceil(sortText.advanceWidth) + leftPadding + rightPadding + 2
            model: [
                { label: "Import order", value: "manual" },
                { label: "File name", value: "name" },
                { label: "Capture time", value: "captured" },
                { label: "Rating", value: "rating" },
                { label: "Colour label", value: "label" },
                { label: "Camera", value: "camera" }
            ]
            selectedValue: app.photos.sortKey
            onActivated: app.photos.sortKey = currentValue

            TextMetrics {
                id: sortText

                font: sortBox.font
                text: sortBox.displayText
            }
        }

        CIconButton {
            objectName: "directionButton"
            iconName: app.photos.sortDescending ? "sortDesc" : "sortAsc"
            tip: app.photos.sortDescending ? "Descending — click for ascending" : "Ascending — click for descending"
            onClicked: app.photos.sortDescending = !app.photos.sortDescending
        }
    }
}
