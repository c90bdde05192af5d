#pragma once

#include <QByteArray>
#include <QList>
#include <QPointF>

namespace brevo
{

// One spot removal, clone or red-eye correction. Positions are shares of the
// source photograph's width and height; the radius a share of its long side.
struct HealStroke {
    double radius = 0.02;
    QList<QPointF> points;
    QByteArray maskPng;  // a painted removal mask, PNG
    bool redEye = false; // corrects at the first point only
    bool clone = false;  // copies from offset instead of synthesising
    QPointF offset;

    bool operator==(const HealStroke& other) const;
};

} // namespace brevo
