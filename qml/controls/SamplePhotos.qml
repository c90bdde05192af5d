pragma Singleton
import QtQuick

// Picks a sample photograph for a frame of a layout or design preview: the same
// key always gives the same pictures, and the frames of one key do not repeat.
QtObject {
    readonly property int portraitCount: 109
    readonly property int landscapeCount: 30

    // 32-bit FNV-1a over the key's UTF-16 code units.
    function hash(key): real {
        const text = String(key);
        let h = 2166136261;
        for (let i = 0; i < text.length; ++i) {
            h = (h ^ text.charCodeAt(i)) >>> 0;
            h = Math.imul(h, 16777619) >>> 0;
        }
        return h;
    }

    function pad(n, width: int): string {
        let text = String(n);
        while (text.length < width)
            text = "0" + text;
        return text;
    }

    function url(key, slot: int, wide: bool): string {
        const h = hash(key);
        const file = wide ? "wedding-l-" + pad((h + 7 * slot) % landscapeCount + 1, 2) + ".jpg"
                          : "wedding-p-" + pad((h + 11 * slot) % portraitCount + 1, 3) + ".jpg";
        return String(Qt.resolvedUrl("../" + file));
    }
}
