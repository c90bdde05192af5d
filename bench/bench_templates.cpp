// Times applying a template of eight frames to eight photographs with shape
// matching, as layout matching does for every template of the photo count on
// each drop, against one 16.7 ms frame of a 60 Hz display.
#include "albumops.h"
#include "machineload.h"
#include "templates.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace brevo;

int main()
{
    // Eight frames of distinct shapes: a row of four over a row of four, unequal widths.
    AlbumTemplate t;
    t.name = "Eight";
    t.spread = true;
    t.blocks = {
        {"spread", *TemplateNode::fromText("V(H(1:P,2:P,3:P,4:P),H(5:P,6:P,7:P,8:P))").value}};
    const Album album = templates::referenceAlbum(true);
    // Photographs given in the worst order: the widest to the narrowest frame.
    AlbumSpread spread = albumops::makeSpread();
    QHash<QString, double> aspects;
    for (int i = 0; i < 8; ++i) {
        AlbumLayer frame = albumops::makeFrame(QRectF(0, 0, 10, 10));
        frame.asset = QString("photo%1").arg(i);
        spread.layers.append(frame);
        aspects.insert(frame.asset, 0.3 + 0.2 * (7 - i));
    }
    TemplateOptions options;
    options.matchShapes = true;

    const int rounds = 2000;
    QElapsedTimer timer;
    timer.start();
    int placed = 0;
    for (int i = 0; i < rounds; ++i)
        placed += templates::apply(t, album, spread, options, aspects).value->placed;
    const double ms = timer.nsecsElapsed() / 1e6 / rounds;
    const double frame = 1000.0 / 60;
    std::printf(
        "apply, 8 photographs into 8 frames, matching shapes: %.4f ms per call = %.4f frame "
        "(goal <= 0.02 frame)%s; placed %d; load %s\n",
        ms, ms / frame, ms / frame <= 0.02 ? "" : " MISSED", placed / rounds,
        loadAverage().c_str());
    return 0;
}
