/*
 * Holds the ledger's dealings in a table model and feeds them to the view 500 rows at a time
 * through Qt's canFetchMore/fetchMore. A proxy on top filters the rows by series and search text
 * and sorts them by the clicked column. The Capcodes text of each row is built on first use and
 * cached in mutable vectors, which set_dealings resets. The proxy only sees rows the table has
 * already reported. So a search, a series or a column sort first makes the table fetch every row,
 * and the proxy then reads dealings directly by source row.
 */
#include "ui/ledger_table.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "labels/label_content.h"
#include "ledger/capcode_dealer.h"
#include "ledger/handover_csv.h"

namespace pagerprog {

namespace {

// Rows handed to the view at a time: more than a screenful.
constexpr std::size_t kRowsFetched = 500;

// The cast to unsigned char keeps bytes above 127 valid arguments for std::tolower.
std::string lower_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Empty text when the channel is unknown.
std::string channel_shown(const Dealing& d) { return d.channel ? channel_text(*d.channel) : std::string(); }

// Pagers without a known channel first, then by frequency and baud rate.
auto channel_key(const Dealing& d) {
    // false sorts before true, so pagers without a channel come first. Their zero placeholders are
    // never weighed against real values, because the first element already differs. Between two
    // channels on the same frequency, 512 baud sorts before 1200.
    return std::make_tuple(d.channel.has_value(), d.channel ? d.channel->frequency_hz : 0, d.channel ? d.channel->baud : 0);
}

}  // namespace

// The reset tells every view to drop its rows. The caches are resized and cleared to match the new
// dealings. With 1200 dealings, the view starts out seeing rows 0 to 499.
void LedgerTableModel::set_dealings(std::vector<Dealing> dealings) {
    beginResetModel();
    dealings_ = std::move(dealings);
    capcodes_.assign(dealings_.size(), {});
    capcodes_made_.assign(dealings_.size(), false);
    fetched_ = std::min(dealings_.size(), kRowsFetched);
    endResetModel();
}

// Built once per row and joined by single spaces, e.g. "1234567 2345678". The cache is mutable so
// that const data() and the filter can fill it. The reference stays valid until set_dealings
// replaces the cache.
const std::string& LedgerTableModel::capcodes_shown(int row) const {
    const auto i = static_cast<std::size_t>(row);
    if (!capcodes_made_[i]) {
        std::string shown;
        for (const std::string& capcode : labels::enabled_capcodes(dealings_[i]))
            shown += (shown.empty() ? "" : " ") + capcode;
        capcodes_[i] = std::move(shown);
        capcodes_made_[i] = true;
    }
    return capcodes_[i];
}

void LedgerTableModel::fetch_all() { fetch_up_to(dealings_.size()); }

// Only grows, never past the dealings. With 500 rows fetched and rows = 1000, it inserts rows 500
// to 999.
void LedgerTableModel::fetch_up_to(std::size_t rows) {
    rows = std::min(rows, dealings_.size());
    if (rows <= fetched_) return;
    beginInsertRows({}, static_cast<int>(fetched_), static_cast<int>(rows) - 1);
    fetched_ = rows;
    endInsertRows();
}

// A flat table: a valid parent has no children. Rows not fetched yet do not exist for the view.
int LedgerTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fetched_);
}

int LedgerTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kLedgerColumnTitles.size());
}

// Only the display role is answered. Other roles get an empty QVariant.
QVariant LedgerTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    const Dealing& d = dealing(index.row());
    switch (static_cast<LedgerColumn>(index.column())) {
        case LedgerColumn::Series: return QString::fromStdString(d.series);
        case LedgerColumn::Serial: return QString::fromStdString(d.serial);
        case LedgerColumn::Holder: return QString::fromStdString(d.holder);
        case LedgerColumn::Capcodes: return QString::fromStdString(capcodes_shown(index.row()));
        case LedgerColumn::Channel: return QString::fromStdString(channel_shown(d));
        case LedgerColumn::State: return QString::fromLatin1(state_word(d.state));
        case LedgerColumn::Station: return QString::fromStdString(d.station);
        case LedgerColumn::Time: return QString::fromStdString(dealing_time(d));
    }
    // Reached only for a column number outside the enum.
    return {};
}

QVariant LedgerTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(kLedgerColumnTitles.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromLatin1(kLedgerColumnTitles[static_cast<std::size_t>(section)]);
}

// The view asks this when it scrolls near the end of the fetched rows.
bool LedgerTableModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && fetched_ < dealings_.size();
}

void LedgerTableModel::fetchMore(const QModelIndex& parent) {
    if (!parent.isValid()) fetch_up_to(fetched_ + kRowsFetched);
}

LedgerFilterModel::LedgerFilterModel(LedgerTableModel& table, QObject* parent)
    : QSortFilterProxyModel(parent), table_(table) {
    setSourceModel(&table);
}

// Trimmed and lower-cased once here, so that each filterAcceptsRow call compares against a
// lower-cased serial.
void LedgerFilterModel::set_search(const QString& text) {
    search_ = lower_case(text.trimmed().toStdString());
    refilter();
}

void LedgerFilterModel::set_series(const std::string& series) {
    series_ = series;
    refilter();
}

// The fetch must come first, because invalidateFilter only re-runs the filter over rows the table
// already reports.
void LedgerFilterModel::refilter() {
    if (!search_.empty() || !series_.empty()) table_.fetch_all();
    invalidateFilter();
}

const Dealing& LedgerFilterModel::dealing(const QModelIndex& index) const {
    return table_.dealing(mapToSource(index).row());
}

// Column -1 is the order dealt, which needs no more rows than are there.
void LedgerFilterModel::sort(int column, Qt::SortOrder order) {
    // Column -1 restores the source order, which needs no extra rows.
    if (column >= 0) table_.fetch_all();
    QSortFilterProxyModel::sort(column, order);
}

// Runs per source row. It builds and caches that row's capcode text when the serial alone does not
// match.
bool LedgerFilterModel::filterAcceptsRow(int source_row, const QModelIndex&) const {
    const Dealing& d = table_.dealing(source_row);
    if (!series_.empty() && d.series != series_) return false;
    if (search_.empty()) return true;
    return lower_case(d.serial).find(search_) != std::string::npos ||
           table_.capcodes_shown(source_row).find(search_) != std::string::npos;
}

// The indexes are source indexes, so their rows index the table's dealings directly.
bool LedgerFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const Dealing& a = table_.dealing(left.row());
    const Dealing& b = table_.dealing(right.row());
    switch (static_cast<LedgerColumn>(left.column())) {
        case LedgerColumn::Series: return a.series < b.series;
        case LedgerColumn::Serial: return a.serial < b.serial;
        case LedgerColumn::Holder: return a.holder < b.holder;
        // Seven digits each, so as text they sort as numbers do.
        case LedgerColumn::Capcodes: return table_.capcodes_shown(left.row()) < table_.capcodes_shown(right.row());
        case LedgerColumn::Channel: return channel_key(a) < channel_key(b);
        case LedgerColumn::State: return std::string_view(state_word(a.state)) < state_word(b.state);
        case LedgerColumn::Station: return a.station < b.station;
        // ISO 8601 in UTC: as text they sort as times do.
        case LedgerColumn::Time: return dealing_time(a) < dealing_time(b);
    }
    // Falls back to the dealing id for a column outside the enum.
    return a.id < b.id;
}

}  // namespace pagerprog
