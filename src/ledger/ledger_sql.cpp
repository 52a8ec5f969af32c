/*
 * Rewrites SQLite's numbered placeholders into PostgreSQL's, copying the statement one character
 * at a time.
 */
#include "ledger/ledger_sql.h"

#include <cctype>

namespace pagerprog {

std::string dollar_placeholders(std::string_view sql) {
    std::string out;
    out.reserve(sql.size());
    bool quoted = false;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'') quoted = !quoted;
        // Only a '?' outside single quotes and followed by a digit becomes '$', so "?1" becomes
        // "$1".
        const bool numbered = !quoted && c == '?' && i + 1 < sql.size() &&
                              std::isdigit(static_cast<unsigned char>(sql[i + 1]));
        out += numbered ? '$' : c;
    }
    return out;
}

}  // namespace pagerprog
