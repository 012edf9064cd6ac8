/*
 * Lets a sale's total be split between cash and card. Cash starts at the full total and card at 0,
 * so a sale paid wholly in cash needs no typing. Each edit runs one lambda that works out the
 * split again, shows what remains, switches the confirm button and counts the change. Once the
 * sheet is accepted, the coroutine reads the two amounts from the fields themselves.
 */
#include "payment_dialog.h"

#include "sheet_parts.h"

#include "app/selling_rules.h"
#include "app/texts.h"
#include "ui/modal_sheet.h"
#include "ui/widgets_util.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavenori {

namespace {

// The received field is left out on purpose, since nothing reads it after the sheet closes.
struct PaymentSheet {
    ModalSheet* sheet;
    QLineEdit* cash;
    QLineEdit* card;
};

// The split as the two fields stand (an empty field counts as 0).
PaymentSplit splitOf(qint64 total, const QLineEdit& cash, const QLineEdit& card) {
    return {total, amountOf(cash.text(), 0), amountOf(card.text(), 0)};
}

PaymentSheet paymentSheet(QWidget* screen, QWidget* content, const PaymentRequest& request) {
    auto* sheet = new ModalSheet(screen, content, true, 400 + 48);
    QVBoxLayout* layout = sheet->cardLayout();
    layout->addWidget(sheet::title(request.title, sheet->card()));

    QLabel* total = ui::label(formatMoney(request.language, request.total), 28, QFont::ExtraBold,
                              QStringLiteral("primary"), sheet->card());
    total->setObjectName(QStringLiteral("paymentTotal"));
    layout->addWidget(total);

    QLineEdit* cash = sheet::digitsField(sheet->card(), sheet::amountDigits);
    cash->setObjectName(QStringLiteral("cashField"));
    layout->addWidget(sheet::fieldLabel(request.cash, cash));
    // Filled before the connections below exist, so the lambda does not run for these first
    // values; it is called once by hand at the end.
    cash->setText(QString::number(request.total));
    layout->addWidget(cash);
    QLineEdit* card = sheet::digitsField(sheet->card(), sheet::amountDigits);
    card->setObjectName(QStringLiteral("cardField"));
    layout->addWidget(sheet::fieldLabel(request.card, card));
    card->setText(QStringLiteral("0"));
    layout->addWidget(card);

    QLabel* remaining = ui::label(QString(), 15, QFont::Bold, QString(), sheet->card());
    remaining->setObjectName(QStringLiteral("remaining"));
    layout->addWidget(remaining);

    // What the customer handed over for the cash part, and the change it calls for:
    // a help for counting only, never part of the payments.
    auto* counting = new QGridLayout();
    counting->setContentsMargins(0, 0, 0, 0);
    counting->setHorizontalSpacing(16);
    QLineEdit* received = sheet::digitsField(sheet->card(), sheet::amountDigits);
    received->setObjectName(QStringLiteral("receivedField"));
    counting->addWidget(sheet::fieldLabel(request.received, received), 0, 0);
    counting->addWidget(received, 1, 0);
    counting->addWidget(ui::label(request.changeDue, 13, QFont::DemiBold,
                                  QStringLiteral("fieldLabel"), sheet->card()),
                        0, 1);
    QLabel* change =
        ui::label(QString(), 28, QFont::ExtraBold, QStringLiteral("primary"), sheet->card());
    change->setObjectName(QStringLiteral("changeDue"));
    change->setAccessibleDescription(request.changeDue); // read with the amount it shows
    counting->addWidget(change, 1, 1);
    // Equal factors share the spare width evenly between the two columns, which hold their
    // captions in row 0 and the field and the amount in row 1.
    counting->setColumnStretch(0, 1);
    counting->setColumnStretch(1, 1);
    layout->addLayout(counting);

    QHBoxLayout* actions = sheet::actionsRow(layout);
    actions->addWidget(sheet::cancelButton(sheet, request.cancel));
    QPushButton* confirm = sheet::confirmButton(sheet, request.confirm);
    confirm->setObjectName(QStringLiteral("confirmSale"));
    actions->addWidget(confirm);
    QObject::connect(confirm, &QPushButton::clicked, sheet, &ModalSheet::accept);

    // Every change of either field recomputes the remaining line and the button.
    const auto update = [request, cash, card, remaining, confirm, received, change] {
        // Everything is worked out afresh from the field texts, with no running amount kept
        // between edits. For a total of 5000, cutting cash to 3000 with card at 0 switches the
        // button off until card reads 2000.
        const PaymentSplit split = splitOf(request.total, *cash, *card);
        // The amount is one left-to-right island inside the line, in every language.
        remaining->setText(request.remaining + QStringLiteral(": \u2066") +
                           formatMoney(request.language, split.remaining()) +
                           QStringLiteral("\u2069"));
        // There are just two states, so amounts that add up to more than the total are styled as
        // short too.
        ui::setStyleState(remaining, "state",
                          split.balanced() ? QStringLiteral("balanced") : QStringLiteral("short"));
        confirm->setEnabled(split.balanced());
        // The change is counted against the cash part, not the total: with 3000 in cash and 2000
        // by card, 5000 received calls for 2000 back.
        const std::optional<qint64> due = changeDue(split.cash, received->text());
        // Between isolates, as the remaining amount: "—" until the amount covers the cash part.
        change->setText(due ? QStringLiteral("\u2066") + formatMoney(request.language, *due) +
                                  QStringLiteral("\u2069")
                            : QStringLiteral("—"));
    };
    // The sheet is the context object of these three connections, so the lambda is no longer
    // called once the sheet is gone.
    QObject::connect(cash, &QLineEdit::textChanged, sheet, update);
    QObject::connect(card, &QLineEdit::textChanged, sheet, update);
    QObject::connect(received, &QLineEdit::textChanged, sheet, update);
    // The signals report only later edits, so this first run fills the remaining line and the
    // change and sets the button to match the starting amounts.
    update();
    sheet->setInitialFocus(cash);
    return {sheet, cash, card};
}

// Reads the fields just as splitOf() does, an empty one as 0, so the amounts given out are the
// ones the confirm button was judged on.
PaymentAmounts amountsOf(const QLineEdit& cash, const QLineEdit& card) {
    return {amountOf(cash.text(), 0), amountOf(card.text(), 0)};
}

} // namespace

QCoro::Task<std::optional<PaymentAmounts>> askPaymentOver(QWidget* screen, QWidget* content,
                                                          PaymentRequest request) {
    const PaymentSheet built = paymentSheet(screen, content, request);
    const QPointer<QLineEdit> cash(built.cash), card(built.card);
    const bool accepted = co_await built.sheet->open();
    // A field destroyed during the wait counts as a cancelled sheet, so half a payment is never
    // given out.
    if (!accepted || !cash || !card)
        co_return std::nullopt;
    co_return amountsOf(*cash, *card);
}

} // namespace kavenori
