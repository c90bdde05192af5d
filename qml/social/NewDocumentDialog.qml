import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Brevolinta

// Makes a carousel, empty or filled from the Library, or renames the open
// one. It gathers the choices and makes one call on app.social, which says
// why it refuses; the dialog then stays open as the user left it.
CentredPopup {
    id: dialog

    property bool renaming: false
    property string preset: "portrait"
    property int slides: 5
    property bool autoFill: false
    property int perSlide: 0

    signal created(bool pickDesign)

    // `kind` names the document kind; only carousels are made here.
    function openFor(kind, rename) {
        renaming = rename;
        preset = "portrait";
        perSlide = 0;
        autoFill = !rename && app.photos.selectedCount > 1;
        slides = autoFill ? 0 : 5;
        nameField.text = rename ? (app.social.current.name ?? "") : "";
        open();
    }

    function accept(pickDesign) {
        const name = nameField.text;
        if (renaming) {
            if (app.social.rename(name))
                close();
        } else if (autoFill) {
            if (app.social.autoBuild(preset, slides, perSlide) > 0) {
                if (name.trim() !== "")
                    app.social.rename(name);
                close();
                created(false);
            }
        } else if (app.social.create("carousel", name, preset, slides) !== "") {
            close();
            created(pickDesign === true);
        }
    }

    function chooseFill(fill) {
        autoFill = fill;
        slides = fill ? 0 : 5;
    }

    objectName: "newDocumentDialog"
    width: 420
    padding: 24
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    onAboutToShow: {
        nameField.forceActiveFocus();
        nameField.selectAll();
    }

    T.Overlay.modal: Rectangle {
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

    contentItem: ColumnLayout {
        spacing: 12

        Text {
            objectName: "dialogTitle"
            text: dialog.renaming ? "Rename" : "New Carousel"
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontHeading
            font.weight: Font.DemiBold
            color: Theme.text
        }

        Caption {
            text: "Name"
        }

        CTextField {
            id: nameField

            objectName: "nameField"
            Layout.fillWidth: true
            placeholderText: "Carousel"
            onAccepted: dialog.accept(false)
        }

        ColumnLayout {
            objectName: "newSection"
            Layout.fillWidth: true
            visible: !dialog.renaming
            spacing: 6

            Caption {
                text: "Size of each slide"
            }

            CComboBox {
                objectName: "presetPicker"
                Layout.fillWidth: true
                model: app.social.carouselPresets
                selectedValue: dialog.preset
                onActivated: dialog.preset = currentValue
            }

            Caption {
                objectName: "presetNote"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: {
                    for (const entry of app.social.carouselPresets) {
                        if (entry.value === dialog.preset)
                            return entry.note;
                    }
                    return "";
                }
            }

            Caption {
                text: "Photographs"
            }

            CSegmented {
                objectName: "fillChoice"
                options: [
                    {
                        label: "Start empty",
                        value: false
                    },
                    {
                        label: "Fill automatically",
                        value: true
                    }
                ]
                value: dialog.autoFill
                onChosen: fill => dialog.chooseFill(fill)
            }

            Caption {
                objectName: "photosNote"
                Layout.fillWidth: true
                visible: dialog.autoFill
                wrapMode: Text.Wrap
                color: app.photos.count > 0 ? Theme.textMuted : Theme.danger
                text: app.photos.selectedCount > 0 ? app.photos.selectedCount + " selected in the Library are laid out across the slides in the order shown there; every slide stays editable."
                                                   : app.photos.count > 0 ? "Nothing is selected, so all " + app.photos.count + " photographs the Library shows are used, in its order. Select some first to use only those."
                                                                          : "There are no photographs yet: add some in the Library first."
            }

            RowLayout {
                spacing: 10

                CNumberField {
                    objectName: "slidesField"
                    label: "Slides"
                    decimals: 0
                    minimum: dialog.autoFill ? 0 : 1
                    maximum: app.social.maxSlides
                    value: dialog.slides
                    onEdited: typed => dialog.slides = Math.floor(typed + 0.5)
                }

                Caption {
                    objectName: "slidesHint"
                    text: dialog.autoFill ? "0 = as many as the photographs need" : "1 to " + app.social.maxSlides + "  (1 = a single post)"
                }
            }

            RowLayout {
                visible: dialog.autoFill
                spacing: 10

                Caption {
                    text: "Photographs per slide"
                }

                CSegmented {
                    objectName: "perSlideChoice"
                    options: [
                        {
                            label: "Auto",
                            value: 0
                        },
                        {
                            label: "1",
                            value: 1
                        },
                        {
                            label: "2",
                            value: 2
                        },
                        {
                            label: "3",
                            value: 3
                        },
                        {
                            label: "4",
                            value: 4
                        }
                    ]
                    value: dialog.perSlide
                    onChosen: count => dialog.perSlide = count
                }
            }

            Text {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "Sizes are the ones commonly published for feed posts; Brevolinta works offline and cannot check them against the current rules."
                textFormat: Text.PlainText
                color: Theme.textFaint
                font.pixelSize: Theme.fontSmall
            }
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
                objectName: "designButton"
                visible: !dialog.renaming && !dialog.autoFill
                text: "Create & Choose Design…"
                onClicked: dialog.accept(true)
            }

            CButton {
                objectName: "createCarouselButton"
                primary: true
                enabled: !(dialog.autoFill && app.photos.count === 0)
                text: dialog.renaming ? "Rename" : dialog.autoFill ? "Create Carousel" : "Create"
                onClicked: dialog.accept(false)
            }
        }
    }
}
