#pragma once
// The ledger window's table of pagers: one row a dealing, in the order
// dealt. The rows reach the view a screenful at a time, so a ledger of a
// hundred thousand pagers opens at once; a search, a series or a sort asks
// for every row first, so that none is left out of what it finds.

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <array>
#include <string>
#include <vector>

#include "ledger/capcode_ledger.h"

namespace pagerprog {

enum class LedgerColumn { Series, Serial, Holder, Capcodes, Channel, State, Station, Time };
inline constexpr std::array<const char*, 8> kLedgerColumnTitles = {"Series", "Serial",  "Holder",  "Capcodes",
                                                                   "Channel", "State", "Station", "Time"};

class LedgerTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void set_dealings(std::vector<Dealing> dealings);
    const std::vector<Dealing>& dealings() const { return dealings_; }
    const Dealing& dealing(int row) const { return dealings_[static_cast<std::size_t>(row)]; }
    // The pager's enabled capcodes as the Capcodes column shows them.
    const std::string& capcodes_shown(int row) const;
    // Hands the view every row not fetched yet.
    void fetch_all();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void fetch_up_to(std::size_t rows);

    std::vector<Dealing> dealings_;
    mutable std::vector<std::string> capcodes_;  // made when first shown or searched
    mutable std::vector<bool> capcodes_made_;
    std::size_t fetched_ = 0;
};

// What the view shows of the table: the rows of one series (all when none
// is chosen) whose serial or one of whose capcodes holds the search text,
// sorted on the column clicked.
class LedgerFilterModel final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit LedgerFilterModel(LedgerTableModel& table, QObject* parent = nullptr);

    void set_search(const QString& text);
    void set_series(const std::string& series);  // empty: every series
    const Dealing& dealing(const QModelIndex& index) const;

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    void refilter();

    LedgerTableModel& table_;
    std::string search_;  // lower case
    std::string series_;
};

}  // namespace pagerprog
