#pragma once

#include <QImage>
#include <QStringList>

namespace brevo::analysis
{

// Three cheap facts about one photograph; every field is zero for a null image.
struct Result {
    bool valid = false;
    double sharpness = 0;     // variance of the Laplacian of the luma (0–255)
    double colourfulness = 0; // opponent-colour spread plus 0.3 × length of the mean
    quint64 hash = 0;         // average hash of the 8 × 8 grey reduction
};

// Measures a copy of image scaled to fit 160 × 160 px; the image is only read,
// so any number of calls may run at once.
Result analyze(const QImage& image);

// Number of bit positions in which two hashes differ.
int hashDistance(quint64 a, quint64 b);

// What automatic building looks at, and what it does not judge, as phrases
// that follow "Looks at: " and "Does not look at: ".
QStringList capabilities();
QStringList limitations();

} // namespace brevo::analysis
