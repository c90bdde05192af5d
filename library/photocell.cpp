#include "photocell.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <utility>

namespace brevo
{

namespace
{

// The list's role names, in the order of the cell's fields.
constexpr const char* kRoleNames[] = {"fileName", "thumb",        "isRaw",  "missing",
                                      "selected", "format",       "stars",  "colorLabel",
                                      "flag",     "userRotation", "edited", "recipeUnread"};

} // namespace

PhotoCell::PhotoCell(QObject* parent) : QObject(parent) { m_roles.fill(-1); }

void PhotoCell::setModel(QAbstractItemModel* model)
{
    if (model == m_model) return;
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_model = model;
    m_roles.fill(-1);
    m_rolesKnown = false;
    if (model) {
        const auto all = [this] { follow(); };
        // Rows coming or going move only the rows after them: a list that
        // grows or shrinks at its end leaves the cells in sight alone.
        const auto from = [this](const QModelIndex&, int first) {
            if (m_index >= first) follow();
        };
        m_connections = {
            connect(model, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                        refreshRows(from.row(), to.row(), roles);
                    }),
            connect(model, &QAbstractItemModel::rowsInserted, this, from),
            connect(model, &QAbstractItemModel::rowsRemoved, this, from),
            connect(model, &QAbstractItemModel::rowsMoved, this, all),
            connect(model, &QAbstractItemModel::layoutChanged, this, all),
            connect(model, &QAbstractItemModel::modelReset, this,
                    [this] {
                        m_rolesKnown = false;
                        follow();
                    }),
        };
    }
    emit modelChanged();
    refresh();
}

void PhotoCell::setIndex(int index)
{
    if (index == m_index) return;
    m_index = index;
    emit indexChanged();
    refresh();
}

void PhotoCell::setActive(bool active)
{
    if (active == m_active) return;
    m_active = active;
    emit activeChanged();
    refresh();
}

void PhotoCell::setImmediate(bool immediate)
{
    if (immediate == m_immediate) return;
    m_immediate = immediate;
    emit immediateChanged();
    if (immediate && m_waiting) refresh(m_waiting);
}

void PhotoCell::follow(quint32 fields)
{
    if (!m_active) return;
    if (m_immediate) {
        refresh(fields, true);
    } else {
        if (!m_waiting) catchUpLater();
        m_waiting |= fields;
    }
}

bool PhotoCell::afterFrame(std::function<void()> work)
{
    // After the frame's hand-over rather than after the events already
    // waiting: the window's request for that frame is one of them.
    const auto* item = qobject_cast<const QQuickItem*>(parent());
    QQuickWindow* window = item ? item->window() : nullptr;
    if (!window || !window->isExposed()) return false;
    connect(window, &QQuickWindow::afterSynchronizing, this, std::move(work),
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    window->update();
    return true;
}

void PhotoCell::catchUpLater()
{
    const auto catchUp = [this] {
        if (m_waiting) refresh(m_waiting);
    };
    // A cell out of sight would otherwise still be caught up before the
    // frame that shows the change.
    if (!afterFrame(catchUp)) QMetaObject::invokeMethod(this, catchUp, Qt::QueuedConnection);
}

void PhotoCell::releaseThumb()
{
    // A cell set aside takes its picture when it is active again.
    if (!m_thumbHeld || !m_active) return;
    m_thumbHeld = false;
    const bool changed = m_heldThumb != m_values[Thumb];
    m_values[Thumb] = std::exchange(m_heldThumb, QVariant());
    emit thumbHeldChanged();
    if (changed) emit thumbChanged();
}

void PhotoCell::findRoles()
{
    const QHash<int, QByteArray> names = m_model->roleNames();
    for (size_t f = 0; f < FieldCount; ++f)
        m_roles[f] = names.key(kRoleNames[f], -1);
    m_rolesKnown = !names.isEmpty();
}

void PhotoCell::refreshRows(int first, int last, const QList<int>& roles)
{
    if (m_index < first || m_index > last) return;
    if (roles.isEmpty()) {
        follow();
        return;
    }
    // Only the fields whose roles changed: a selection change names one role
    // for every row.
    quint32 fields = 0;
    for (const int role : roles)
        for (size_t f = 0; f < FieldCount; ++f)
            if (m_roles[f] == role) fields |= 1u << f;
    if (fields) follow(fields);
}

void PhotoCell::refresh(quint32 fields, bool holdThumb)
{
    m_waiting = 0;
    if (!m_active) return;
    using Signal = void (PhotoCell::*)();
    static constexpr Signal kChanged[FieldCount] = {
        &PhotoCell::fileNameChanged, &PhotoCell::thumbChanged,
        &PhotoCell::isRawChanged,    &PhotoCell::missingChanged,
        &PhotoCell::selectedChanged, &PhotoCell::formatChanged,
        &PhotoCell::starsChanged,    &PhotoCell::colorLabelChanged,
        &PhotoCell::flagChanged,     &PhotoCell::userRotationChanged,
        &PhotoCell::editedChanged,   &PhotoCell::recipeUnreadChanged};

    const bool valid = m_model && m_index >= 0 && m_index < m_model->rowCount();
    if (valid && !m_rolesKnown) {
        findRoles();
        fields = kAllFields;
    }
    if (valid != m_valid) fields = kAllFields;
    const QModelIndex at = valid ? m_model->index(m_index, 0) : QModelIndex();
    bool changed[FieldCount] = {};
    bool heldChanged = false;
    for (size_t f = 0; f < FieldCount; ++f) {
        if (!(fields & (1u << f))) continue;
        QVariant next = valid && m_roles[f] >= 0 ? m_model->data(at, m_roles[f]) : QVariant();
        if (f == Thumb) {
            // A held thumbnail gives way to a newer one, or to none.
            const bool hold = holdThumb && next != m_values[f] && !next.toString().isEmpty() &&
                              (m_thumbHeld || afterFrame([this] { releaseThumb(); }));
            if (hold) {
                heldChanged = !m_thumbHeld;
                m_thumbHeld = true;
                m_heldThumb = std::move(next);
                continue;
            }
            if (m_thumbHeld) {
                m_thumbHeld = false;
                m_heldThumb = QVariant();
                heldChanged = true;
            }
        }
        if (next != m_values[f]) {
            m_values[f] = std::move(next);
            changed[f] = true;
        }
    }
    // Every value is in place before any change is announced, so a binding
    // that reads two of them never sees half of a photograph.
    if (valid != m_valid) {
        m_valid = valid;
        emit validChanged();
    }
    if (heldChanged) emit thumbHeldChanged();
    for (size_t f = 0; f < FieldCount; ++f)
        if (changed[f]) (this->*kChanged[f])();
}

GridRows::GridRows(QObject* parent) : QAbstractListModel(parent) {}

void GridRows::setCount(int count)
{
    count = std::max(0, count);
    if (count == m_rows) return;
    if (count > m_rows) {
        beginInsertRows({}, m_rows, count - 1);
        m_rows = count;
        endInsertRows();
    } else {
        beginRemoveRows({}, count, m_rows - 1);
        m_rows = count;
        endRemoveRows();
    }
    emit countChanged();
}

int GridRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

QVariant GridRows::data(const QModelIndex&, int) const { return {}; }

} // namespace brevo
