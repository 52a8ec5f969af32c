#pragma once
// A throw-away PostgreSQL server for the ledger's tests: initdb and pg_ctl
// in a temporary folder, listening on a Unix socket only, run as the
// `postgres` user when the tests run as root (the server refuses root).
// When the server's programs are missing, `skip_reason()` says so.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pagerprog::test {

class PostgresCluster {
public:
    PostgresCluster() {
        const std::string bin = binaries();
        if (bin.empty()) {
            skip_ = "the PostgreSQL server programs (initdb, pg_ctl) are not installed";
            return;
        }
        char pattern[] = "/tmp/pagerprog-pg-XXXXXX";
        if (!::mkdtemp(pattern)) {
            skip_ = "no temporary folder for the cluster";
            return;
        }
        folder_ = pattern;
        const std::string as = as_server_user();
        if (::geteuid() == 0) {
            const passwd* user = ::getpwnam("postgres");
            if (!user) {
                skip_ = "running as root and there is no postgres user to run the server";
                return;
            }
            if (::chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0) {
                skip_ = "cannot give the cluster's folder to the postgres user";
                return;
            }
        }
        ::chmod(folder_.c_str(), 0755);
        const std::string data = folder_ + "/data";
        if (run(as + bin + "/initdb -A trust -U postgres -D " + data + " >" + folder_ + "/initdb.log 2>&1") != 0) {
            skip_ = "initdb failed (see " + folder_ + "/initdb.log)";
            return;
        }
        const std::string options = "-c listen_addresses='' -c unix_socket_directories=" + folder_ + " -c fsync=off";
        if (run(as + bin + "/pg_ctl -w -D " + data + " -l " + folder_ + "/server.log -o \"" + options + "\" start >/dev/null 2>&1") != 0) {
            skip_ = "the server did not start (see " + folder_ + "/server.log)";
            return;
        }
        started_ = true;
    }

    ~PostgresCluster() {
        if (started_) run(as_server_user() + binaries() + "/pg_ctl -w -m immediate -D " + folder_ + "/data stop >/dev/null 2>&1");
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }

    // Empty when the server runs.
    const std::string& skip_reason() const { return skip_; }

    // A URL to a new database of the cluster.
    std::string new_database(const std::string& name) {
        run(as_server_user() + binaries() + "/createdb -h " + folder_ + " -U postgres " + name + " >/dev/null 2>&1");
        return "postgresql://postgres@/" + name + "?host=" + folder_;
    }
    // Stops the server at once, as a pulled network cable looks to a client.
    void stop() {
        run(as_server_user() + binaries() + "/pg_ctl -w -m immediate -D " + folder_ + "/data stop >/dev/null 2>&1");
    }
    void start() {
        run(as_server_user() + binaries() + "/pg_ctl -w -D " + folder_ + "/data -l " + folder_ +
            "/server.log -o \"-c listen_addresses='' -c unix_socket_directories=" + folder_ + " -c fsync=off\" start >/dev/null 2>&1");
    }

private:
    static std::string binaries() {
        for (const char* dir : {"/usr/lib/postgresql/15/bin", "/usr/lib/postgresql/16/bin", "/usr/lib/postgresql/17/bin"})
            if (std::filesystem::exists(std::string(dir) + "/initdb")) return dir;
        return {};
    }
    static std::string as_server_user() { return ::geteuid() == 0 ? "runuser -u postgres -- " : ""; }
    static int run(const std::string& command) { return std::system(command.c_str()); }

    std::string folder_;
    std::string skip_;
    bool started_ = false;
};

}  // namespace pagerprog::test
