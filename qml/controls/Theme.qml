pragma Singleton
import QtQuick

// Every colour, radius, font size, spacing and duration of the interface. `dark` picks
// the dark or light value of each paired colour; aliases follow their target.
QtObject {
    id: theme

    property bool dark: true

    // General palette
    readonly property color window: dark ? "#141516" : "#f2f2f0"
    readonly property color panel: dark ? "#1b1c1e" : "#fbfbfa"
    readonly property color raised: dark ? "#232527" : "#ffffff"
    // The designer inspector's section bands.
    readonly property color band: dark ? "#26272a" : "#efefed"
    // Raised, all but see-through: a badge over a photograph.
    readonly property color raisedVeil: Qt.rgba(raised.r, raised.g, raised.b, 0.94)
    readonly property color hover: dark ? "#2b2d30" : "#eaeae7"
    readonly property color pressed: dark ? "#34373a" : "#dededa"
    readonly property color line: dark ? "#2e3033" : "#dcdcd8"
    readonly property color lineStrong: dark ? "#42454a" : "#c4c4bf"
    readonly property color text: dark ? "#e9e9e6" : "#1b1c1e"
    readonly property color textMuted: dark ? "#a0a3a8" : "#5d6066"
    readonly property color textFaint: dark ? "#6d7076" : "#8f9298"
    readonly property color accent: dark ? "#c8a46c" : "#8a6424"
    readonly property color accentHover: dark ? "#d6b47f" : "#7a581e"
    // A name beginning "on" would be read as a signal handler in a binding,
    // so `onAccent` is an alias of a plainly named property.
    readonly property alias onAccent: theme.textOnAccent
    readonly property color textOnAccent: dark ? "#17130c" : "#ffffff"
    readonly property color selection: dark ? "#c8a46c" : "#8a6424"
    readonly property color danger: dark ? "#e0705f" : "#b3402f"
    readonly property color success: dark ? "#7fb992" : "#2f7d4b"
    readonly property color warning: dark ? "#d9a441" : "#9a6a10"
    readonly property color photoWell: dark ? "#0f1011" : "#e4e4e1"
    // The window behind a modal dialog.
    readonly property color dim: dark ? "#99000000" : "#66000000"
    // Glass controls over the album's workspace: lit, and under the pointer.
    readonly property color glassOn: Qt.rgba(1, 1, 1, 0.22)
    readonly property color glassHover: Qt.rgba(1, 1, 1, 0.14)

    // Designer greys
    readonly property color saSurface: dark ? "#262626" : "#fbfbfa"
    readonly property color saRaised: dark ? "#303030" : "#ffffff"
    readonly property color saHover: dark ? "#3a3a3a" : "#eaeae7"
    readonly property color saPressed: dark ? "#454545" : "#dededa"
    readonly property color saLine: dark ? "#383838" : "#dcdcd8"
    readonly property color saLineStrong: dark ? "#4d4d4d" : "#c4c4bf"
    readonly property color saWorkspaceTop: dark ? "#2e2e2e" : "#f2f2f0"
    readonly property color saWorkspaceBottom: dark ? "#1f1f1f" : "#e6e6e3"
    readonly property color saTimeline: dark ? "#222222" : "#fbfbfa"
    readonly property color saGroup: dark ? "#3b3b3b" : "#e6e6e3"
    readonly property color saBrowser: dark ? "#1e1e1e" : "#f6f6f4"
    // The album inspector's crop: a ground light in both themes, so the
    // photograph reads true, the shade over what the frame leaves out, the thirds.
    readonly property color saCropGround: "#efefed"
    readonly property color saCropShade: edDim
    readonly property color saCropThirds: Qt.rgba(1, 1, 1, 0.53)

    // Designer aliases
    readonly property color saToolbar: saSurface
    readonly property color saPill: saRaised
    readonly property color saToolSelected: saPressed
    readonly property color saButton: accent
    readonly property color saSeparator: accent
    readonly property color saBar: saRaised
    readonly property color saBrowserBar: saRaised
    readonly property color saBrowserLine: saLine
    readonly property color saThumb: saHover
    readonly property color saControl: saRaised
    readonly property color saControlOn: saPressed
    readonly property color saYellow: accent

    // Editor greys, the same in both modes
    readonly property color edBar: "#363636"
    readonly property color edPanel: "#505050"
    readonly property color edHeader: "#464646"
    readonly property color edWell: "#333333"
    readonly property color edCanvas: "#929292"
    readonly property color edBlack: "#000000"
    readonly property color edToolbar: "#535353"
    readonly property color edStrip: "#404040"
    readonly property color edLine: "#1d1d1d"
    readonly property color edLineSoft: "#626262"
    readonly property color edText: "#a2a2a2"
    readonly property color edTextBright: "#e4e4e4"
    // A lit choice's label, or one under the pointer.
    readonly property color edTextLit: "#ffffff"
    readonly property color edTrack: "#232323"
    readonly property color edThumb: "#c4c4c4"
    readonly property color edActive: "#6a6a6a"
    readonly property color edAccent: "#c8a46c"
    readonly property color edAccentHover: "#d6b47f"
    readonly property color edOnAccent: "#17130c"
    readonly property color edAccentSoft: Qt.rgba(0.784, 0.643, 0.424, 0.16)
    readonly property color edAccentSoftHover: Qt.rgba(0.784, 0.643, 0.424, 0.24)
    readonly property color edAccentLine: Qt.rgba(0.784, 0.643, 0.424, 0.35)
    readonly property color edChip: "#626262"
    readonly property color edChipHover: "#6e6e6e"
    // The window behind an editor sheet.
    readonly property color edDim: "#99000000"
    // The editor's text size: buttons, labels and the sheets' prose.
    readonly property int edFont: 12

    // Corner radii, font sizes and spacing
    readonly property int radius: 6
    readonly property int radiusLarge: 10
    readonly property int fontSmall: 11
    readonly property int fontBody: 13
    readonly property int fontTitle: 16
    readonly property int fontHeading: 20
    readonly property int fontDisplay: 26
    readonly property int gap: 8
    readonly property int pad: 16
    readonly property int padLarge: 28
    // A band across a page: import or export progress with its Cancel.
    readonly property int bandHeight: 38
    readonly property int bandSpacing: 12
    // The track of a progress bar and its fill.
    readonly property int trackHeight: 4
    // The window that says why the program could not start.
    readonly property int failureWidth: 520
    // A question put before the window closes.
    readonly property int questionWidth: 460

    // Durations in milliseconds, by role. Neighbouring values are kept apart:
    // each is the pace its control is known by.
    // Menus and drop-down lists: fade in while growing, then fade out.
    readonly property int durationPopupIn: 110
    readonly property int durationPopupGrow: 140
    readonly property int durationPopupOut: 80
    // Sheets and dialogs over a dimmed window.
    readonly property int durationSheetIn: 160
    readonly property int durationSheetGrow: 200
    readonly property int durationSheetOut: 110
    // A control answering the pointer.
    readonly property int durationHighlight: 90
    readonly property int durationIconButton: 100
    readonly property int durationControl: 110
    readonly property int durationSegment: 130
    // Changes of state, from an editor control's colour to a section unfolding.
    readonly property int durationQuick: 120
    readonly property int durationShort: 140
    readonly property int durationMedium: 160
    readonly property int durationPage: 170
    readonly property int durationFold: 180
    readonly property int durationLift: 190
    readonly property int durationSlow: 260
    // A spread's tile rising into the timeline, one tile after another.
    readonly property int durationRiseStagger: 55
    readonly property int durationRiseFade: 460
    readonly property int durationRise: 620
    // One pass of the splash's progress sweep.
    readonly property int durationSweep: 1300
    // The notches of one turn of the wheel come closer together than this;
    // a longer pause ends the turn, which is one change.
    readonly property int wheelTurnRest: 500

    // Tool tip delays: a place's name or a small mark, an icon button, a button
    // or other control, a field or box; the reset hint on a slider's caption,
    // which the pointer crosses on its way to the slider, waits longest.
    readonly property int toolTipDelayQuick: 400
    readonly property int toolTipDelayIcon: 500
    readonly property int toolTipDelayButton: 600
    readonly property int toolTipDelayField: 700
    readonly property int toolTipDelayHint: 900

    readonly property var labelColors: ({
            "red": "#d8574f",
            "yellow": "#dfb83a",
            "green": "#5aad6a",
            "blue": "#4c8cd8",
            "purple": "#9a6dcf"
        })

    function labelColor(name: string): string {
        return Object.prototype.hasOwnProperty.call(labelColors, name) ? labelColors[name] : "transparent";
    }

    // A check finding's colour by its severity.
    function severityColor(severity: string): color {
        return severity === "error" ? danger : severity === "warning" ? warning : textMuted;
    }
}
