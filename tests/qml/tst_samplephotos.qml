import QtQuick
import QtTest
import BrevoTest
import Brevolinta

Item {
    id: root

    width: 400
    height: 400

    TestCase {
        name: "SamplePhotos"
        when: windowShown

        Component {
            id: photoComponent

            SamplePhoto {}
        }

        Component {
            id: placeComponent

            Item {
                width: 50
                height: 70
            }
        }

        Component {
            id: imageComponent

            Image {
                asynchronous: false
            }
        }

        function test_hash_data() {
            return [
                { tag: "abc", key: "abc", hash: 440920331 },
                { tag: "empty", key: "", hash: 2166136261 },
                { tag: "a", key: "a", hash: 0xe40c292c },
                { tag: "foobar", key: "foobar", hash: 0xbf9cf968 }
            ];
        }

        function test_hash(data) {
            compare(SamplePhotos.hash(data.key), data.hash);
        }

        function test_pad() {
            compare(SamplePhotos.pad(7, 3), "007");
            compare(SamplePhotos.pad(12, 2), "12");
            compare(SamplePhotos.pad(123, 2), "123");
        }

        function test_url_data() {
            return [
                { tag: "abc wide 0", key: "abc", slot: 0, wide: true, file: "wedding-l-12.jpg" },
                { tag: "abc wide 1", key: "abc", slot: 1, wide: true, file: "wedding-l-19.jpg" },
                { tag: "abc tall 0", key: "abc", slot: 0, wide: false, file: "wedding-p-072.jpg" },
                { tag: "abc tall 1", key: "abc", slot: 1, wide: false, file: "wedding-p-083.jpg" },
                { tag: "empty wide 0", key: "", slot: 0, wide: true, file: "wedding-l-02.jpg" },
                { tag: "empty tall 0", key: "", slot: 0, wide: false, file: "wedding-p-081.jpg" },
                { tag: "e acute wide 0", key: "é", slot: 0, wide: true, file: "wedding-l-11.jpg" }
            ];
        }

        function test_url(data) {
            compare(SamplePhotos.url(data.key, data.slot, data.wide), "qrc:/qt/qml/Brevolinta/" + data.file);
        }

        function test_noRepeatWithinKey_data() {
            return [{ tag: "abc", key: "abc" }, { tag: "layout id", key: "builtin:spread-3-mixed" }, { tag: "high hash", key: "zzzzzzzz" }];
        }

        function test_noRepeatWithinKey(data) {
            for (const [wide, count] of [[true, SamplePhotos.landscapeCount], [false, SamplePhotos.portraitCount]]) {
                const seen = new Set();
                for (let slot = 0; slot < count; ++slot)
                    seen.add(SamplePhotos.url(data.key, slot, wide));
                compare(seen.size, count);
                compare(SamplePhotos.url(data.key, count, wide), SamplePhotos.url(data.key, 0, wide));
            }
        }

        function test_everyPictureLoads() {
            compare(SamplePhotos.landscapeCount, 30);
            compare(SamplePhotos.portraitCount, 109);
            const image = createTemporaryObject(imageComponent, root);
            for (const [prefix, count, digits, w, h] of [["wedding-l-", 30, 2, 400, 298], ["wedding-p-", 109, 3, 223, 400]]) {
                for (let n = 1; n <= count; ++n) {
                    image.source = "qrc:/qt/qml/Brevolinta/" + prefix + SamplePhotos.pad(n, digits) + ".jpg";
                    compare(image.status, Image.Ready, image.source);
                    compare(image.implicitWidth, w, image.source);
                    compare(image.implicitHeight, h, image.source);
                }
            }
        }

        function test_wide_data() {
            return [
                { tag: "exactly 1.25", width: 125, height: 100, wide: false },
                { tag: "just wider", width: 126, height: 100, wide: true },
                { tag: "tall", width: 80, height: 120, wide: false }
            ];
        }

        function test_wide(data) {
            const photo = createTemporaryObject(photoComponent, root, { key: "abc", width: data.width, height: data.height });
            compare(photo.wide, data.wide);
            const picture = findChild(photo, "samplePicture");
            compare(String(picture.source), SamplePhotos.url("abc", 0, data.wide));
            tryCompare(picture, "status", Image.Ready, Waits.limit);
            tryCompare(picture, "opacity", 1, Waits.limit);
            compare(picture.fillMode, Image.PreserveAspectCrop);
            verify(photo.clip);
        }

        function test_pictureFollowsFrame_data() {
            return [
                { tag: "tiny", width: 12, height: 20, whole: false },
                { tag: "card frame", width: 60, height: 45, whole: false },
                { tag: "tall frame", width: 40, height: 150, whole: false },
                { tag: "large", width: 300, height: 260, whole: true }
            ];
        }

        // A frame that appears has its picture decoded at no more than about
        // its own size in device pixels, yet covering it.
        function test_pictureFollowsFrame(data) {
            const photo = createTemporaryObject(photoComponent, root, { key: "abc" });
            const picture = findChild(photo, "samplePicture");
            photo.width = data.width;
            photo.height = data.height;
            tryCompare(picture, "status", Image.Ready, Waits.limit);
            const w = data.width * Screen.devicePixelRatio;
            const h = data.height * Screen.devicePixelRatio;
            const full = photo.wide ? [400, 298] : [223, 400];
            if (data.whole) {
                compare(picture.implicitWidth, full[0]);
                compare(picture.implicitHeight, full[1]);
                return;
            }
            verify(picture.implicitWidth >= Math.floor(w) && picture.implicitHeight >= Math.floor(h),
                   picture.implicitWidth + "x" + picture.implicitHeight);
            verify(Math.min(picture.implicitWidth / w, picture.implicitHeight / h) <= 1.6,
                   picture.implicitWidth + "x" + picture.implicitHeight);
        }

        function test_cachedPictureShowsAtOnce() {
            const first = createTemporaryObject(photoComponent, root, { key: "cached", width: 50, height: 70 });
            tryCompare(findChild(first, "samplePicture"), "opacity", 1, Waits.limit);
            // Sized after it is made, as a frame filling its place is.
            const place = createTemporaryObject(placeComponent, root);
            const again = createTemporaryObject(photoComponent, place, { key: "cached" });
            again.anchors.fill = place;
            const picture = findChild(again, "samplePicture");
            compare(picture.status, Image.Ready);
            compare(picture.opacity, 1);
        }

        function test_tooSmallLoadsNothing_data() {
            return [{ tag: "narrow", width: 2, height: 50 }, { tag: "low", width: 50, height: 2 }];
        }

        function test_tooSmallLoadsNothing(data) {
            const photo = createTemporaryObject(photoComponent, root, { key: "abc", width: data.width, height: data.height });
            verify(!photo.visible);
            compare(String(findChild(photo, "samplePicture").source), "");
            photo.width = 60;
            photo.height = 60;
            verify(photo.visible);
            verify(String(findChild(photo, "samplePicture").source) !== "");
            photo.width = 2;
            compare(String(findChild(photo, "samplePicture").source), "");
        }

        function test_cornerRing_data() {
            return [
                { tag: "square", radius: 0.5, shown: false },
                { tag: "rounded", radius: 8, shown: true },
                { tag: "circle", radius: 40, shown: true }
            ];
        }

        function test_cornerRing(data) {
            const photo = createTemporaryObject(photoComponent, root, { key: "k", width: 80, height: 100, radius: data.radius, surround: "#123456" });
            const ring = findChild(photo, "sampleCornerRing");
            compare(ring.visible, data.shown);
            if (!data.shown)
                return;
            const r = data.radius * 0.5 + 1;
            compare(ring.x, -r);
            compare(ring.y, -r);
            compare(ring.width, 80 + 2 * r);
            compare(ring.height, 100 + 2 * r);
            compare(ring.radius, data.radius + r);
            compare(ring.border.width, r);
            compare(ring.border.color, Qt.color("#123456"));
            compare(ring.color, Qt.rgba(0, 0, 0, 0));
        }
    }
}
