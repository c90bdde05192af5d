#pragma once

#include "album.h"
#include "foundation.h"
#include "projectsession.h"

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace brevo
{

// The open project's active document (album, collage or carousel) as the
// designer works on it: a working copy, the inspector's step not stored yet,
// a pointer gesture under way, and the typing into its fields with what it
// is for. Every change of the working copy goes through edit(), and only this
// stores it in the project; the session asks it to keep what it holds before
// changing a document itself.
class AlbumDocument
{
  public:
    AlbumDocument() = default;
    // Typing targets refer to this document.
    AlbumDocument(const AlbumDocument&) = delete;
    AlbumDocument& operator=(const AlbumDocument&) = delete;

    // Who changes the working copy in place: a command ends the typing first,
    // so what is typed goes to what it was typed for; the typing's own
    // changes and a gesture's steps (which began by ending it) do not.
    enum class By { Command, Typing, Gesture };

    // Follows another project, or none; follow() then takes its document in.
    void setSession(ProjectSession* session);
    ProjectSession* session() const { return m_session; }

    const Album& album() const { return m_working; }
    // The one way to change the working copy. A command's change begins by
    // keeping what waits and the travel of a drag under way.
    Album& edit(By by = By::Command);
    // How every change begins: the typing ends, and the pending step it and
    // the sliders left is stored as a step of its own.
    void storeWhatWaits();

    // Ends the typing into the document's fields. Installed by the
    // application controller; empty, nothing is typed outside the designer.
    std::function<void()> typingEnds;
    void endTyping();

    // What typing is for: the document, the spread and carousel slide shown
    // and the layers selected.
    struct Aim {
        QString document;
        QString spread;
        QStringList layers;
        int slide = 0;
    };
    // The view that shows the document: where it is aimed, and moving it to
    // an aim (a spread it does not find leaves it on its spread) without
    // ending the typing; tell says the move is to be shown.
    struct View {
        std::function<Aim()> aim;
        std::function<void(const Aim& aim, bool tell)> show;
    };
    void setView(View view) { m_view = std::move(view); }
    // What typing that begins now is for, as the view is aimed. The function
    // it returns runs a hand-in of that typing there, however the view has
    // moved on meanwhile, and then shows again what was shown.
    using HandIn = std::function<void()>;
    std::function<void(const HandIn&)> typingTarget() const;

    // The inspector types a value into the layers of the spread at index:
    // set writes it, and with inside given, an upright layer it moved or
    // resized is kept within it. Values typed one after another into the
    // same layers apply together: a Y that only fits with the height typed
    // next is kept as typed, not as the old height squeezed it. The change
    // waits as the pending step, under its undo label step and for value.
    // False when there is no such spread.
    bool type(int spread, const QStringList& layers, const QString& step, const QString& value,
              const std::function<void(AlbumLayer&)>& set, std::optional<QRectF> inside);
    bool pending() const { return !m_pendingStep.isEmpty(); }
    // Stores the working copy under label, amending the step of an edit a
    // save stored while it went on; during a gesture, what it began from.
    Status store(const QString& label, const QStringList& layers);
    // Cancels the gesture under way and stores what waits; the working copy
    // is what a change is then built from.
    const Album& beginChange();
    // Makes album the working copy and stores it as one undo step.
    Status change(const Album& album, const QString& label);
    // A save begins; commitPending stores the pending step as the step the
    // inspector would have made, and ends the save.
    void beginSave() { m_saving = true; }
    void commitPending();
    // What the session or a command is about to change under the working
    // copy: what waits and a gesture are stored as steps of their own.
    void keep();

    // Pointer gestures: steps change the working copy from the snapshot
    // taken at the beginning, under the label the gesture's kind gives.
    void beginGesture();
    Album& gestureStep(const QString& label);
    bool inGesture() const { return m_gesturing; }
    const Album& gestureSnapshot() const { return m_gestureSnapshot; }
    // The travel stays in the working copy, for the store that follows.
    void endGesture() { m_gesturing = false; }
    void cancelGesture();

    // Takes the project's active document into the working copy, dropping
    // nothing the project does not hold; returns what the copy held.
    Album follow();

  private:
    void handInAt(const Aim& aim, const HandIn& handIn);
    int spreadIndex(const QString& id) const;

    QPointer<ProjectSession> m_session;
    Album m_working;
    bool m_endingTyping = false;
    View m_view;
    // Lives as long as the document: typing targets outliving it hand in as is.
    std::shared_ptr<AlbumDocument*> m_self = std::make_shared<AlbumDocument*>(this);
    // Each layer's rectangle as the document kept it and as it was typed, for
    // the layers the values were typed into.
    QHash<QString, std::pair<QRectF, QRectF>> m_typedRects;
    QStringList m_typedFor;
    // The undo label of the inspector's changes not stored yet and the value
    // they changed; empty when the working copy holds none.
    QString m_pendingStep;
    QString m_pendingValue;
    QStringList m_pendingLayers;
    // An inspector edit a save stored while it went on: a later store of the
    // same value of the same layers under the same label amends its step.
    struct EditUnderWay {
        QString label;
        QString value;
        QStringList layers;
        bool operator==(const EditUnderWay&) const = default;
    };
    EditUnderWay m_savedEdit;
    bool m_saving = false;
    Album m_gestureSnapshot;
    bool m_gesturing = false;
    // What the gesture's steps did so far, its undo label; empty before the first.
    QString m_gestureLabel;
};

} // namespace brevo
