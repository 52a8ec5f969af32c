#pragma once
// A throw-away PostgreSQL server for tests: its own cluster in a temporary
// folder, reached only through a Unix socket in that folder, stopped and
// removed with the object. Tests thus use a real server without touching any
// database of the machine. As root the server runs as the `postgres` user,
// since PostgreSQL refuses to run as root.
//
//     PostgresCluster cluster;          // throws if the server cannot start
//     if (!cluster.skip_reason().empty()) GTEST_SKIP() << cluster.skip_reason();
//     const std::string url = cluster.new_database("ledger");
//
// Only missing server programs are a reason to skip; a server that is there
// and does not start is a failure.

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace pagerprog::test {

class PostgresCluster {
public:
    // Where Debian 12 puts the server programs (package postgresql-15).
    static constexpr const char* kBinDir = "/usr/lib/postgresql/15/bin";

    // Why no cluster can be made here, or nothing when it can.
    static std::optional<std::string> binaries_missing() {
        for (const char* program : {"initdb", "pg_ctl", "createdb"}) {
            const std::string path = std::string(kBinDir) + "/" + program;
            if (::access(path.c_str(), X_OK) != 0)
                return "PostgreSQL server programs not installed (" + path + " missing: apt-get install postgresql)";
        }
        if (::geteuid() == 0 && ::getpwnam("postgres") == nullptr)
            return std::string("running as root and there is no postgres user to run the server as");
        return std::nullopt;
    }

    // Makes and starts the cluster; std::runtime_error with the server's
    // own words when it cannot. `durable` keeps fsync on (for measurements
    // of commit costs); tests leave it off, a thrown-away cluster needs no
    // safety against power cuts. Commits still reach the kernel before they
    // are answered, so an immediate stop (a dropped connection) loses none.
    explicit PostgresCluster(bool durable = false) {
        if (const auto why = binaries_missing()) {
            skip_ = *why;
            return;
        }
        char pattern[] = "/tmp/pagerprog-pg-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
        dir_ = pattern;
        if (::geteuid() == 0) {
            const passwd* pg = ::getpwnam("postgres");
            if (::chown(dir_.c_str(), pg->pw_uid, pg->pw_gid) != 0)
                throw std::runtime_error("chown " + dir_ + ": " + std::strerror(errno));
        }
        run_server_program({"initdb", "-D", data_dir(), "-U", kUser, "-A", "trust", "-E", "UTF8", "--no-locale",
                            "--no-sync"});
        options_ = "-c listen_addresses='' -k " + dir_ + " -p " + std::to_string(kPort) +
                   (durable ? "" : " -c fsync=off");
        start();
    }

    ~PostgresCluster() {
        try {
            stop();
        } catch (const std::exception&) {
            // Nothing more can be done about a server that will not stop.
        }
        if (!dir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
        }
    }

    // Why there is no cluster (the server programs are missing); empty when
    // the server runs.
    const std::string& skip_reason() const { return skip_; }

    // Stops the server at once, as a dropped connection looks to a client.
    void stop() {
        if (!started_) return;
        run_server_program({"pg_ctl", "-D", data_dir(), "-m", "immediate", "-w", "stop"});
        started_ = false;
    }
    // Starts it again on the same socket, its databases as they were.
    void start() {
        if (started_) return;
        run_server_program({"pg_ctl", "-D", data_dir(), "-l", dir_ + "/server.log", "-w", "-t", "60", "-o", options_,
                            "start"});
        started_ = true;
    }
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // A new, empty database; returns its name.
    std::string create_database(const std::string& name) {
        run_server_program({"createdb", "-h", dir_, "-p", std::to_string(kPort), "-U", kUser, name});
        return name;
    }

    // A new, empty database; returns its URL.
    std::string new_database(const std::string& name) { return url(create_database(name)); }

    // A libpq connection URI for a database of the cluster, over its socket.
    std::string url(const std::string& database = "postgres") const {
        return "postgresql://" + std::string(kUser) + "@/" + database + "?host=" + dir_ +
               "&port=" + std::to_string(kPort);
    }

    // Runs SQL as the cluster's superuser in `database`.
    void execute(const std::string& database, const std::string& sql) const {
        run_server_program({"psql", "-h", dir_, "-p", std::to_string(kPort), "-U", kUser, "-d", database, "-X", "-q",
                            "-v", "ON_ERROR_STOP=1", "-c", sql});
    }

    // From now on `user` logs in over the socket with its password only.
    void require_password(const std::string& user) {
        const std::string hba = data_dir() + "/pg_hba.conf";
        std::stringstream kept;
        kept << std::ifstream(hba).rdbuf();
        std::ofstream(hba) << "local all " << user << " scram-sha-256\n" << kept.str();
        // Started again rather than reloaded: a reload is taken up later, at
        // no moment a test can wait for.
        stop();
        start();
    }

    // The folder of the cluster, its socket in it.
    const std::string& dir() const { return dir_; }
    std::string server_log() const {
        std::ifstream in(dir_ + "/server.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    static constexpr const char* kUser = "postgres";
    static constexpr int kPort = 5432;  // only names the socket file in our own folder

    std::string data_dir() const { return dir_ + "/data"; }

    // Runs one of the server's programs (as postgres when we are root),
    // its output kept for the message if it fails.
    void run_server_program(std::vector<std::string> args) const {
        const std::string program = args[0];
        args[0] = std::string(kBinDir) + "/" + program;
        if (::geteuid() == 0)
            args.insert(args.begin(), {"runuser", "-u", kUser, "--"});
        const std::string output = dir_ + "/command.out";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            throw std::runtime_error(args[0] + ": " + std::strerror(spawned));
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::ifstream in(output);
            std::stringstream said;
            said << in.rdbuf();
            throw std::runtime_error("PostgreSQL test cluster: " + program + " failed: " + said.str());
        }
    }

    std::string dir_;
    std::string options_;
    std::string skip_;
    bool started_ = false;
};

}  // namespace pagerprog::test
