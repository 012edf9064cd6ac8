#pragma once

#include "core/coalesced_runs.h"

#include "cart.h"
#include "catalogue.h"
#include "menu_entries.h"
#include "message_queue.h"
#include "pending_count.h"
#include "pos_home_services.h"
#include "pos_view.h"
#include "product_search.h"
#include "screen_texts.h"

#include "core/pos_repository.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace kavenori {

// The state and the logic of the point-of-sale screen. It never touches a
// widget: views read its fields and redraw on changed().
class PosHomeState : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds syncPeriod{20};

    // What a change touches, so that a view redraws only what shows it.
    enum class Change {
        View = 0x01,      // which view shows, and the sign-in, activation and lock views
        Header = 0x02,    // branch, register, branches, status, pending count, storage
        Catalogue = 0x04, // the products
        Search = 0x08,    // the search field's text
        Cart = 0x10,      // the lines and the total
        Language = 0x20,  // every text
    };
    Q_DECLARE_FLAGS(Changes, Change)
    Q_FLAG(Changes)
    static constexpr Changes everything = Changes(0x3F);

    PosHomeState(QString apiBaseUrl, PosHomeServices services, QObject* parent = nullptr);
    ~PosHomeState() override;

    // Screen start: the restore from the local stores, then the periodic timer.
    void start();

    // The view the current fields call for.
    PosView view() const;

    // The current language code, as the application root sets it.
    const QString& language() const { return _language; }
    void setLanguage(const QString& code);

    // Texts (from the table in screen_texts.h), titles and amounts in the current language.
    QString t(const ScreenText& text) const;
    bool _rtl() const;
    QString _title(const QJsonObject& product) const;
    QString _money(qint64 amount) const;

    // One readable text for a failure: the server's message, the client's own
    // description, "Erreur réseau"; any other failure's text without "Bad state: ".
    static QString _readError(const std::exception& failure);
    // Shows a short floating message.
    void _message(const QString& text);
    // The end of every flow that records an operation: waits for it to be stored,
    // then, if the screen still stands, counts the outbox from the outbox itself (a
    // pass that counted it meanwhile must not count it twice), says what was saved or
    // why nothing was, and starts a pass. A sale's lines leave the cart in the same
    // change as the count. Gives whether it was stored.
    QCoro::Task<bool> _record(QCoro::Task<bool> storing, ScreenText saved,
                              std::optional<Cart> sold = std::nullopt);
    MessageQueue& messages() { return _messages; }

    // The role rules (store_roles.h) for the signed-in member in the current store.
    std::optional<QString> _storeRole() const;
    bool _canManageStore() const;
    bool _canAdjustStock() const;

    // Asks the platform again to keep the local data (the storage warning's retry).
    void retryPersistentStorage();

    // The editable texts of the sign-in form.
    const QString& email() const { return _emailController; }
    const QString& password() const { return _passwordController; }
    void setEmail(const QString& text) { _emailController = text; }
    void setPassword(const QString& text) { _passwordController = text; }

    // The operations the views start. Each finishes on its own; a view starts it
    // and does not wait.
    QCoro::Task<> _login();
    QCoro::Task<> _unlock();
    QCoro::Task<> _setPin();
    // One synchronisation pass. A request that comes while a pass runs is served by
    // one follow-up pass, shared by every request that piles up meanwhile.
    QCoro::Task<> _sync();
    QCoro::Task<> _loadBranchesAndBootstrap(std::optional<QString> branchUuid = std::nullopt);
    QCoro::Task<> _showCreateBranch();
    QCoro::Task<> _logout();
    // Cash sessions, returns and stock adjustments, from the options menu.
    QCoro::Task<> _openSession();
    QCoro::Task<> _closeSession();
    QCoro::Task<> _showReturns();
    QCoro::Task<> _showStockAdjustment();
    // The list of operations and alerts (the pending chip and the options menu),
    // where a member who may adjust stock sets a rejected operation aside.
    QCoro::Task<> _showOutbox();
    // The header's lock command.
    void lock();

    // A language picked on the screen: the application root changes and saves it.
    void requestLocale(const QString& code) { emit localeChangeRequested(code); }

    // The options menu, built afresh each time it opens, and a chosen entry.
    QList<MenuEntry> _menuEntries() const;
    QCoro::Task<> _onMenuChoice(QString value);

    // The search field's text and the products that pass the filter, as positions in products().
    const QString& searchText() const { return _searchController; }
    void setSearchText(const QString& text);
    const QList<int>& filteredProducts();

    // Enter in the search field: adds the product (or variant) the code names.
    void _scan(const QString& text);
    // A code from a barcode scanner, wherever the keyboard focus was, or Enter in
    // the search field. While a dialog is open it waits, in order, until the
    // dialog's flow has ended; while the stored catalogue loads, until it has.
    void scanned(const QString& code);
    // Whether the catalogue kept from the last session is still being read and
    // indexed, behind a screen that already opens.
    bool catalogueLoading() const { return _catalogueLoading; }
    // Adds one unit of a product; a product sold by variant asks which one first.
    QCoro::Task<> _addProduct(QJsonObject product,
                              std::optional<QJsonObject> selectedVariant = std::nullopt);

    // The cart panel's commands.
    void decreaseLine(const QString& key);
    void increaseLine(const QString& key);
    void clearCart();
    qint64 _total() const { return _cart.total(); }
    const Cart& cart() const { return _cart; }
    // Records the cart as a sale, paid in cash, by card or both.
    QCoro::Task<> _checkout();
    // Prints a receipt of the cart on the paper width the cashier chooses.
    QCoro::Task<> _printTicket();

    const std::optional<QJsonObject>& identity() const { return _identity; }
    const std::optional<QJsonObject>& branch() const { return _branch; }
    const std::optional<QJsonObject>& register_() const { return _register; }
    const QJsonArray& branches() const { return _branches; }
    const ProductRecords& products() const { return _catalogue->products(); }
    const std::shared_ptr<const Catalogue>& catalogue() const { return _catalogue; }
    const std::optional<QString>& storeUuid() const { return _storeUuid; }
    const std::optional<QString>& pin() const { return _pin; }
    bool signingIn() const { return _signingIn; }
    bool online() const { return _online; }
    bool activated() const { return _activated; }
    const std::optional<bool>& persistentStorage() const { return _persistentStorage; }
    bool locked() const { return _locked; }
    qint64 pendingCount() const { return _pending.value(); }
    // The sign-in view's error line: why the last sign-in failed, else what the
    // register lacks to keep a sign-in (a system keyring).
    std::optional<QString> loginError() const;
    const QTimer& syncTimer() const { return _syncTimer; }

signals:
    // Fields that a view shows have changed: redraw what shows them.
    void changed(kavenori::PosHomeState::Changes what = everything);
    // The keyboard focus goes back to the search field, ready for the next scan.
    void searchFocusRequested();
    // The user picked a language on the screen.
    void localeChangeRequested(const QString& code);

private:
    // Marks a flow that waits on a dialog: scans that come meanwhile wait for its end.
    class ModalFlow {
    public:
        explicit ModalFlow(PosHomeState& state);
        ~ModalFlow();
        ModalFlow(const ModalFlow&) = delete;
        ModalFlow& operator=(const ModalFlow&) = delete;

    private:
        QPointer<PosHomeState> _state;
    };

    std::shared_ptr<PosRepository> _repository();
    void takeCatalogue(std::shared_ptr<const Catalogue> catalogue);
    void scanDeferredCodes();
    // Reads and indexes the catalogue kept from the last session, then adds the
    // scans that waited for it.
    QCoro::Task<> _restoreCatalogue();
    void addOne(const QJsonObject& product, const std::optional<QJsonObject>& variant);
    ReceiptContent _receiptContent(int widthMm) const;

    QCoro::Task<> _restore();
    QCoro::Task<> _askPersistentStorage();
    QCoro::Task<> _syncPass();
    QCoro::Task<> _fallBackToCache();

    QString _apiBaseUrl;
    PosHomeServices _services;
    QString _language = QStringLiteral("fr");
    MessageQueue _messages;
    ProductFilter _filter;
    int _modalFlows = 0;
    bool _catalogueLoading = false;
    quint64 _cataloguesTaken = 0; // how many times takeCatalogue() ran
    bool _scansWait() const { return _modalFlows > 0 || _catalogueLoading; }
    QQueue<QString> _deferredScans;

    std::shared_ptr<PosRepository> _repo;
    QString _emailController;
    QString _passwordController;
    QString _searchController;
    QSet<QString> _seenAlerts;
    std::optional<QJsonObject> _identity;
    std::optional<QJsonObject> _branch;
    std::optional<QJsonObject> _register;
    QJsonArray _branches;
    std::shared_ptr<const Catalogue> _catalogue = Catalogue::empty();
    Cart _cart;
    std::optional<QString> _storeUuid;
    std::optional<QString> _pin;
    bool _signingIn = false;
    bool _signInStarted = false;
    bool _online = false;
    bool _activated = false;
    std::optional<bool> _persistentStorage;
    bool _locked = false;
    PendingCount _pending;
    QTimer _syncTimer;
    std::optional<QString> _loginError;
    bool _keyringMissing = false;
    CoalescedRuns<void> _passes{[this] {
        return _syncPass();
    }};
};

Q_DECLARE_OPERATORS_FOR_FLAGS(PosHomeState::Changes)

} // namespace kavenori
