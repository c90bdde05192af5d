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

    // Every picture's address, made once: frames ask for theirs by the
    // thousand while a gallery scrolls, and each text made anew would grow
    // the script heap towards its next collection.
    readonly property var landscapeUrls: urls("wedding-l-", landscapeCount, 2)
    readonly property var portraitUrls: urls("wedding-p-", portraitCount, 3)

    function urls(prefix: string, count: int, digits: int): var {
        const list = [];
        for (let n = 1; n <= count; ++n)
            list.push(String(Qt.resolvedUrl("../" + prefix + pad(n, digits) + ".jpg")));
        return list;
    }

    function url(key, slot: int, wide: bool): string {
        const h = hash(key);
        return wide ? landscapeUrls[(h + 7 * slot) % landscapeCount] : portraitUrls[(h + 11 * slot) % portraitCount];
    }
}
