import QtQuick
import QtQuick.Controls.Basic
import Brevolinta

// The one-line text entry, with an optional icon at its left end. Text
// typed and not applied yet is held by `app.inputs`, which asks for it before
// every save, close and switch: the field then hands it in as leaving it
// would (as Return would where `appliesOnReturn`) and keeps the keyboard.
// When what it was typed for changes, the typing ends: the field hands its
// text in and gives the keyboard back to the page.
TextField {
    id: control

    property string iconName
    // For a host that applies its text on Return only.
    property bool appliesOnReturn: false
    // For a host that applies every key as it comes (a search): nothing waits
    // to be handed in, so the field is never held and the project stays saved.
    property bool appliesAsTyped: false
    // Whether typed text waits to be applied, and whether it is being handed
    // in: a host then applies it but keeps the field open.
    property bool holding: false
    property bool handingIn: false
    readonly property QtObject inputs: typeof app !== "undefined" && app && app.inputs ? app.inputs : null

    function handIn() {
        control.holding = false;
        const typed = control.text;
        const cursor = control.cursorPosition;
        control.handingIn = true;
        if (control.appliesOnReturn)
            control.accepted();
        else
            control.editingFinished();
        // The typing stays as it is where a host's binding replaced it with
        // the applied value as it shows it; a binding that shows the typing
        // goes on, so that the field follows its value once more.
        if (control.text !== typed) {
            control.text = typed;
            control.cursorPosition = cursor;
        }
        control.handingIn = false;
    }

    function leave() {
        control.handIn();
        control.focus = false;
    }

    function letGo() {
        if (!control.holding)
            return;
        control.holding = false;
        if (control.inputs)
            control.inputs.release(control);
    }

    implicitHeight: 30
    leftPadding: iconName !== "" ? 30 : 10
    rightPadding: 10
    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter
    font.pixelSize: Theme.fontBody
    color: Theme.text
    placeholderTextColor: Theme.textFaint
    selectionColor: Theme.accent
    selectedTextColor: Theme.onAccent
    selectByMouse: true
    onTextEdited: {
        if (control.appliesAsTyped || control.holding || !control.inputs)
            return;
        control.holding = true;
        control.inputs.hold(control);
    }
    onEditingFinished: control.letGo()
    onAccepted: control.letGo()

    background: Rectangle {
        radius: Theme.radius
        color: Theme.raised
        border.width: 1
        border.color: control.activeFocus ? Theme.accent : Theme.line

        Icon {
            objectName: "fieldIcon"
            x: 9
            anchors.verticalCenter: parent.verticalCenter
            visible: control.iconName !== ""
            name: control.iconName
            size: 14
            color: Theme.textFaint
        }
    }
}
