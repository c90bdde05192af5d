pragma Singleton
import QtQuick

// How the controls write numbers: fixed point with a "." whatever the locale,
// and how they read what the user typed, where a comma may be the decimal mark.
QtObject {
    // Exactly `decimals` digits after the point, halves away from zero, no grouping.
    function fixed(value: real, decimals: int): string {
        return value.toFixed(Math.max(0, decimals));
    }

    // The typed text as a number (the first comma read as a point), or NaN.
    function parse(text: string): real {
        return Number(text.replace(",", "."));
    }
}
