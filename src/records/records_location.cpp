#include "records/records_location.h"

#include <algorithm>
#include <cctype>

namespace pagerprog {

namespace {

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char p, char t) { return std::tolower(static_cast<unsigned char>(t)) == p; });
}

// Drops the password of "user:password@" in the part before the host.
std::string without_user_password(std::string_view url) {
    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return std::string(url);
    const std::size_t authority = scheme_end + 3;
    const std::size_t authority_end = std::min(url.find_first_of("/?#", authority), url.size());
    // The last '@' ends the user part: a password may itself hold '@'.
    const std::size_t at = url.substr(0, authority_end).rfind('@');
    if (at == std::string_view::npos || at < authority) return std::string(url);
    const std::size_t colon = url.substr(0, at).find(':', authority);
    if (colon == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, colon)) + std::string(url.substr(at));
}

// Drops every "password=..." parameter of the query.
std::string without_password_parameter(const std::string& url) {
    const std::size_t query = url.find('?');
    if (query == std::string::npos) return url;
    std::string kept = url.substr(0, query);
    char separator = '?';
    std::size_t start = query + 1;
    while (start <= url.size()) {
        const std::size_t end = std::min(url.find('&', start), url.size());
        const std::string parameter = url.substr(start, end - start);
        if (!parameter.empty() && !starts_with_nocase(parameter, "password=")) {
            kept += separator + parameter;
            separator = '&';
        }
        start = end + 1;
    }
    return kept;
}

}  // namespace

bool is_database_url(std::string_view records) {
    return starts_with_nocase(records, "postgresql://") || starts_with_nocase(records, "postgres://");
}

std::string without_password(std::string_view url) {
    return without_password_parameter(without_user_password(url));
}

}  // namespace pagerprog
