/*
 * Builds the bar's widgets once with empty texts and fills them from the shared state in
 * refresh(), which the owner must call at first and after each change of state or language, as
 * nothing here does. Control goes the other way through clicks: the chip, the menu entries and the
 * language field call into the state. The options menu needs no refresh, since its entries are
 * read from the state each time it opens.
 */
#include "header_bar.h"

#include "language_menu.h"
#include "pos_colors.h"
#include "pos_icon.h"
#include "widgets_util.h"

#include "app/pos_home_state.h"
#include "core/detached.h"
#include "core/json_read.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace kavenori {

namespace {

// The text form of a record's name, "—" without record or name.
QString nameOf(const std::optional<QJsonObject>& record) {
    if (!record)
        return QStringLiteral("—");
    const QJsonValue name = record->value(QStringLiteral("name"));
    if (!json::present(name))
        return QStringLiteral("—");
    return json::textForm(name).value_or(QStringLiteral("—"));
}

} // namespace

// A badge with rounded ends: its corners take the radius asked for, but never
// more than half its height (a style sheet would drop a larger radius and leave
// the corners square).
template <typename Base> class Rounded : public Base {
public:
    Rounded(const QString& objectName, QColor background, QWidget* parent)
        : Base(parent), _background(background) {
        this->setObjectName(objectName);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 5, 12, 5);
        layout->setSpacing(6);
    }

    void setBackground(const QColor& background) {
        _background = background;
        this->update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Nothing of the base class is painted, so the keyboard focus has to be marked here.
        painter.setPen(this->hasFocus() ? QPen(colors::primary, 2) : QPen(Qt::NoPen));
        painter.setBrush(_background);
        // A 2 px pen is centred on the outline, so the 1 px inset keeps its outer half inside the
        // widget.
        const QRectF area = QRectF(this->rect()).adjusted(1, 1, -1, -1);
        // With a widget 30 high the area is 28 and the radius min(30, 14) = 14, a half circle at
        // each end; the full 30 needs an area at least 60 high.
        const qreal radius = std::min(cornerRadius, area.height() / 2.0);
        painter.drawRoundedRect(area, radius, radius);
    }

private:
    static constexpr qreal cornerRadius = 30;
    QColor _background;
};

class RoundedBadge : public Rounded<QFrame> {
public:
    using Rounded::Rounded;
};

// The count of operations waiting, which opens the list of operations and alerts.
class PendingChip : public Rounded<QAbstractButton> {
public:
    using Rounded::Rounded;

    // The layout made by the base's constructor sets the size, so the chip widens as the count
    // gains digits.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
};

HeaderBar::HeaderBar(PosHomeState& state, QWidget* parent) : QFrame(parent), _state(state) {
    setObjectName(QStringLiteral("headerBar"));
    setFixedHeight(height);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(22, 0, 22, 0);
    layout->setSpacing(0);
    layout->addWidget(ui::logo(138, 0, 22));
    layout->addSpacing(18);
    QFrame* separator = ui::divider();
    separator->setFixedSize(1, 34);
    layout->addWidget(separator);
    layout->addSpacing(18);

    auto* location = new QVBoxLayout();
    location->setSpacing(0);
    location->addStretch();
    _branchName = ui::label(QString(), 15, QFont::Bold);
    _registerName = ui::label(QString(), 12, QFont::Normal, QStringLiteral("muted"));
    location->addWidget(_branchName);
    location->addWidget(_registerName);
    location->addStretch();
    // Only this column stretches, so it takes the spare width and pushes the badges and buttons to
    // the far end.
    layout->addLayout(location, 1);

    _pill = new RoundedBadge(QStringLiteral("statusPill"), colors::successBackground, this);
    _pillIcon = new PosIconView({KavenoriHeroicon::cloud, 17, colors::success});
    _pillText = ui::label(QString(), 12, QFont::Bold);
    _pill->layout()->addWidget(_pillIcon);
    _pill->layout()->addWidget(_pillText);
    layout->addWidget(_pill, 0, Qt::AlignVCenter);
    layout->addSpacing(10);

    _pending = new PendingChip(QStringLiteral("pendingChip"), colors::paleBlue, this);
    _pending->setCursor(Qt::PointingHandCursor);
    connect(_pending, &QAbstractButton::clicked, this,
            [this] { detach(_state._showOutbox(), "the list of operations and alerts"); });
    _pending->layout()->addWidget(new PosIconView({KavenoriHeroicon::arrowPath, 16, std::nullopt}));
    _pendingCount = ui::label(QString(), 12, QFont::Bold, QStringLiteral("primary"));
    _pending->layout()->addWidget(_pendingCount);
    layout->addWidget(_pending, 0, Qt::AlignVCenter);
    layout->addSpacing(10);

    _options = new QToolButton(this);
    _options->setObjectName(QStringLiteral("optionsButton"));
    _options->setFixedSize(40, 40);
    _options->setIcon(PosIcon{KavenoriHeroicon::userCircle, 24, colors::primary}.toIcon());
    _options->setIconSize({24, 24});
    _options->setCursor(Qt::PointingHandCursor);
    connect(_options, &QToolButton::clicked, this, &HeaderBar::openOptionsMenu);
    layout->addWidget(_options);
    layout->addSpacing(10);

    // One menu serves for the bar's lifetime, so its connection is made once and outlasts the
    // entries, which are replaced at each opening.
    _menu = new QMenu(this);
    _menu->setObjectName(QStringLiteral("optionsMenu"));
    // Entries 48 high, the divider 16.
    connect(_menu, &QMenu::triggered, this, [this](QAction* action) {
        // Each entry carries its command as data, so the handler needs no link to the list it came
        // from. An empty value closes the menu and runs nothing.
        const QString value = action->data().toString();
        _menu->close();
        if (!value.isEmpty())
            detach(_state._onMenuChoice(value), "an options-menu command");
    });

    // Paired by position with KavenoriPosAppState::supportedLanguages, so the order here must
    // follow that list.
    _language =
        new LanguageMenu({QStringLiteral("FR"), QStringLiteral("AR"), QStringLiteral("EN")}, this);
    _language->setObjectName(QStringLiteral("headerLanguage"));
    _language->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    _language->setMinimumWidth(64);
    // Emitted when the user picks an entry, not by showLanguage(), so refresh() cannot ask for a
    // language change.
    connect(_language, &LanguageMenu::languageChosen, &_state, &PosHomeState::requestLocale);
    layout->addWidget(_language);
}

void HeaderBar::openOptionsMenu() {
    // This deletes the actions the menu owns, so no pointer to an entry may be kept from one
    // opening to the next.
    _menu->clear();
    for (const MenuEntry& entry : _state._menuEntries()) {
        if (entry.divider) {
            _menu->addSeparator();
            continue;
        }
        QAction* action = _menu->addAction(entry.label);
        action->setData(entry.value);
    }
    _menu->setLayoutDirection(layoutDirection());
    // The popup position is the menu's top-left corner. From left to right the anchor is the
    // button's bottom-right corner, moved left by the menu's width so that the right edges meet: a
    // menu 200 wide starts 160 px left of the 40 px button. From right to left the left edges
    // meet. The width is right only once the entries are added.
    const QPoint below = _options->mapToGlobal(
        QPoint(layoutDirection() == Qt::RightToLeft ? 0 : _options->width(), _options->height()));
    _menu->popup(layoutDirection() == Qt::RightToLeft
                     ? below
                     : below - QPoint(_menu->sizeHint().width(), 0));
}

// PendingChip is complete only in this file, so the conversion to its base cannot be inline in the
// header.
QAbstractButton* HeaderBar::pendingChip() const {
    return _pending;
}

void HeaderBar::refresh() {
    const Qt::LayoutDirection direction = _state._rtl() ? Qt::RightToLeft : Qt::LeftToRight;
    _branchName->setText(nameOf(_state.branch()));
    _registerName->setText(nameOf(_state.register_()));
    ui::alignToStart(_branchName, direction);
    ui::alignToStart(_registerName, direction);

    // One reading decides the icon, wording, style state and background, so they cannot disagree.
    const bool online = _state.online();
    const QColor colour = online ? colors::success : colors::warning;
    _pillIcon->setIcon(
        {online ? KavenoriHeroicon::cloud : KavenoriHeroicon::cloudArrowDown, 17, colour});
    _pillText->setText(online ? _state.t(texts::online) : _state.t(texts::offline));
    ui::setStyleState(_pillText, "state",
                      online ? QStringLiteral("online") : QStringLiteral("offline"));
    _pill->setBackground(online ? colors::successBackground : colors::warningBackground);

    _pending->setVisible(_state.pendingCount() > 0);
    _pendingCount->setText(QString::number(_state.pendingCount()));
    const QString operations = _state.t(texts::operationsAndAlerts);
    _pending->setToolTip(operations);
    // The chip shows only an icon and a number, so a screen reader is given the wording too,
    // followed by the count, such as (3).
    _pending->setAccessibleName(
        QStringLiteral("%1 (%2)").arg(operations).arg(_state.pendingCount()));

    const QString options = _state.t(texts::options);
    _options->setToolTip(options);
    _options->setAccessibleName(options);
    _language->showLanguage(_state.language());
}

} // namespace kavenori
