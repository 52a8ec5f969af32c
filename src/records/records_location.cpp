#include "records/records_location.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace pagerprog {

namespace {

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char p, char t) { return std::tolower(static_cast<unsigned char>(t)) == p; });
}

std::optional<std::string> percent_decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return std::nullopt;
        out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return out;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "host:port,host:port" (a host may be "[IPv6]") as libpq's host and port lists.
void add_hosts(std::string_view hosts, DatabaseAddress& address) {
    std::string host_list, port_list;
    bool any_port = false;
    for (std::size_t start = 0; start <= hosts.size();) {
        const std::size_t end = std::min(hosts.find(',', start), hosts.size());
        std::string_view one = hosts.substr(start, end - start);
        std::string_view port;
        const std::size_t bracket = one.rfind(']');
        const std::size_t colon = one.rfind(':');
        if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
            port = one.substr(colon + 1);
            one = one.substr(0, colon);
            any_port = true;
        }
        if (one.size() >= 2 && one.front() == '[' && one.back() == ']') one = one.substr(1, one.size() - 2);
        if (start > 0) {
            host_list += ',';
            port_list += ',';
        }
        host_list += percent_decoded(one).value_or(std::string(one));
        port_list += port;
        start = end + 1;
    }
    if (!hosts.empty()) address.keywords.emplace_back("host", host_list);
    if (any_port) address.keywords.emplace_back("port", port_list);
}

// The query's parameters; a password one is kept from `shown`, whatever its
// name's spelling or encoding.
void add_parameters(std::string_view query, DatabaseAddress& address, std::string& shown_query) {
    for (std::size_t start = 0; start < query.size();) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view parameter = query.substr(start, end - start);
        start = end + 1;
        if (parameter.empty()) continue;
        const std::size_t equals = parameter.find('=');
        const auto name = percent_decoded(parameter.substr(0, equals));
        if (equals == std::string_view::npos || !name) {
            address.error = "a parameter of the URL is not written name=value";
            continue;
        }
        const auto value = percent_decoded(parameter.substr(equals + 1));
        if (!value) address.error = "a parameter of the URL has a value with a broken %-escape";
        const std::string keyword = lower(*name);
        address.keywords.emplace_back(keyword, value.value_or(""));
        if (keyword == "password") continue;
        shown_query += (shown_query.empty() ? "?" : "&") + std::string(parameter);
    }
}

}  // namespace

bool is_database_url(std::string_view records) {
    return starts_with_nocase(records, "postgresql://") || starts_with_nocase(records, "postgres://");
}

DatabaseAddress parse_database_url(std::string_view url) {
    DatabaseAddress address;
    const std::size_t scheme_end = url.find("://");
    if (!is_database_url(url) || scheme_end == std::string_view::npos) {
        address.shown = "(a database URL not shown)";
        address.error = "it is no postgresql:// URL";
        return address;
    }
    std::string_view rest = url.substr(scheme_end + 3);
    address.shown = lower(std::string(url.substr(0, scheme_end + 3)));
    // A user part ends at the last '@': a password may hold '@', '/', '#',
    // '?' or ':' written raw, and all of it stays unshown. Only an '@' in a
    // parameter's value (after a '?' and an '=') is no end of a user part.
    std::size_t at = rest.rfind('@');
    if (const std::size_t query_start = rest.find('?');
        at != std::string_view::npos && query_start < at && rest.substr(query_start, at - query_start).find('=') != std::string_view::npos)
        at = std::string_view::npos;
    if (at != std::string_view::npos) {
        const std::string_view user_part = rest.substr(0, at);
        const std::size_t colon = user_part.find(':');
        const std::string_view user = user_part.substr(0, colon);
        if (!user.empty()) address.keywords.emplace_back("user", percent_decoded(user).value_or(std::string(user)));
        if (colon != std::string_view::npos)
            address.keywords.emplace_back("password", percent_decoded(user_part.substr(colon + 1))
                                                          .value_or(std::string(user_part.substr(colon + 1))));
        address.shown += std::string(user) + "@";
        rest = rest.substr(at + 1);
    }
    const std::size_t query = rest.find('?');
    const std::string_view before_query = rest.substr(0, query);
    const std::size_t slash = before_query.find('/');
    const std::string_view hosts = before_query.substr(0, slash);
    add_hosts(hosts, address);
    address.shown += std::string(hosts);
    if (slash != std::string_view::npos) {
        const std::string_view database = before_query.substr(slash + 1);
        if (!database.empty())
            address.keywords.emplace_back("dbname", percent_decoded(database).value_or(std::string(database)));
        address.shown += "/" + std::string(database);
    }
    std::string shown_query;
    if (query != std::string_view::npos) add_parameters(rest.substr(query + 1), address, shown_query);
    address.shown += shown_query;
    return address;
}

std::string without_password(std::string_view url) { return parse_database_url(url).shown; }

}  // namespace pagerprog
