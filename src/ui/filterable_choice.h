#pragma once

#include "elided_combo_box.h"

#include <QPointer>

#include <functional>

class QLineEdit;
class QListView;

namespace kavenori {

// A drop-down over a list too long to walk with the arrow keys: it opens with a
// search field on top of its entries, and what is typed (there, or on the closed
// drop-down) keeps only the entries that match it. Labels are asked for only as
// entries are shown, so the list opens at once however long it is.
class FilterableChoice : public ElidedComboBox {
    Q_OBJECT
public:
    using Label = std::function<QString(int entry)>;
    // The entries a search text keeps, in order.
    using Matching = std::function<QList<int>(const QString& text)>;

    explicit FilterableChoice(QWidget* parent = nullptr);
    ~FilterableChoice() override;

    // Entries 0 to count - 1; the first is chosen.
    void setChoices(int count, Label label, Matching matching);

    // Opens the entries with the search field holding the text.
    void openFilter(const QString& text = {});
    // While the entries are open: the search field and the entries it keeps.
    QLineEdit* filterField() const;
    QListView* filteredList() const;

    void showPopup() override;
    void hidePopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Rows;
    class Popup;

    void choose(int entry);

    Rows* _rows = nullptr;
    Label _label;
    Matching _matching;
    QPointer<Popup> _popup;
};

} // namespace kavenori
