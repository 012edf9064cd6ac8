// Draws the register's views and dialogs in French, Arabic and English and writes
// them as PNG files: kavenori-screenshots OUTPUT_FOLDER
// The register runs against an in-process back office with the demo data, over
// in-memory stores, on the offscreen platform.

#include "support/memory_stores.h"
#include "support/screen_services.h"

#include "backoffice/back_office_server.h"
#include "ui/filterable_choice.h"
#include "ui/header_bar.h"
#include "ui/kavenori_pos_app.h"
#include "ui/lock_view.h"
#include "ui/modal_sheet.h"
#include "ui/pos_home.h"
#include "ui/pos_icon.h"
#include "ui/pos_theme.h"
#include "ui/selling_view.h"

#include "core/detached.h"
#include "receipt/preview_printing.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPushButton>

#include <cstdio>
#include <functional>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

// Walks the real register through scripted scenes and saves what it shows after each step. main
// starts one back office and calls shootLanguage for each language; that opens a fresh Shooter per
// scene, with its own stores and window, so nothing stored in one scene reaches the next. Within a
// scene the pattern repeats: start an action, run the event loop until its sheet or view appears,
// take the picture, then answer the sheet as a cashier would. Results are gathered in a bool that
// ends up as the exit code.
const QString demoEmail = QStringLiteral("demo@kavenori.dz");
// Used twice and must match: main seeds the back office account with these credentials, and the
// online scene signs in with them.
const QString demoPassword = QStringLiteral("screenshots-only");

// Runs the event loop until the condition holds (or a few seconds pass).
bool settleUntil(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 8000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (condition())
            return true;
    }
    return false;
}

// The condition is never true, so this runs events for the whole 8 seconds. Use it where there is
// no state to wait for, such as a popup being laid out and painted.
void settle() {
    settleUntil([] { return false; });
}

// One register window in one language, with the stores behind it. Seed the stores first, then call
// open(); home(), shoot() and sheet() use the window that open() creates.
class Shooter {
public:
    Shooter(QString folder, QString language, QString baseUrl)
        : _folder(std::move(folder)), _language(std::move(language)), _baseUrl(std::move(baseUrl)) {
    }

    TestStores& stores() { return _stores; }

    // The language is seeded before the app is built, so that it starts up in it; the wait then
    // holds until the state reports that locale. The returned reference, and any state taken from
    // it, lasts only as long as this Shooter, or until open() is called again.
    KavenoriPosApp& open(QSize size = {1280, 800}) {
        _stores.seedText(QStringLiteral("pos_locale"), _language.toUtf8());
        _root = std::make_unique<KavenoriPosApp>(
            _baseUrl, screenServices(_stores, true, nullptr, std::make_shared<PreviewPrinting>()));
        _root->resize(size);
        _root->show();
        settleUntil([this] { return _root->state().locale() == _language; });
        return *_root;
    }

    PosHome& home() { return _root->home(); }

    // The language is added to the name, so the three runs share one folder without overwriting
    // each other: "lock" in French becomes lock-fr.png. Paths written go to stdout and failures to
    // stderr.
    bool save(const QString& name, const QPixmap& picture) {
        const QString path =
            QDir(_folder).filePath(name + QLatin1Char('-') + _language + QStringLiteral(".png"));
        if (!picture.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return false;
        }
        std::printf("%s\n", qPrintable(path));
        return true;
    }

    // Lets events run for the full 8 seconds before grabbing, so callers need only wait for the
    // right sheet or view to exist. The grab covers the window and its child widgets, not separate
    // windows such as menus or drop-down lists; those go through save() with their own picture.
    bool shoot(const QString& name) {
        settleUntil([] { return false; });
        return save(name, _root->grab());
    }

    // Null when no sheet is open. Look it up again after each step rather than keeping the
    // pointer, since a sheet goes away once it is answered.
    ModalSheet* sheet() { return home().findChild<ModalSheet*>(); }

private:
    QString _folder;
    QString _language;
    QString _baseUrl;
    // Declared before _root so that it is destroyed after it: the app runs on services made from
    // these stores.
    TestStores _stores;
    std::unique_ptr<KavenoriPosApp> _root;
};

// The first two products of the catalogue that are (or are not) sold by variant.
QList<QJsonObject> firstTwoProducts(const QJsonArray& products, bool byVariant) {
    QList<QJsonObject> found;
    for (const QJsonValue& value : products) {
        const QJsonObject product = value.toObject();
        if ((product.value(QStringLiteral("productType")).toString() ==
             QStringLiteral("variable")) == byVariant)
            found.append(product);
        if (found.size() == 2)
            break;
    }
    return found;
}

// The receipt of the cart as the register prints it, to be turned into a picture
// (scripts/screenshots.sh): receipt-WIDTH-LANGUAGE.pdf.
bool saveReceipt(const QString& folder, const QString& language, const PosHomeState& state,
                 int width) {
    const ReceiptDocument document = makeReceiptDocument(receiptContent(
        state.cart(), language, state.branch(), QDateTime::currentDateTime(), width));
    QFile file(QDir(folder).filePath(QStringLiteral("receipt-%1-%2.pdf").arg(width).arg(language)));
    // A short write counts as a failure too: the byte count returned must equal the size of the
    // PDF, and an error gives -1.
    if (!file.open(QIODevice::WriteOnly) || file.write(document.pdf) != document.pdf.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    std::printf("%s\n", qPrintable(file.fileName()));
    return true;
}

// Stores what a register keeps after a sign-in, so a scene can start past that step without a back
// office. Call it before open().
void signedIn(TestStores& stores, bool withPin) {
    stores.seedJson(
        QStringLiteral("pos_identity"),
        QJsonObject{{QStringLiteral("uuid"), QStringLiteral("u-1")},
                    {QStringLiteral("name"), QStringLiteral("Amina Benali")},
                    {QStringLiteral("stores"),
                     QJsonArray{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("s-1")}}}}});
    stores.secure->values.insert(QStringLiteral("pos_access_token"), QStringLiteral("token"));
    if (withPin)
        stores.secure->values.insert(QStringLiteral("pos_offline_pin_u-1"), QStringLiteral("2580"));
}

// The window with its open drop-down list (a window of its own) drawn where it shows.
QPixmap withPopup(QWidget* root, QWidget* popup) {
    QPixmap picture = root->grab();
    QPainter painter(&picture);
    // The difference of the two global positions is the popup's place inside the window: with the
    // window at (100, 50) and the popup at (130, 250), it is drawn at (30, 200). Whatever falls
    // outside the window's picture is cut off.
    painter.drawPixmap(popup->mapToGlobal(QPoint()) - root->mapToGlobal(QPoint()), popup->grab());
    return picture;
}

// The options menu's dialogs on the smallest window: a cash session opened with a
// float, a sale paid and synced, a return the back office refuses, listed and set
// aside, the stock adjustment with a search typed in its drop-down, and the
// session's close.
bool shootMenuDialogs(Shooter& shooter, KavenoriPosApp& root) {
    bool ok = true;
    PosHomeState& state = root.home().state();
    root.resize(800, 600);
    const auto sheetShown = [&] {
        return shooter.sheet() && shooter.sheet()->isVisible();
    };
    // Clicks the button with this object name, then waits for the sheet to be gone, so that the
    // next sheetShown cannot be satisfied by the old one.
    const auto confirm = [&](const QString& button) {
        shooter.sheet()->findChild<QPushButton*>(button)->click();
        settleUntil([&] { return shooter.sheet() == nullptr; });
    };

    // The operation is started and not waited for, because it needs an answer from the sheet it
    // opens, and that answer is given by the lines below.
    detach(state._openSession(), "the screenshots' session opening");
    settleUntil(sheetShown);
    // With &= the right-hand side is always evaluated, so one picture that cannot be written does
    // not stop the rest, yet still makes the result false.
    ok &= shooter.shoot(QStringLiteral("session-open-dialog"));
    shooter.sheet()->findChild<QLineEdit*>()->setText(QStringLiteral("5000"));
    confirm(QStringLiteral("confirmAmount"));

    detach(state._addProduct(firstTwoProducts(state.products().toArray(), false).at(0)),
           "the screenshots' sale");
    detach(state._checkout(), "the screenshots' sale");
    settleUntil(sheetShown);
    confirm(QStringLiteral("confirmSale"));
    settleUntil([&] { return state.pendingCount() == 0; }); // the sale's pass
    detach(state._showReturns(), "the screenshots' return");
    settleUntil(sheetShown);
    ok &= shooter.shoot(QStringLiteral("return-dialog"));
    // Far more than was sold: the back office refuses it at the next pass; the list
    // says why, and it is set aside after its confirmation.
    shooter.sheet()
        ->findChild<QLineEdit*>(QStringLiteral("returnQuantity"))
        ->setText(QStringLiteral("99"));
    confirm(QStringLiteral("saveReturn"));
    // The refusal arrives with a later sync, so the wait watches the stored alerts. The list is
    // opened only afterwards, so that it has the refused return to show.
    settleUntil([&] {
        return !shooter.stores().storedJson(QStringLiteral("pos_sync_alerts")).toArray().isEmpty();
    });
    detach(state._showOutbox(), "the screenshots' list of operations");
    settleUntil(sheetShown);
    ok &= shooter.shoot(QStringLiteral("outbox-list"));
    shooter.sheet()->findChild<QPushButton*>(QStringLiteral("setAsideOperation"))->click();
    // A visible sheet is not enough here, as the list itself is one. The confirmationText label
    // tells the confirmation apart from it.
    settleUntil([&] {
        return shooter.sheet() && shooter.sheet()->isVisible() &&
               shooter.sheet()->findChild<QLabel*>(QStringLiteral("confirmationText"));
    });
    ok &= shooter.shoot(QStringLiteral("set-aside-confirmation"));
    confirm(QStringLiteral("confirmConfirmation"));

    detach(state._showStockAdjustment(), "the screenshots' stock adjustment");
    settleUntil(sheetShown);
    ok &= shooter.shoot(QStringLiteral("stock-adjustment-dialog"));
    auto* product = shooter.sheet()->findChild<FilterableChoice*>();
    // The search text follows the language, with an Arabic word for the Arabic run and one shared
    // text for French and English.
    product->openFilter(state.language() == QStringLiteral("ar") ? QStringLiteral("قميص")
                                                                 : QStringLiteral("-m"));
    settle();
    ok &= shooter.save(QStringLiteral("stock-adjustment-search"),
                       withPopup(&root, product->filteredList()->window()));
    product->hidePopup();
    // Dismissed rather than confirmed: this dialog is opened only for its pictures.
    shooter.sheet()->dismiss();
    settleUntil([&] { return shooter.sheet() == nullptr; });

    detach(state._closeSession(), "the screenshots' session close");
    settleUntil(sheetShown);
    // Typed before the picture, so the amount shows in it, unlike the opening dialog, which is
    // taken before its amount is filled in.
    shooter.sheet()->findChild<QLineEdit*>()->setText(QStringLiteral("6250"));
    ok &= shooter.shoot(QStringLiteral("session-close-dialog"));
    confirm(QStringLiteral("confirmAmount"));
    return ok;
}

// Each block is one scene, and its Shooter is destroyed at the closing brace. The first four start
// from seeded stores or none and use the offline address; only the last is given the back office's
// baseUrl.
bool shootLanguage(const QString& folder, const QString& language, const QString& baseUrl) {
    const QString offline = QStringLiteral("http://127.0.0.1:9/api/v1");
    bool ok = true;
    {
        Shooter shooter(folder, language, offline);
        shooter.open();
        ok &= shooter.shoot(QStringLiteral("sign-in"));
    }
    {
        Shooter shooter(folder, language, offline);
        signedIn(shooter.stores(), false);
        shooter.open();
        ok &= shooter.shoot(QStringLiteral("activation"));
    }
    {
        Shooter shooter(folder, language, offline);
        signedIn(shooter.stores(), true);
        // Together with the PIN, this is what the scene has beyond the activation one, and it
        // brings the register up on its lock view.
        shooter.stores().seedBoolean(QStringLiteral("pos_activated"), true);
        shooter.open();
        ok &= shooter.shoot(QStringLiteral("lock"));
        shooter.home().lockView()->unlockButton()->click();
        settleUntil([&] { return shooter.sheet() != nullptr; });
        ok &= shooter.shoot(QStringLiteral("unlock-dialog"));
    }
    {
        // A start whose stored catalogue still loads: the screen is open and a scan waits.
        Shooter shooter(folder, language, offline);
        signedIn(shooter.stores(), true);
        shooter.stores().seedBoolean(QStringLiteral("pos_activated"), true);
        // Must come before open(), which starts the read of the catalogue. While it is held,
        // catalogueLoading() stays true, long enough to unlock, scan and take the picture.
        shooter.stores().preferencesBackend->holdReadsOf(QStringLiteral("pos_catalogue"));
        PosHomeState& state = shooter.open().home().state();
        settleUntil([&] { return state.catalogueLoading() && state.view() == PosView::Lock; });
        shooter.home().lockView()->unlockButton()->click();
        settleUntil([&] { return shooter.sheet() != nullptr; });
        shooter.sheet()->findChild<QLineEdit*>()->setText(QStringLiteral("2580"));
        shooter.sheet()->accept();
        settleUntil([&] { return state.view() == PosView::Selling; });
        state.scanned(QStringLiteral("6130000000011"));
        ok &= shooter.shoot(QStringLiteral("catalogue-loading"));
        // Lets the held read finish, and waits for it, while the app and its stores still exist.
        shooter.stores().preferencesBackend->releaseReads();
        settleUntil([&] { return !state.catalogueLoading(); });
    }
    {
        // Signing in online: the PIN set-up, then the selling view with the demo catalogue.
        Shooter shooter(folder, language, baseUrl);
        KavenoriPosApp& root = shooter.open();
        PosHomeState& state = root.home().state();
        state.setEmail(demoEmail);
        state.setPassword(demoPassword);
        detach(state._login(), "the screenshots' sign-in");
        settleUntil([&] { return shooter.sheet() != nullptr; });
        ok &= shooter.shoot(QStringLiteral("pin-setup"));
        shooter.sheet()->findChild<QLineEdit*>()->setText(QStringLiteral("2580"));
        for (QPushButton* button : shooter.sheet()->findChildren<QPushButton*>())
            button->click();
        // Both are needed: the sign-in has finished and the selling view has replaced the set-up.
        settleUntil([&] { return !state.signingIn() && state.view() == PosView::Selling; });
        ok &= shooter.shoot(QStringLiteral("selling"));

        auto* header = root.home().sellingView()->findChild<HeaderBar*>();
        header->openOptionsMenu();
        settle();
        // The menu is a window of its own, so it is grabbed directly instead of through shoot().
        ok &= shooter.save(QStringLiteral("options-menu"), header->optionsMenu()->grab());
        header->optionsMenu()->close();

        detach(state._showCreateBranch(), "the screenshots' new branch");
        settleUntil([&] { return shooter.sheet() != nullptr; });
        ok &= shooter.shoot(QStringLiteral("new-branch-dialog"));
        shooter.sheet()->dismiss();

        // A sale in progress: two products tapped, a garment chosen by its variant.
        const QJsonArray products = state.products().toArray();
        const auto simple = firstTwoProducts(products, false);
        const auto garment = firstTwoProducts(products, true);
        detach(state._addProduct(simple.at(0)), "the screenshots' first line");
        detach(state._addProduct(simple.at(1)), "the screenshots' second line");
        // Raises a line already in the cart and adds none, which is why the wait below expects 3
        // lines: two simple products and one garment variant.
        state.increaseLine(state.cart().lines().first().key());
        detach(state._addProduct(garment.at(0)), "the screenshots' variant choice");
        settleUntil([&] { return shooter.sheet() != nullptr; });
        ok &= shooter.shoot(QStringLiteral("variant-choice"));
        auto* variants = shooter.sheet()->findChild<QListWidget*>();
        // Rows count from 0, so this picks the second variant.
        variants->setCurrentRow(1);
        shooter.sheet()->accept();
        settleUntil([&] { return state.cart().size() == 3; });
        ok &= shooter.shoot(QStringLiteral("selling-cart"));

        // The receipt: the width sheet, the preview at 58 mm, the pages at both widths.
        detach(state._printTicket(), "the screenshots' receipt");
        settleUntil([&] { return shooter.sheet() != nullptr; });
        ok &= shooter.shoot(QStringLiteral("receipt-width-dialog"));
        shooter.sheet()->findChild<QListWidget*>()->setCurrentRow(0);
        shooter.sheet()->accept();
        QPrintPreviewDialog* preview = nullptr;
        settleUntil([&] {
            // The preview is a separate modal window and not a ModalSheet, so it is looked up
            // through the application. The cast gives null for any other modal widget, and the
            // pointer stays null if the wait runs out.
            preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            return preview != nullptr;
        });
        if (preview) {
            preview->resize(900, 700);
            settle();
            ok &= shooter.save(QStringLiteral("receipt-preview"), preview->grab());
            preview->reject();
        }
        // Built straight from the cart, without the dialogs, so this has to stay ahead of
        // clearCart(). Gives receipt-58-fr.pdf and receipt-80-fr.pdf in the French run.
        for (const int width : {58, 80})
            ok &= saveReceipt(folder, language, state, width);

        detach(state._checkout(), "the screenshots' checkout");
        settleUntil([&] { return shooter.sheet() != nullptr; });
        ok &= shooter.shoot(QStringLiteral("payment-dialog"));
        // Leaves the sale unpaid, so the cart still has its lines for the pictures at each window
        // size; the first of these is selling-800x600-fr.png in French.
        shooter.sheet()->dismiss();
        settleUntil([&] { return shooter.sheet() == nullptr; });

        for (const QSize size :
             {QSize(800, 600), QSize(999, 700), QSize(1024, 768), QSize(1366, 768)}) {
            root.resize(size);
            ok &=
                shooter.shoot(QStringLiteral("selling-%1x%2").arg(size.width()).arg(size.height()));
        }
        // The narrow picture therefore shows an empty cart, and shootMenuDialogs starts its own
        // sale from nothing.
        state.clearCart();
        root.resize(900, 1000);
        ok &= shooter.shoot(QStringLiteral("selling-narrow"));
        ok &= shootMenuDialogs(shooter, root);
    }
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    // Creates missing parent folders as well. If the folder cannot be made, the saves fail and
    // report it.
    QDir().mkpath(folder);
    applyPosTheme(application);
    installIconAccessibility();

    // Lives until main returns, so it outlasts every window that talks to it. It is seeded once
    // and shared by the three languages, so what one run records there is still present in the
    // next.
    backoffice::BackOfficeServer office;
    QString error;
    if (!office.start(backoffice::ServerOptions::inProcess(QStringLiteral(":memory:")), &error)) {
        std::fprintf(stderr, "back office: %s\n", qPrintable(error));
        return 1;
    }
    office.seedDemo(demoEmail, demoPassword);

    bool ok = true;
    for (const QString& language :
         {QStringLiteral("fr"), QStringLiteral("ar"), QStringLiteral("en")})
        ok &= shootLanguage(folder, language, office.baseUrl());
    // 0 only when every picture and PDF was written; a back office that does not start has already
    // returned 1.
    return ok ? 0 : 1;
}
