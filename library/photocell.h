#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QVariant>

#include <array>
#include <functional>

namespace brevo
{

// The marks and picture of the photograph at one row of a photo list, kept up
// to date as the list changes. A grid tile reads them through a cell instead
// of being made for its row, so that a grid can hand its tiles to other rows
// while it scrolls. Each value announces only its own change.
class PhotoCell : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    // A cell set aside by its view follows no change until it is active again.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // False for a cell out of sight: it follows a change of the list once
    // the change's first frame is handed to the renderer, so that frame
    // shows what is in sight sooner. Made true, it catches up at once.
    Q_PROPERTY(bool immediate READ immediate WRITE setImmediate NOTIFY immediateChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)
    // True while a cell in sight holds back the thumbnail of the photograph
    // a change of the list gave it, until that change's frame is handed to
    // the renderer: asking for a picture is the costliest part of following
    // a change, and the picture arrives later anyway. A tile shows no
    // picture meanwhile.
    Q_PROPERTY(bool thumbHeld READ thumbHeld NOTIFY thumbHeldChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY fileNameChanged)
    Q_PROPERTY(QString thumb READ thumb NOTIFY thumbChanged)
    Q_PROPERTY(bool isRaw READ isRaw NOTIFY isRawChanged)
    Q_PROPERTY(bool missing READ missing NOTIFY missingChanged)
    Q_PROPERTY(bool selected READ selected NOTIFY selectedChanged)
    Q_PROPERTY(QString format READ format NOTIFY formatChanged)
    Q_PROPERTY(int stars READ stars NOTIFY starsChanged)
    Q_PROPERTY(QString colorLabel READ colorLabel NOTIFY colorLabelChanged)
    Q_PROPERTY(int flag READ flag NOTIFY flagChanged)
    Q_PROPERTY(int userRotation READ userRotation NOTIFY userRotationChanged)
    Q_PROPERTY(bool edited READ edited NOTIFY editedChanged)
    Q_PROPERTY(bool recipeUnread READ recipeUnread NOTIFY recipeUnreadChanged)

  public:
    explicit PhotoCell(QObject* parent = nullptr);

    QAbstractItemModel* model() const { return m_model; }
    void setModel(QAbstractItemModel* model);
    int index() const { return m_index; }
    void setIndex(int index);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool immediate() const { return m_immediate; }
    void setImmediate(bool immediate);

    bool valid() const { return m_valid; }
    bool thumbHeld() const { return m_thumbHeld; }
    QString fileName() const { return value(FileName).toString(); }
    QString thumb() const { return value(Thumb).toString(); }
    bool isRaw() const { return value(IsRaw).toBool(); }
    bool missing() const { return value(Missing).toBool(); }
    bool selected() const { return value(Selected).toBool(); }
    QString format() const { return value(Format).toString(); }
    int stars() const { return value(Stars).toInt(); }
    QString colorLabel() const { return value(ColorLabel).toString(); }
    int flag() const { return value(Flag).toInt(); }
    int userRotation() const { return value(UserRotation).toInt(); }
    bool edited() const { return value(Edited).toBool(); }
    bool recipeUnread() const { return value(RecipeUnread).toBool(); }

  signals:
    void modelChanged();
    void indexChanged();
    void activeChanged();
    void immediateChanged();
    void validChanged();
    void thumbHeldChanged();
    void fileNameChanged();
    void thumbChanged();
    void isRawChanged();
    void missingChanged();
    void selectedChanged();
    void formatChanged();
    void starsChanged();
    void colorLabelChanged();
    void flagChanged();
    void userRotationChanged();
    void editedChanged();
    void recipeUnreadChanged();

  private:
    enum Field {
        FileName,
        Thumb,
        IsRaw,
        Missing,
        Selected,
        Format,
        Stars,
        ColorLabel,
        Flag,
        UserRotation,
        Edited,
        RecipeUnread,
        FieldCount
    };

    const QVariant& value(Field field) const { return m_values[size_t(field)]; }
    void findRoles();
    static constexpr quint32 kAllFields = (1u << FieldCount) - 1;

    // fields: a bit per field that may have changed.
    void follow(quint32 fields = kAllFields);
    // holdThumb: a new thumbnail waits for the frame hand-over.
    void refresh(quint32 fields = kAllFields, bool holdThumb = false);
    // Runs work once the window's next frame is handed to the renderer;
    // false, running nothing, without an exposed window.
    bool afterFrame(std::function<void()> work);
    void catchUpLater();
    void releaseThumb();
    void refreshRows(int first, int last, const QList<int>& roles);

    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_connections;
    int m_index = -1;
    bool m_active = true;
    bool m_immediate = true;
    // The fields a refresh still waits for, while one is on its way.
    quint32 m_waiting = 0;
    bool m_valid = false;
    bool m_thumbHeld = false;
    QVariant m_heldThumb;
    std::array<int, FieldCount> m_roles{};
    // False until the list names its roles: a list may name them only once
    // it has rows, and again after a reset.
    bool m_rolesKnown = false;
    std::array<QVariant, FieldCount> m_values{};
};

// The rows of a view that lays out its own contents per row (a grid's rows of
// tiles or cards): empty rows, as many as count says. Rows come and go only at
// the end, so a view keeps its rows, and what they hold, while the list
// behind them is filtered, sorted or searched.
class GridRows : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)

  public:
    explicit GridRows(QObject* parent = nullptr);

    int count() const { return m_rows; }
    void setCount(int count);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  signals:
    void countChanged();

  private:
    int m_rows = 0;
};

} // namespace brevo
