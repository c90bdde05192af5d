import QtQuick

// Stand-in for the crop frame drawn over the picture.
Item {
    property real lockedAspect: 0
    property string guide: "thirds"
    property int guideFlip: 0
}
