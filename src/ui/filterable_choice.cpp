/*
 * Replaces the list of a combo box with a popup that can be searched. The combo box and the popup
 * each have their own Rows model: the combo box's always holds every entry, while the popup's
 * shrinks to what the search keeps. Labels and matching come from callbacks given to setChoices. A
 * choice travels from a popup row to an entry number, and then to the combo box, which makes it
 * current and emits activated.
 */
#include "filterable_choice.h"

#include "pos_colors.h"
#include "pos_icon.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

#include <optional>

namespace kavenori {

namespace {

// Used to work out the popup's height; the rows themselves are not forced to this size.
constexpr int rowHeight = 38;
constexpr int preferredRows = 8;
constexpr int fewestRows = 3;

} // namespace

// Entries as rows: all of them, or those a search kept. A label is made only
// when its row is shown.
class FilterableChoice::Rows : public QAbstractListModel {
public:
    Rows(int count, Label label, QObject* parent)
        : QAbstractListModel(parent), _count(count), _label(std::move(label)) {}

    // None: every entry.
    void show(std::optional<QList<int>> entries) {
        // The whole model is reset, so views drop their current index and must be given a new one.
        beginResetModel();
        _entries = std::move(entries);
        endResetModel();
    }
    // Maps a shown row to its entry: with the kept entries 4, 9 and 12, row 1 is entry 9. Without
    // a search both numbers are the same.
    int entryAt(int row) const { return _entries ? _entries->at(row) : row; }

    int rowCount(const QModelIndex& parent = {}) const override {
        // The list is flat, so a row has no children.
        if (parent.isValid())
            return 0;
        return _entries ? int(_entries->size()) : _count;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        return _label(entryAt(index.row()));
    }

private:
    int _count;
    Label _label;
    std::optional<QList<int>> _entries;
};

// The open drop-down: the search field above the entries it keeps. Up, Down and
// the page keys move in the entries while the keyboard stays in the field; Enter
// or a click chooses, Escape or a click elsewhere closes without a choice.
class FilterableChoice::Popup : public QFrame {
public:
    Popup(FilterableChoice* owner, int count, const Label& label, Matching matching)
        : QFrame(owner, Qt::Popup), _owner(owner), _matching(std::move(matching)) {
        // Closing also deletes the popup, so a later opening builds a new one.
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName(QStringLiteral("filterPopup"));
        setLayoutDirection(owner->layoutDirection());
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(6);
        _field = new QLineEdit(this);
        _field->setObjectName(QStringLiteral("filterField"));
        _field->setAccessibleName(owner->accessibleName());
        _field->addAction(PosIcon{KavenoriHeroicon::magnifyingGlass, 18, colors::greyText}.toIcon(),
                          QLineEdit::LeadingPosition);
        _field->installEventFilter(this);
        layout->addWidget(_field);
        _list = new QListView(this);
        _list->setObjectName(QStringLiteral("filteredList"));
        _list->setUniformItemSizes(true); // never measures the rows it does not show
        _list->setTextElideMode(Qt::ElideRight);
        _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _rows = new Rows(count, label, this);
        _list->setModel(_rows);
        layout->addWidget(_list);
        // textEdited reports only the user's typing, not setText, which is why open calls filter
        // itself.
        connect(_field, &QLineEdit::textEdited, this, &Popup::filter);
        connect(_list, &QListView::clicked, this,
                [this](const QModelIndex& index) { choose(index.row()); });
        setFocusProxy(_field);
    }

    QLineEdit* field() const { return _field; }
    QListView* list() const { return _list; }

    // The size and position are set before the popup is shown, so it doesn't appear elsewhere
    // first.
    void open(const QString& text) {
        place();
        _field->setText(text);
        filter(text);
        show();
        _field->setFocus();
    }

    // Blank text shows every entry without running the search; any other text is passed on
    // untrimmed.
    void filter(const QString& text) {
        _rows->show(text.trimmed().isEmpty() ? std::nullopt : std::optional(_matching(text)));
        // The reset left no current row, so the first one is chosen again and Enter can take the
        // best placed match straight away.
        if (_rows->rowCount() > 0)
            _list->setCurrentIndex(_rows->index(0));
    }

protected:
    // Watches the search field's key presses before the field sees them. Handled keys return true
    // and go no further, while the others reach the field as usual typing.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != _field || event->type() != QEvent::KeyPress)
            return QFrame::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            QApplication::sendEvent(_list, key);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // When the search keeps nothing, Enter does nothing and the popup stays open.
            if (_list->currentIndex().isValid())
                choose(_list->currentIndex().row());
            return true;
        case Qt::Key_Escape:
            close();
            return true;
        default:
            return QFrame::eventFilter(watched, event);
        }
    }

private:
    // Under the drop-down, or above it when there is more room there inside the
    // window; as many rows as fit, up to eight.
    void place() {
        const QRect window = _owner->window()->geometry();
        const QPoint below = _owner->mapToGlobal(QPoint(0, _owner->height() + 2));
        const QPoint above = _owner->mapToGlobal(QPoint(0, -2));
        const int roomBelow = window.bottom() - below.y();
        const int roomAbove = above.y() - window.top();
        // The field's height plus the layout's spacing of 6 and its two vertical margins of 8.
        const int fieldHeight = _field->sizeHint().height() + 6 + 16;
        const int wanted = fieldHeight + preferredRows * rowHeight;
        const int room = std::max(roomBelow, roomAbove);
        // At least three rows are given even when neither side has room for them. With a
        // fieldHeight of 52, the height wanted is 52 + 8 * 38 = 356 and the least is 52 + 3 * 38 =
        // 166. With 200 pixels below and 400 above, the popup is 356 high and opens above; with
        // 100 below and 90 above, it is 166 high and stays below.
        const int height = std::max(fieldHeight + fewestRows * rowHeight, std::min(wanted, room));
        resize(_owner->width(), height);
        move(roomBelow >= height || roomBelow >= roomAbove ? below
                                                           : QPoint(above.x(), above.y() - height));
    }

    // The row is turned into an entry while the popup's filter is still in place. Deletion on
    // close is deferred, so the members can still be read after close; the owner is checked
    // because it may be gone.
    void choose(int row) {
        const int entry = _rows->entryAt(row);
        close();
        if (_owner)
            _owner->choose(entry);
    }

    QPointer<FilterableChoice> _owner;
    Matching _matching;
    QLineEdit* _field;
    QListView* _list;
    Rows* _rows;
};

FilterableChoice::FilterableChoice(QWidget* parent) : ElidedComboBox(parent) {}

FilterableChoice::~FilterableChoice() = default;

// The callbacks are kept because each new popup needs them too. This model is never filtered, so
// the combo box's index is always the entry number.
void FilterableChoice::setChoices(int count, Label label, Matching matching) {
    _label = std::move(label);
    _matching = std::move(matching);
    _rows = new Rows(count, _label, this);
    setModel(_rows); // the former model, the combo box's own, goes with it
    setCurrentIndex(count > 0 ? 0 : -1);
}

// With no choices set, or an empty list, nothing opens. A popup that still exists is used again
// and gets the new text.
void FilterableChoice::openFilter(const QString& text) {
    if (!_rows || _rows->rowCount() == 0)
        return;
    if (!_popup)
        _popup = new Popup(this, _rows->rowCount(), _label, _matching);
    _popup->open(text);
}

// Null unless the popup is on screen, so callers must check the result.
QLineEdit* FilterableChoice::filterField() const {
    return _popup && _popup->isVisible() ? _popup->field() : nullptr;
}

QListView* FilterableChoice::filteredList() const {
    return _popup && _popup->isVisible() ? _popup->list() : nullptr;
}

// QComboBox calls this when the user opens the drop-down, which puts the search popup in place of
// the built-in list.
void FilterableChoice::showPopup() {
    openFilter();
}

void FilterableChoice::hidePopup() {
    if (_popup)
        _popup->close();
}

void FilterableChoice::keyPressEvent(QKeyEvent* event) {
    // Typing on the closed drop-down starts a search with what was typed.
    const QString text = event->text();
    // Spaces, control characters such as Backspace, and Ctrl or Alt combinations are left to the
    // combo box, which has its own uses for them. Typing "c" opens the popup already filtered by
    // "c".
    if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        openFilter(text);
        event->accept();
        return;
    }
    ElidedComboBox::keyPressEvent(event);
}

// Choosing the current entry again changes no index, but activated is still emitted, as it is for
// a plain QComboBox. The focus returns here from the popup's field.
void FilterableChoice::choose(int entry) {
    setCurrentIndex(entry);
    setFocus();
    emit activated(entry);
}

} // namespace kavenori
