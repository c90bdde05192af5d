import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brevolinta

// Application-wide settings. Each control shows a value of `app` or
// `app.updates` and writes the user's choice straight back.
Item {
    id: page

    component Section: Text {
        Layout.topMargin: 14
        color: Theme.textFaint
        font.pixelSize: Theme.fontSmall
        font.weight: Font.DemiBold
        font.letterSpacing: 1.2
    }

    component Row2: RowLayout {
        property string label
        property string hint
        default property alias content: slot.data

        Layout.fillWidth: true
        spacing: 16

        Column {
            Layout.preferredWidth: 260
            Layout.alignment: Qt.AlignTop
            spacing: 3

            Text {
                width: 260
                text: label
                color: Theme.text
                font.pixelSize: Theme.fontBody
            }

            Text {
                objectName: "hint"
                width: 260
                visible: hint.length > 0
                text: hint
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pixelSize: Theme.fontSmall
                wrapMode: Text.WordWrap
            }
        }

        RowLayout {
            id: slot

            Layout.fillWidth: true
            spacing: 8
        }
    }

    signal chooseProjectsDirRequested

    onVisibleChanged: if (visible)
        app.refreshCacheSize()

    Flickable {
        objectName: "settingsFlick"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 2 * Theme.padLarge
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column

            objectName: "settingsColumn"
            x: Theme.padLarge
            y: Theme.padLarge
            width: Math.min(760, page.width - 2 * Theme.padLarge)
            spacing: 16

            HoverHandler {
                id: settingsHover
            }

            Text {
                text: "Settings"
                color: Theme.text
                font.pixelSize: Theme.fontDisplay
                font.weight: Font.DemiBold
            }

            Section {
                text: "UPDATES"
            }

            Row2 {
                objectName: "updatesRow"
                label: "Check for updates"
                hint: "Reads one small file from " + app.webHost
                      + ", checked against a signature built into the app. Nothing about you or your photographs is sent."

                Switch {
                    id: updatesSwitch

                    objectName: "updatesSwitch"
                    checked: app.updates.enabled
                    onToggled: app.updates.enabled = checked

                    // Filled while on; off, the track and its handle still stand out from the page.
                    indicator: Rectangle {
                        objectName: "switchTrack"
                        x: updatesSwitch.leftPadding
                        y: (updatesSwitch.height - height) / 2
                        implicitWidth: 38
                        implicitHeight: 22
                        radius: height / 2
                        color: updatesSwitch.checked ? Theme.accent : Theme.pressed
                        border.width: 1
                        border.color: updatesSwitch.checked ? Theme.accent : Theme.lineStrong

                        Rectangle {
                            objectName: "switchHandle"
                            x: updatesSwitch.checked ? parent.width - width - 3 : 3
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            radius: 8
                            color: updatesSwitch.checked ? Theme.textOnAccent : Theme.textMuted
                        }
                    }
                }
            }

            // The notes come with an answer that arrives when it will; their
            // room holds while the pointer is over it or the settings below.
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0

                Row2 {
                    objectName: "versionRow"
                    label: "Brevolinta " + app.updates.currentVersion
                    hint: app.updates.available ? "Version " + app.updates.latestVersion + " is available."
                                                : app.updates.status

                    CButton {
                        objectName: "checkButton"
                        text: app.updates.checking ? "Checking…" : "Check Now"
                        enabled: !app.updates.checking
                        onClicked: app.updates.checkNow(true)
                    }

                    CButton {
                        objectName: "downloadButton"
                        visible: app.updates.available
                        text: "Download"
                        primary: true
                        onClicked: app.updates.openDownload()
                    }
                }

                NoticeRoom {
                    pageHover: settingsHover
                    gapAbove: column.spacing

                    Column {
                        objectName: "releaseNotes"
                        width: parent.width
                        visible: app.updates.available && app.updates.notes.length > 0
                        spacing: 4

                        Text {
                            objectName: "notesHeading"
                            text: "What's new in " + app.updates.latestVersion
                            textFormat: Text.PlainText
                            color: Theme.text
                            font.pixelSize: Theme.fontBody
                            font.weight: Font.DemiBold
                        }

                        Repeater {
                            model: app.updates.notes

                            Text {
                                required property string modelData

                                objectName: "note"
                                width: parent.width
                                text: "•  " + modelData
                                textFormat: Text.PlainText
                                color: Theme.textMuted
                                font.pixelSize: Theme.fontSmall
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }

            Section {
                text: "GENERAL"
            }

            Row2 {
                objectName: "themeRow"
                label: "Theme"
                hint: "System follows the desktop's light or dark setting."

                CSegmented {
                    objectName: "themeChoice"
                    options: [
                        { label: "Dark", value: "dark" },
                        { label: "Light", value: "light" },
                        { label: "System", value: "system" }
                    ]
                    value: app.themeMode
                    onChosen: value => app.themeMode = value
                }
            }

            Row2 {
                objectName: "autosaveRow"
                label: "Autosave"
                hint: "Unsaved changes are written in the background at this interval, and always when a project closes."

                CComboBox {
                    objectName: "autosaveChoice"
                    Layout.preferredWidth: 210
                    model: [
                        { label: "Every 15 seconds", value: 15 },
                        { label: "Every 30 seconds", value: 30 },
                        { label: "Every minute", value: 60 },
                        { label: "Every 2 minutes", value: 120 },
                        { label: "Every 5 minutes", value: 300 },
                        { label: "Off (save manually)", value: 0 }
                    ]
                    selectedValue: app.autosaveSeconds
                    onActivated: app.autosaveSeconds = currentValue
                }
            }

            Section {
                text: "STORAGE"
            }

            Row2 {
                objectName: "locationRow"
                label: "New project location"
                hint: "Where new projects are created unless you choose another folder."

                Text {
                    objectName: "projectsDirText"
                    Layout.fillWidth: true
                    text: app.projectsDir
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontBody
                    elide: Text.ElideMiddle
                }

                CButton {
                    objectName: "chooseButton"
                    text: "Choose…"
                    onClicked: page.chooseProjectsDirRequested()
                }
            }

            Row2 {
                objectName: "importRow"
                label: "When importing photographs"
                hint: app.importMode === "managed"
                      ? "Each photograph is copied into a folder beside the project file. Originals are left untouched."
                      : "Photographs stay where they are and the project remembers their location. Originals are left untouched."

                CSegmented {
                    objectName: "importChoice"
                    options: [
                        { label: "Reference originals", value: "referenced" },
                        { label: "Copy into project", value: "managed" }
                    ]
                    value: app.importMode
                    onChosen: value => app.importMode = value
                }
            }

            Section {
                text: "PERFORMANCE"
            }

            Row2 {
                objectName: "cacheRow"
                label: "Thumbnail cache"
                hint: "Previews are kept on disk so projects reopen instantly. Clearing is safe; they are rebuilt on demand."

                Text {
                    objectName: "cacheSizeText"
                    text: app.thumbnailCacheSize
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontBody
                }

                CButton {
                    objectName: "clearCacheButton"
                    text: "Clear Cache"
                    onClicked: app.clearThumbnailCache()
                }
            }

            Section {
                text: "ABOUT"
            }

            Text {
                Layout.fillWidth: true
                text: "Brevolinta " + app.version + "\nWorks fully offline and never changes your original photographs."
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pixelSize: Theme.fontBody
                wrapMode: Text.Wrap
            }
        }
    }
}
