#include "backgroundrun.h"
#include "foundation.h"
#include "photolistmodel.h"
#include "projectsession.h"

#include <QCollator>
#include <QThreadPool>

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <vector>

// Which photographs the list shows and in which order: the filters, the sort
// keys and the texts a search looks in.

namespace brevo
{

namespace
{

constexpr int kNoLabel = 99;
constexpr int kNoText = -1;

// Unknown labels, the empty one included, sort after the five colours.
int labelRank(const QString& label)
{
    static const QStringList order = {QStringLiteral("red"), QStringLiteral("yellow"),
                                      QStringLiteral("green"), QStringLiteral("blue"),
                                      QStringLiteral("purple")};
    const qsizetype at = order.indexOf(label);
    return at < 0 ? kNoLabel : int(at);
}

// Qt's collator ignores numeric mode in the C locale, which would put IMG_10
// before IMG_9; names are then compared as English text.
QCollator nameCollator()
{
    const QLocale locale =
        QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Ranks by the collator, equal texts sharing one so that they keep their
// project order; an empty text ranks kNoText when emptyIsNone. Each distinct
// text is collated once: a project's photographs come from a handful of
// cameras.
std::vector<int> collatedRanks(const QStringList& texts, bool emptyIsNone)
{
    QHash<QString, int> slotByText;
    std::vector<int> slotOf(size_t(texts.size()));
    QStringList distinct;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto it = slotByText.constFind(texts.at(i));
        if (it == slotByText.cend()) {
            it = slotByText.insert(texts.at(i), int(distinct.size()));
            distinct.append(texts.at(i));
        }
        slotOf[size_t(i)] = *it;
    }
    const QCollator collator = nameCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(distinct.size()));
    for (const QString& text : std::as_const(distinct))
        keys.push_back(collator.sortKey(text));
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&keys](int l, int r) { return keys[size_t(l)].compare(keys[size_t(r)]) < 0; });
    std::vector<int> slotRank(keys.size(), 0);
    int rank = 0;
    for (size_t i = 1; i < order.size(); ++i) {
        if (keys[size_t(order[i - 1])].compare(keys[size_t(order[i])]) != 0) ++rank;
        slotRank[size_t(order[i])] = rank;
    }
    std::vector<int> ranks(slotOf.size());
    for (size_t i = 0; i < ranks.size(); ++i) {
        const bool none = emptyIsNone && distinct.at(slotOf[i]).isEmpty();
        ranks[i] = none ? kNoText : slotRank[size_t(slotOf[i])];
    }
    return ranks;
}

// The texts a search looks in, joined by a character no typed search holds,
// so that one pass over them replaces one per field, and case-folded as a
// case-blind comparison folds each character, so that the pass is a plain
// search.
constexpr QChar kFieldBreak = u'\0';

QString searchText(const QString& fileName, const PhotoMetadata& metadata, const QStringList& tags)
{
    QString text = fileName + kFieldBreak + metadata.cameraName() + kFieldBreak + metadata.lens;
    for (const QString& tag : tags)
        text += kFieldBreak + tag;
    return text.toCaseFolded();
}

QString searchText(const PhotoAsset& photo)
{
    return searchText(photo.fileName, photo.metadata, photo.marks.tags);
}

// The search as it is compared: trimmed and folded; empty for none.
QString searchKey(const QString& filterText)
{
    return filterText.trimmed().toCaseFolded();
}

bool holds(const QString& text, const QString& search)
{
    return !search.contains(kFieldBreak) && text.contains(search);
}

constexpr int kAnyFlag = 2;

int wantedFlag(const QString& filter)
{
    if (filter == QLatin1String("pick")) return 1;
    if (filter == QLatin1String("reject")) return -1;
    if (filter == QLatin1String("unflagged")) return 0;
    return kAnyFlag;
}

} // namespace

bool PhotoListModel::passesMarksAndPlaces(const PhotoAsset& photo, const QSet<QString>* binIds,
                                          int flag) const
{
    if (binIds && !binIds->contains(photo.id)) return false;
    const PhotoMarks& marks = photo.marks;
    if (marks.stars < m_minStars) return false;
    if (!m_labelFilter.isEmpty() && marks.colorLabel != m_labelFilter) return false;
    if (flag != kAnyFlag && marks.flag != flag) return false;
    if (m_missingOnly && !m_missingIds.contains(photo.id)) return false;
    if (m_unusedOnly && m_usedIds.contains(photo.id)) return false;
    if (!m_folderFilter.isEmpty() && folderKey(photo) != m_folderFilter) return false;
    if (!m_dayFilter.isEmpty() && dayKey(photo) != m_dayFilter) return false;
    return m_cameraFilter.isEmpty() || cameraKey(photo) == m_cameraFilter;
}

QList<int> PhotoListModel::computeRows() const
{
    QList<int> rows;
    if (!m_session) return rows;
    QSet<QString> binIds;
    const bool byBin = !m_binFilter.isEmpty();
    if (byBin) {
        for (const Bin& bin : m_session->bins())
            if (bin.id == m_binFilter) binIds = bin.assetIds;
    }
    const QList<PhotoAsset>& assets = m_session->assets();
    const QString search = searchKey(m_filterText);
    const std::vector<QString>* texts = search.isEmpty() ? nullptr : &searchTexts();
    const int flag = wantedFlag(m_flagFilter);
    rows.reserve(assets.size());
    for (const int i : sortOrder()) {
        if (passesMarksAndPlaces(assets.at(i), byBin ? &binIds : nullptr, flag) &&
            (!texts || holds((*texts)[size_t(i)], search)))
            rows.append(i);
    }
    return rows;
}

namespace
{

// Every position, in the order of its bucket from 0 to buckets - 1 and in
// project order within one: one pass where a sort of ten thousand keys would
// cost a good part of a filter change's frame.
template <typename BucketOf>
std::vector<int> bucketOrder(size_t n, int buckets, BucketOf bucketOf)
{
    std::vector<int> bucket(n), starts(size_t(buckets) + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        bucket[i] = std::clamp(bucketOf(i), 0, buckets - 1);
        ++starts[size_t(bucket[i]) + 1];
    }
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i)
        order[size_t(starts[size_t(bucket[i])]++)] = int(i);
    return order;
}

} // namespace

// All photographs in the order of the sort key and direction; equal keys keep
// their project order, and photographs without a date, a label or a camera
// come last in both directions.
const std::vector<int>& PhotoListModel::sortOrder() const
{
    const QString slot = m_sortKey + (m_sortDescending ? u'-' : u'+');
    const QList<PhotoAsset>& assets = m_session->assets();
    const size_t n = size_t(assets.size());
    if (const auto kept = m_orders.constFind(slot); kept != m_orders.cend() && kept->size() == n)
        return *kept;

    constexpr qint64 kLast = std::numeric_limits<qint64>::max();
    const bool down = m_sortDescending;
    const qint64 d = down ? -1 : 1;
    const auto projectOrder = [n] {
        std::vector<int> all(n);
        std::iota(all.begin(), all.end(), 0);
        return all;
    };
    std::vector<int> order;
    std::function<qint64(size_t)> key;
    const bool byName = m_sortKey == QLatin1String("name");
    if (m_sortKey == QLatin1String("manual")) {
        order = projectOrder();
        if (down) std::reverse(order.begin(), order.end());
    } else if (byName || m_sortKey == QLatin1String("camera")) {
        const std::vector<int>& ranks = textRanks(byName);
        key = [&ranks, d](size_t i) { return ranks[i] == kNoText ? kLast : d * ranks[i]; };
    } else if (m_sortKey == QLatin1String("rating")) {
        constexpr int kMost = 5;
        order = bucketOrder(n, kMost + 1, [&assets, down](size_t i) {
            const int stars = assets.at(qsizetype(i)).marks.stars;
            return down ? kMost - stars : stars;
        });
    } else if (m_sortKey == QLatin1String("label")) {
        // The five colours, then everything else.
        constexpr int kColours = 5;
        order = bucketOrder(n, kColours + 1, [&assets, down](size_t i) {
            const int rank = labelRank(assets.at(qsizetype(i)).marks.colorLabel);
            return rank == kNoLabel ? kColours : down ? kColours - 1 - rank : rank;
        });
    } else if (m_sortKey == QLatin1String("captured")) {
        key = [&assets, d](size_t i) {
            const QDateTime& t = assets.at(qsizetype(i)).metadata.capturedAt;
            return t.isValid() ? d * t.toMSecsSinceEpoch() : kLast;
        };
    } else {
        order = projectOrder();
    }
    if (key) {
        std::vector<std::pair<qint64, int>> keyed(n);
        for (size_t i = 0; i < n; ++i)
            keyed[i] = {key(i), int(i)};
        std::sort(keyed.begin(), keyed.end());
        order.resize(n);
        for (size_t i = 0; i < n; ++i)
            order[i] = keyed[i].second;
    }
    return *m_orders.emplace(slot, std::move(order));
}

PhotoListModel::TextKeys PhotoListModel::makeTextKeys(const std::vector<TextFacts>& facts)
{
    QStringList names, cameras;
    TextKeys keys;
    names.reserve(qsizetype(facts.size()));
    cameras.reserve(qsizetype(facts.size()));
    keys.searchTexts.reserve(facts.size());
    for (const TextFacts& f : facts) {
        names.append(f.fileName);
        cameras.append(f.metadata.cameraName());
        keys.searchTexts.push_back(searchText(f.fileName, f.metadata, f.tags));
    }
    keys.ranks = {collatedRanks(names, false), collatedRanks(cameras, true)};
    return keys;
}

QFuture<PhotoListModel::TextKeys> PhotoListModel::makeTextKeysAsync() const
{
    std::vector<TextFacts> facts;
    const QList<PhotoAsset>& assets = m_session->assets();
    facts.reserve(size_t(assets.size()));
    for (const PhotoAsset& p : assets)
        facts.push_back({p.fileName, p.metadata, p.marks.tags});
    return startInBackground<TextKeys>(QThreadPool::globalInstance(), &m_ranking,
                                       [facts = std::move(facts)] { return makeTextKeys(facts); });
}

void PhotoListModel::startRanking()
{
    if (m_session && !m_ranking.isValid() &&
        m_ranks.names.size() != size_t(m_session->assets().size()))
        m_ranking = makeTextKeysAsync();
}

bool PhotoListModel::textKeysMade() const
{
    return (m_session && m_ranks.names.size() == size_t(m_session->assets().size())) ||
           (m_ranking.isValid() && m_ranking.isFinished());
}

// Waits for the keys being made, or makes them here if that has not started.
void PhotoListModel::takeTextKeys() const
{
    if (!m_ranking.isValid()) m_ranking = makeTextKeysAsync();
    handoff::acquire(&m_ranking);
    TextKeys keys = m_ranking.takeResult();
    m_ranking = {};
    m_ranks = std::move(keys.ranks);
    m_searchTexts = std::move(keys.searchTexts);
}

const std::vector<int>& PhotoListModel::textRanks(bool byName) const
{
    if (m_ranks.names.size() != size_t(m_session->assets().size())) takeTextKeys();
    return byName ? m_ranks.names : m_ranks.cameras;
}

const std::vector<QString>& PhotoListModel::searchTexts() const
{
    const QList<PhotoAsset>& assets = m_session->assets();
    // Texts alone are quicker made here than the ranks with them.
    if (m_searchTexts.size() != size_t(assets.size()) && m_ranking.isValid() &&
        m_ranking.isFinished())
        takeTextKeys();
    if (m_searchTexts.size() != size_t(assets.size())) {
        m_searchTexts.clear();
        m_searchTexts.reserve(size_t(assets.size()));
        for (const PhotoAsset& p : assets)
            m_searchTexts.push_back(searchText(p));
    }
    return m_searchTexts;
}

// Names, capture facts or the photographs themselves changed.
void PhotoListModel::forgetSortKeys()
{
    m_ranks = {};
    // A job not yet running need not run at all.
    m_ranking.cancel();
    m_ranking = {};
    m_orders.clear();
    m_searchTexts.clear();
    if (m_session) m_rankTimer.start();
}

void PhotoListModel::refreshSearchTexts(const QSet<QString>& ids)
{
    if (m_searchTexts.empty()) return;
    const QList<PhotoAsset>& assets = m_session->assets();
    for (qsizetype i = 0; i < assets.size() && size_t(i) < m_searchTexts.size(); ++i)
        if (ids.contains(assets.at(i).id)) m_searchTexts[size_t(i)] = searchText(assets.at(i));
}

} // namespace brevo
