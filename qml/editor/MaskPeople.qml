import QtQuick
import Brevolinta

// Who a mask of people holds and which of their parts. At least one person
// and one part always stay chosen; no person chosen means everyone.
Column {
    id: options

    property var md: ({})
    readonly property var chosen: md.people ? md.people.persons ?? [] : []
    readonly property var chosenParts: md.people ? md.people.parts ?? [] : []
    readonly property var people: app.editor.people ?? []
    readonly property var partKeys: [
        { key: "person", label: "Entire person" },
        { key: "facialSkin", label: "Facial skin" },
        { key: "eyebrows", label: "Eyebrows" },
        { key: "eyeWhites", label: "Eye whites" },
        { key: "iris", label: "Iris and pupil" },
        { key: "lips", label: "Lips" },
        { key: "teeth", label: "Teeth" }
    ]

    function everyone() {
        return chosen.length === 0;
    }

    function has(i) {
        return everyone() || chosen.indexOf(i) >= 0;
    }

    function available(key) {
        return people.some(p => has(p.index) && (p.parts ?? []).indexOf(key) >= 0);
    }

    function setWho(persons) {
        app.editor.masking.setPeopleMask(md.index, persons, chosenParts);
    }

    function setParts(parts) {
        app.editor.masking.setPeopleMask(md.index, chosen, parts);
    }

    // Adds the entry, or takes it out unless it is the last one left.
    function toggled(list, entry) {
        const next = list.slice();
        const at = next.indexOf(entry);
        if (at < 0)
            next.push(entry);
        else if (next.length > 1)
            next.splice(at, 1);
        else
            return null;
        return next;
    }

    function choosePerson(i) {
        const next = toggled(everyone() ? [] : chosen, i);
        if (next !== null)
            setWho(next);
    }

    function choosePart(key) {
        const next = toggled(chosenParts, key);
        if (next !== null)
            setParts(next);
    }

    objectName: "peopleOptions"
    width: parent ? parent.width : 0
    spacing: 6

    Group {
        text: "Who"
    }

    Flow {
        width: options.width
        spacing: 2

        PersonButton {
            objectName: "optionEveryone"
            edge: 32
            caption: "All"
            selected: options.everyone()
            onClicked: options.setWho([])
        }

        Repeater {
            model: options.people.length

            PersonButton {
                required property int index
                readonly property int person: options.people[index]?.index ?? index

                objectName: "optionPerson_" + person
                edge: 32
                thumb: options.people[index]?.thumb ?? ""
                caption: String(person + 1)
                selected: !options.everyone() && options.has(person)
                onClicked: options.choosePerson(person)
            }
        }
    }

    Group {
        text: "Parts"
    }

    Repeater {
        model: options.partKeys

        TickRow {
            required property var modelData

            objectName: "part_" + modelData.key
            width: options.width
            text: modelData.label
            visible: options.available(modelData.key) || options.chosenParts.indexOf(modelData.key) >= 0
            on: options.chosenParts.indexOf(modelData.key) >= 0
            onClicked: options.choosePart(modelData.key)
        }
    }

    Rectangle {
        width: options.width
        height: 1
        color: Theme.edLineSoft
    }
}
