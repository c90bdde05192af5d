import QtQuick
import Brevolinta

// The ways to add one more area to the active mask, or to take one away.
CMenu {
    id: menu

    property PanelState panel
    property string op: "add"
    readonly property bool subjectReady: app.editor.subjectAvailable === true && (app.editor.busyText ?? "") === ""

    function partCount() {
        const masks = app.editor.masking.masks ?? [];
        const mask = masks[app.editor.masking.activeMask ?? -1];
        return mask && mask.parts ? mask.parts.length : 0;
    }

    // The pick is armed only for a part the controller took: after a refusal
    // the next click would re-colour an older range.
    function addColorRange() {
        const before = partCount();
        app.editor.masking.addMaskPart("color", op);
        if (partCount() <= before)
            return;
        panel.pickKind = "color";
        panel.maskPicking = true;
    }

    minimumWidth: 190

    CMenuItem {
        text: "Subject"
        enabled: menu.subjectReady
        onTriggered: app.editor.masking.addMaskPart("subject", menu.op)
    }

    CMenuItem {
        text: "Background"
        enabled: menu.subjectReady
        onTriggered: app.editor.masking.addMaskPart("background", menu.op)
    }

    CMenuItem {
        text: "Object…  (click it)"
        enabled: menu.subjectReady
        onTriggered: {
            menu.panel.pickOp = menu.op;
            menu.panel.pickKind = "object";
            menu.panel.maskPicking = true;
        }
    }

    CMenuSeparator {
    }

    CMenuItem {
        text: "Brush"
        onTriggered: {
            menu.panel.maskErase = menu.op === "subtract";
            app.editor.masking.addMaskPart("brush", menu.op);
        }
    }

    CMenuItem {
        text: "Linear gradient"
        onTriggered: app.editor.masking.addMaskPart("linear", menu.op)
    }

    CMenuItem {
        text: "Radial gradient"
        onTriggered: app.editor.masking.addMaskPart("radial", menu.op)
    }

    CMenuSeparator {
    }

    CMenuItem {
        text: "Luminance range"
        onTriggered: app.editor.masking.addMaskPart("luma", menu.op)
    }

    CMenuItem {
        text: "Color range…  (then click a color)"
        onTriggered: menu.addColorRange()
    }
}
