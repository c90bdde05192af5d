pragma Singleton
import QtQuick

// How the controls write numbers: fixed point with a "." whatever the locale,
// and how they read what the user typed, where a comma may be the decimal mark.
QtObject {
    // Exactly `decimals` digits after the point, halves away from zero, no grouping.
    function fixed(value: real, decimals: int): string {
        return value.toFixed(Math.max(0, decimals));
    }

    // A length in its unit to the step worth showing (0.1 mm, 0.01 cm and in,
    // whole pixels), without trailing zeros: 12, 7.87, 29.7.
    // Nothing for a length not known yet (an album still loading).
    function length(value: real, unit: string): string {
        if (typeof value !== "number" || !isFinite(value))
            return "";
        const decimals = unit === "mm" ? 1 : unit === "px" ? 0 : 2;
        const fixed = value.toFixed(decimals);
        const text = fixed.includes(".") ? fixed.replace(/\.?0+$/, "") : fixed;
        return text === "-0" ? "0" : text;
    }

    // The typed text as a number (the first comma read as a point), or NaN.
    function parse(text: string): real {
        return Number(text.replace(",", "."));
    }
}
