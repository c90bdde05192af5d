import QtQuick
import QtTest
import Brevolinta

TestCase {
    name: "Theme"

    function cleanup() {
        Theme.dark = true;
    }

    function test_pairs_data() {
        return [
            { tag: "window", prop: "window", dark: "#141516", light: "#f2f2f0" },
            { tag: "raised", prop: "raised", dark: "#232527", light: "#ffffff" },
            { tag: "text", prop: "text", dark: "#e9e9e6", light: "#1b1c1e" },
            { tag: "accent", prop: "accent", dark: "#c8a46c", light: "#8a6424" },
            { tag: "accentHover", prop: "accentHover", dark: "#d6b47f", light: "#7a581e" },
            { tag: "onAccent", prop: "onAccent", dark: "#17130c", light: "#ffffff" },
            { tag: "danger", prop: "danger", dark: "#e0705f", light: "#b3402f" },
            { tag: "lineStrong", prop: "lineStrong", dark: "#42454a", light: "#c4c4bf" },
            { tag: "photoWell", prop: "photoWell", dark: "#0f1011", light: "#e4e4e1" },
            { tag: "saBrowser", prop: "saBrowser", dark: "#1e1e1e", light: "#f6f6f4" },
            { tag: "dim", prop: "dim", dark: "#99000000", light: "#66000000" },
            { tag: "alias saButton", prop: "saButton", dark: "#c8a46c", light: "#8a6424" },
            { tag: "alias saSeparator", prop: "saSeparator", dark: "#c8a46c", light: "#8a6424" },
            { tag: "alias saYellow", prop: "saYellow", dark: "#c8a46c", light: "#8a6424" },
            { tag: "alias selection", prop: "selection", dark: "#c8a46c", light: "#8a6424" },
            { tag: "alias saControlOn", prop: "saControlOn", dark: "#454545", light: "#dededa" },
            { tag: "alias saThumb", prop: "saThumb", dark: "#3a3a3a", light: "#eaeae7" },
            { tag: "fixed edAccent", prop: "edAccent", dark: "#c8a46c", light: "#c8a46c" },
            { tag: "fixed edCanvas", prop: "edCanvas", dark: "#929292", light: "#929292" },
            { tag: "fixed edOnAccent", prop: "edOnAccent", dark: "#17130c", light: "#17130c" },
            { tag: "fixed edDim", prop: "edDim", dark: "#99000000", light: "#99000000" }
        ];
    }

    function test_pairs(data) {
        Theme.dark = true;
        compare(String(Theme[data.prop]), data.dark);
        Theme.dark = false;
        compare(String(Theme[data.prop]), data.light);
        Theme.dark = true;
        compare(String(Theme[data.prop]), data.dark);
    }

    function test_editorTints() {
        for (const [prop, alpha] of [["edAccentSoft", 0.16], ["edAccentSoftHover", 0.24], ["edAccentLine", 0.35]]) {
            Theme.dark = false;
            const c = Theme[prop];
            fuzzyCompare(c.r, 0.784, 0.003, prop);
            fuzzyCompare(c.g, 0.643, 0.003, prop);
            fuzzyCompare(c.b, 0.424, 0.003, prop);
            fuzzyCompare(c.a, alpha, 0.003, prop);
        }
    }

    function test_sizes() {
        compare(Theme.radius, 6);
        compare(Theme.radiusLarge, 10);
        compare(Theme.fontSmall, 11);
        compare(Theme.fontBody, 13);
        compare(Theme.fontTitle, 16);
        compare(Theme.fontDisplay, 26);
        compare(Theme.gap, 8);
        compare(Theme.pad, 16);
        compare(Theme.padLarge, 28);
        compare(Theme.fontHeading, 20);
        compare(Theme.edFont, 12);
    }

    // Each control keeps its own pace; neighbouring values must not merge.
    function test_timing_data() {
        return [
            { tag: "menu fade in", prop: "durationPopupIn", ms: 110 },
            { tag: "menu growth", prop: "durationPopupGrow", ms: 140 },
            { tag: "menu fade out", prop: "durationPopupOut", ms: 80 },
            { tag: "sheet fade in", prop: "durationSheetIn", ms: 160 },
            { tag: "sheet growth", prop: "durationSheetGrow", ms: 200 },
            { tag: "sheet fade out", prop: "durationSheetOut", ms: 110 },
            { tag: "entry highlight", prop: "durationHighlight", ms: 90 },
            { tag: "icon button", prop: "durationIconButton", ms: 100 },
            { tag: "button", prop: "durationControl", ms: 110 },
            { tag: "segment", prop: "durationSegment", ms: 130 },
            { tag: "page fade", prop: "durationPage", ms: 170 },
            { tag: "section fold", prop: "durationFold", ms: 180 },
            { tag: "editor chrome", prop: "durationSlow", ms: 260 },
            { tag: "timeline rise", prop: "durationRise", ms: 620 },
            { tag: "splash sweep", prop: "durationSweep", ms: 1300 },
            { tag: "tip of a place", prop: "toolTipDelayQuick", ms: 400 },
            { tag: "tip of an icon button", prop: "toolTipDelayIcon", ms: 500 },
            { tag: "tip of a button", prop: "toolTipDelayButton", ms: 600 },
            { tag: "tip of a field", prop: "toolTipDelayField", ms: 700 },
            { tag: "reset hint", prop: "toolTipDelayHint", ms: 900 }
        ];
    }

    function test_timing(data) {
        compare(Theme[data.prop], data.ms);
    }

    function test_labelColor_data() {
        return [
            { tag: "red", name: "red", result: "#d8574f" },
            { tag: "yellow", name: "yellow", result: "#dfb83a" },
            { tag: "green", name: "green", result: "#5aad6a" },
            { tag: "blue", name: "blue", result: "#4c8cd8" },
            { tag: "purple", name: "purple", result: "#9a6dcf" },
            { tag: "empty", name: "", result: "transparent" },
            { tag: "capitalised", name: "Red", result: "transparent" },
            { tag: "other", name: "orange", result: "transparent" },
            { tag: "object member", name: "toString", result: "transparent" }
        ];
    }

    function test_labelColor(data) {
        compare(Theme.labelColor(data.name), data.result);
        Theme.dark = false;
        compare(Theme.labelColor(data.name), data.result);
    }
}
